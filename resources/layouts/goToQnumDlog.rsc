# Go To Question: the first, the last or a given question of the chapter.
resource "goToQnumDlog" GkDialog {
    name = "goToQnumDlog"
    frame = { x = 0 y = 0 width = 260 height = 150 }
    style = 0x0001
    title = "Go To Question"
    defaultButton = 4
    focus = 2
    children = [
        GkExclusiveGroup {
            name = "goToQgroup"
            frame = { x = 12 y = 10 width = 130 height = 90 }
            style = 0x0001
            buttonClass = "GkRadioButton"
            members = [ 0 1 2 ]
            current = 0
            children = [
                GkRadioButton { name = "firstQradioBtn" frame = { x = 8 y = 8 width = 110 height = 20 } text = "First" checked = 1 }
                GkRadioButton { name = "lastQradioBtn" frame = { x = 8 y = 34 width = 110 height = 20 } text = "Last" }
                GkRadioButton { name = "qNumRadioBtn" frame = { x = 8 y = 60 width = 110 height = 20 } text = "Number:" }
            ]
        }
        GkEditLine {
            name = "qNumEditLine"
            frame = { x = 150 y = 68 width = 60 height = 22 }
            style = 0x0001
            hidden = 1
            textLimit = 3
        }
        GkTextBox {
            name = "goToQtextBox"
            frame = { x = 150 y = 16 width = 100 height = 40 }
            text = "Show the question:"
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 40 y = 112 width = 80 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 140 y = 112 width = 80 height = 26 }
            text = "Cancel"
        }
    ]
}
