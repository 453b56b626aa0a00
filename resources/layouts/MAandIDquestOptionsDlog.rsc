# Matching and Identification options: the text before the question number.
resource "MAandIDquestOptionsDlog" GkDialog {
    name = "MAandIDquestOptionsDlog"
    frame = { x = 0 y = 0 width = 340 height = 130 }
    title = "Matching and Identification Options"
    defaultButton = 3
    focus = 2
    children = [
        GkTextBox {
            frame = { x = 16 y = 22 width = 190 height = 18 }
            text = "Text before the question number:"
            alignment = 1
        }
        QWEditLine {
            name = "qNumPrefixEditLine"
            frame = { x = 210 y = 19 width = 100 height = 22 }
            style = 0x0001
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 152 y = 92 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 244 y = 92 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
