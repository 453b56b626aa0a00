# Insert Table: rows and columns, indents, lines and their colour.
resource "InsertTableDlog" GkDialog {
    name = "InsertTableDlog"
    frame = { x = 0 y = 0 width = 560 height = 236 }
    title = "Insert Table"
    defaultButton = 6
    children = [
        GkGroup {
            frame = { x = 12 y = 10 width = 250 height = 168 }
            text = "Size and indents"
            children = [
                GkTextBox {
                    frame = { x = 12 y = 28 width = 110 height = 18 }
                    text = "Rows (1-64):"
                    alignment = 1
                }
                QWEditLine {
                    name = "tableRowsEL"
                    frame = { x = 130 y = 25 width = 56 height = 22 }
                    text = "3"
                    textLimit = 2
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 12 y = 60 width = 110 height = 18 }
                    text = "Columns (1-30):"
                    alignment = 1
                }
                QWEditLine {
                    name = "tableColsEL"
                    frame = { x = 130 y = 57 width = 56 height = 22 }
                    text = "3"
                    textLimit = 2
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 12 y = 92 width = 110 height = 18 }
                    text = "Left indent:"
                    alignment = 1
                }
                QWEditLine {
                    name = "tableLeftEL"
                    frame = { x = 130 y = 89 width = 70 height = 22 }
                    text = "0.0"
                    textLimit = 7
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 12 y = 124 width = 110 height = 18 }
                    text = "Right indent:"
                    alignment = 1
                }
                QWEditLine {
                    name = "tableRightEL"
                    frame = { x = 130 y = 121 width = 70 height = 22 }
                    text = "0.0"
                    textLimit = 7
                    style = 0x0001
                }
            ]
        }
        GkExclusiveGroup {
            name = "tableBordersEG"
            frame = { x = 274 y = 10 width = 274 height = 104 }
            text = "Lines"
            members = [ 0 1 2 ]
            current = 1
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    frame = { x = 12 y = 22 width = 250 height = 20 }
                    text = "No lines"
                }
                GkRadioButton {
                    frame = { x = 12 y = 46 width = 250 height = 20 }
                    text = "Single lines"
                    checked = 1
                }
                GkRadioButton {
                    frame = { x = 12 y = 70 width = 250 height = 20 }
                    text = "Dotted lines"
                }
            ]
        }
        GkTextBox {
            frame = { x = 278 y = 126 width = 100 height = 18 }
            text = "Line width (1-7):"
            alignment = 1
        }
        QWEditLine {
            name = "tableBorderWidthEL"
            frame = { x = 384 y = 123 width = 40 height = 22 }
            text = "1"
            textLimit = 1
            style = 0x0001
        }
        GkPushButton {
            name = "tableColorPB"
            frame = { x = 278 y = 154 width = 100 height = 26 }
            text = "Line &Color..."
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 372 y = 198 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 464 y = 198 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
