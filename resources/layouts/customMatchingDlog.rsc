# Custom matching layouts: for each of the five layouts the left margin, the
# width of the first column and the right margin, in inches.
resource "customMatchingDlog" GkDialog {
    name = "customMatchingDlog"
    frame = { x = 0 y = 0 width = 420 height = 300 }
    title = "Custom Matching Layouts"
    defaultButton = 24
    focus = 5
    children = [
        GkTextBox {
            name = "leftStatText"
            frame = { x = 96 y = 16 width = 90 height = 36 }
            text = "Left margin"
            alignment = 1
        }
        GkTextBox {
            name = "firstColStatText"
            frame = { x = 196 y = 16 width = 90 height = 36 }
            text = "First column width"
            alignment = 1
        }
        GkTextBox {
            name = "rightStatText"
            frame = { x = 296 y = 16 width = 90 height = 36 }
            text = "Right margin"
            alignment = 1
        }
        GkTextBox {
            frame = { x = 16 y = 59 width = 70 height = 18 }
            text = "Layout 1"
            alignment = 1
        }
        QWEditLine {
            name = "left1EditLine"
            frame = { x = 96 y = 56 width = 80 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        QWEditLine {
            name = "firstCol1EditLine"
            frame = { x = 196 y = 56 width = 80 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        QWEditLine {
            name = "right1EditLine"
            frame = { x = 296 y = 56 width = 80 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 16 y = 91 width = 70 height = 18 }
            text = "Layout 2"
            alignment = 1
        }
        QWEditLine {
            name = "left2EditLine"
            frame = { x = 96 y = 88 width = 80 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        QWEditLine {
            name = "firstCol2EditLine"
            frame = { x = 196 y = 88 width = 80 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        QWEditLine {
            name = "right2EditLine"
            frame = { x = 296 y = 88 width = 80 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 16 y = 123 width = 70 height = 18 }
            text = "Layout 3"
            alignment = 1
        }
        QWEditLine {
            name = "left3EditLine"
            frame = { x = 96 y = 120 width = 80 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        QWEditLine {
            name = "firstCol3EditLine"
            frame = { x = 196 y = 120 width = 80 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        QWEditLine {
            name = "right3EditLine"
            frame = { x = 296 y = 120 width = 80 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 16 y = 155 width = 70 height = 18 }
            text = "Layout 4"
            alignment = 1
        }
        QWEditLine {
            name = "left4EditLine"
            frame = { x = 96 y = 152 width = 80 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        QWEditLine {
            name = "firstCol4EditLine"
            frame = { x = 196 y = 152 width = 80 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        QWEditLine {
            name = "right4EditLine"
            frame = { x = 296 y = 152 width = 80 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 16 y = 187 width = 70 height = 18 }
            text = "Layout 5"
            alignment = 1
        }
        QWEditLine {
            name = "left5EditLine"
            frame = { x = 96 y = 184 width = 80 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        QWEditLine {
            name = "firstCol5EditLine"
            frame = { x = 196 y = 184 width = 80 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        QWEditLine {
            name = "right5EditLine"
            frame = { x = 296 y = 184 width = 80 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 232 y = 262 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 324 y = 262 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
