# Scale Picture: width and height in percent of the picture's own size.
resource "scaleGraphicDlog" GkDialog {
    name = "scaleGraphicDlog"
    frame = { x = 0 y = 0 width = 320 height = 150 }
    title = "Scale Picture"
    defaultButton = 7
    focus = 2
    children = [
        GkTextBox {
            frame = { x = 16 y = 19 width = 80 height = 18 }
            text = "Width:"
            alignment = 1
        }
        QWEditLine {
            name = "WeditLine"
            frame = { x = 100 y = 16 width = 70 height = 22 }
            textLimit = 5
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 176 y = 19 width = 20 height = 18 }
            text = "%"
            alignment = 1
        }
        GkTextBox {
            frame = { x = 16 y = 53 width = 80 height = 18 }
            text = "Height:"
            alignment = 1
        }
        QWEditLine {
            name = "HeditLine"
            frame = { x = 100 y = 50 width = 70 height = 22 }
            textLimit = 5
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 176 y = 53 width = 20 height = 18 }
            text = "%"
            alignment = 1
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 132 y = 112 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 224 y = 112 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
