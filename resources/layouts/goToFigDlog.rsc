# Go To Figure: the first, the last or a figure given by its letter.
resource "goToFigDlog" GkDialog {
    name = "goToFigDlog"
    frame = { x = 0 y = 0 width = 300 height = 176 }
    title = "Go To Figure"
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
                    name = "firstFigRadioBtn"
                    frame = { x = 12 y = 22 width = 130 height = 20 }
                    text = "First figure"
                }
                GkRadioButton {
                    name = "lastFigRadioBtn"
                    frame = { x = 12 y = 48 width = 130 height = 20 }
                    text = "Last figure"
                }
                GkRadioButton {
                    name = "figRadioBtn"
                    frame = { x = 12 y = 74 width = 130 height = 20 }
                    text = "Figure letter:"
                    checked = 1
                }
            ]
        }
        QWEditLine {
            name = "figLetterEditLine"
            frame = { x = 176 y = 82 width = 40 height = 22 }
            textLimit = 1
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 176 y = 26 width = 110 height = 40 }
            text = "Figures are lettered\na to z, then A to Z."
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
