# Go To Question: the first, the last or a numbered question of the chapter.
resource "goToQnumDlog" GkDialog {
    name = "goToQnumDlog"
    frame = { x = 0 y = 0 width = 300 height = 176 }
    title = "Go To Question"
    defaultButton = 4
    focus = 2
    children = [
        GkExclusiveGroup {
            frame = { x = 16 y = 10 width = 150 height = 106 }
            text = "Show"
            members = [ 0 1 2 ]
            current = 2
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    name = "firstQradioBtn"
                    frame = { x = 12 y = 22 width = 130 height = 20 }
                    text = "First question"
                }
                GkRadioButton {
                    name = "lastQradioBtn"
                    frame = { x = 12 y = 48 width = 130 height = 20 }
                    text = "Last question"
                }
                GkRadioButton {
                    name = "qNumRadioBtn"
                    frame = { x = 12 y = 74 width = 130 height = 20 }
                    text = "Question number:"
                    checked = 1
                }
            ]
        }
        QWEditLine {
            name = "qNumEditLine"
            frame = { x = 176 y = 82 width = 60 height = 22 }
            textLimit = 3
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 176 y = 26 width = 110 height = 40 }
            text = "Questions are\nnumbered 1 to 400."
            alignment = 1
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 112 y = 138 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 204 y = 138 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
