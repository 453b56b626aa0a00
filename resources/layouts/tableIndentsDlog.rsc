# Table Indents: left and right indent of the table, in inches.
resource "tableIndentsDlog" GkDialog {
    name = "tableIndentsDlog"
    frame = { x = 0 y = 0 width = 300 height = 150 }
    title = "Table Indents"
    defaultButton = 7
    focus = 2
    children = [
        GkTextBox {
            frame = { x = 16 y = 19 width = 90 height = 18 }
            text = "Left indent:"
            alignment = 1
        }
        QWEditLine {
            name = "tableLeftEL"
            frame = { x = 110 y = 16 width = 70 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 186 y = 19 width = 60 height = 18 }
            text = "inches"
            alignment = 1
        }
        GkTextBox {
            frame = { x = 16 y = 53 width = 90 height = 18 }
            text = "Right indent:"
            alignment = 1
        }
        QWEditLine {
            name = "tableRightEL"
            frame = { x = 110 y = 50 width = 70 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 186 y = 53 width = 60 height = 18 }
            text = "inches"
            alignment = 1
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 112 y = 112 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 204 y = 112 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
