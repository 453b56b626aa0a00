# Column Format: width of the column, its lines, their style, width and colour.
resource "tableColFormatDlog" GkDialog {
    name = "tableColFormatDlog"
    frame = { x = 0 y = 0 width = 520 height = 250 }
    title = "Column Format"
    defaultButton = 9
    focus = 2
    children = [
        GkTextBox {
            frame = { x = 16 y = 19 width = 90 height = 18 }
            text = "Column width:"
            alignment = 1
        }
        QWEditLine {
            name = "tableColWidthEL"
            frame = { x = 110 y = 16 width = 70 height = 22 }
            textLimit = 7
            style = 0x0001
        }
        GkTextBox {
            name = "inchesTB"
            frame = { x = 186 y = 19 width = 120 height = 18 }
            text = "inches (auto)"
            alignment = 1
        }
        GkExclusiveGroup {
            frame = { x = 12 y = 50 width = 180 height = 110 }
            text = "Line style"
            members = [ 0 1 2 ]
            current = 0
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    name = "SingleRB"
                    frame = { x = 12 y = 22 width = 150 height = 20 }
                    text = "Single"
                    checked = 1
                }
                GkRadioButton {
                    name = "DottedRB"
                    frame = { x = 12 y = 48 width = 150 height = 20 }
                    text = "Dotted"
                }
                GkRadioButton {
                    name = "DoubleRB"
                    frame = { x = 12 y = 74 width = 150 height = 20 }
                    text = "Double"
                }
            ]
        }
        GkGroup {
            frame = { x = 204 y = 50 width = 304 height = 110 }
            text = "Lines on the sides"
            children = [
                GkCheckBox {
                    name = "topBorder"
                    frame = { x = 12 y = 24 width = 130 height = 20 }
                    text = "Top"
                }
                GkCheckBox {
                    name = "botomBorder"
                    frame = { x = 150 y = 24 width = 130 height = 20 }
                    text = "Bottom"
                }
                GkCheckBox {
                    name = "leftBorder"
                    frame = { x = 12 y = 54 width = 130 height = 20 }
                    text = "Left"
                }
                GkCheckBox {
                    name = "rightBorder"
                    frame = { x = 150 y = 54 width = 130 height = 20 }
                    text = "Right"
                }
            ]
        }
        GkTextBox {
            frame = { x = 16 y = 175 width = 110 height = 18 }
            text = "Line width (1-7):"
            alignment = 1
        }
        QWEditLine {
            name = "tableBorderWidthEL"
            frame = { x = 130 y = 172 width = 40 height = 22 }
            textLimit = 1
            style = 0x0001
        }
        GkPushButton {
            name = "tableColorPB"
            frame = { x = 204 y = 170 width = 110 height = 26 }
            text = "Line &Color..."
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 332 y = 212 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 424 y = 212 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
