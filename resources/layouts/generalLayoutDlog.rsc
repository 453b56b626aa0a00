# General Layout: page margins, columns, fonts, question numbers and editing
# options of the bank.
resource "generalLayoutDlog" GkDialog {
    name = "generalLayoutDlog"
    frame = { x = 0 y = 0 width = 520 height = 470 }
    title = "General Layout"
    defaultButton = 8
    children = [
        GkGroup {
            frame = { x = 12 y = 10 width = 240 height = 168 }
            text = "Page margins"
            children = [
                GkTextBox {
                    frame = { x = 12 y = 28 width = 90 height = 18 }
                    text = "Left:"
                    alignment = 1
                }
                QWEditLine {
                    name = "leftMarginEditLine"
                    frame = { x = 106 y = 25 width = 70 height = 22 }
                    textLimit = 7
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 182 y = 28 width = 50 height = 18 }
                    text = "inches"
                    alignment = 1
                }
                GkTextBox {
                    frame = { x = 12 y = 58 width = 90 height = 18 }
                    text = "Right:"
                    alignment = 1
                }
                QWEditLine {
                    name = "rightMarginEditLine"
                    frame = { x = 106 y = 55 width = 70 height = 22 }
                    textLimit = 7
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 182 y = 58 width = 50 height = 18 }
                    text = "inches"
                    alignment = 1
                }
                GkTextBox {
                    frame = { x = 12 y = 88 width = 90 height = 18 }
                    text = "Top:"
                    alignment = 1
                }
                QWEditLine {
                    name = "topMarginEditLine"
                    frame = { x = 106 y = 85 width = 70 height = 22 }
                    textLimit = 7
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 182 y = 88 width = 50 height = 18 }
                    text = "inches"
                    alignment = 1
                }
                GkTextBox {
                    frame = { x = 12 y = 118 width = 90 height = 18 }
                    text = "Bottom:"
                    alignment = 1
                }
                QWEditLine {
                    name = "bottomMarginEditLine"
                    frame = { x = 106 y = 115 width = 70 height = 22 }
                    textLimit = 7
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 182 y = 118 width = 50 height = 18 }
                    text = "inches"
                    alignment = 1
                }
            ]
        }
        GkGroup {
            frame = { x = 264 y = 10 width = 244 height = 168 }
            text = "Spacing"
            children = [
                GkCheckBox {
                    name = "twoColCkBox"
                    frame = { x = 12 y = 26 width = 220 height = 20 }
                    text = "Print in two columns"
                }
                GkTextBox {
                    frame = { x = 12 y = 58 width = 100 height = 18 }
                    text = "Column gap:"
                    alignment = 1
                }
                QWEditLine {
                    name = "colGapEditLine"
                    frame = { x = 116 y = 55 width = 66 height = 22 }
                    textLimit = 7
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 188 y = 58 width = 50 height = 18 }
                    text = "inches"
                    alignment = 1
                }
                GkTextBox {
                    frame = { x = 12 y = 88 width = 100 height = 18 }
                    text = "Question gap:"
                    alignment = 1
                }
                QWEditLine {
                    name = "questGapEditLine"
                    frame = { x = 116 y = 85 width = 66 height = 22 }
                    textLimit = 7
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 188 y = 88 width = 50 height = 18 }
                    text = "inches"
                    alignment = 1
                }
                GkTextBox {
                    frame = { x = 12 y = 118 width = 100 height = 18 }
                    text = "Default tab:"
                    alignment = 1
                }
                QWEditLine {
                    name = "defaultTabEditLine"
                    frame = { x = 116 y = 115 width = 66 height = 22 }
                    textLimit = 7
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 188 y = 118 width = 50 height = 18 }
                    text = "inches"
                    alignment = 1
                }
            ]
        }
        GkGroup {
            frame = { x = 12 y = 186 width = 496 height = 118 }
            text = "Fonts"
            children = [
                GkTextBox {
                    frame = { x = 12 y = 28 width = 110 height = 18 }
                    text = "Question text:"
                    alignment = 1
                }
                GkTextBox {
                    name = "questFontNameTextBox"
                    frame = { x = 126 y = 26 width = 200 height = 22 }
                    text = "Times New Roman"
                    alignment = 1
                    style = 0x0001
                }
                GkTextBox {
                    name = "questFontSizeTextBox"
                    frame = { x = 332 y = 26 width = 40 height = 22 }
                    text = "12"
                    alignment = 1
                    style = 0x0001
                }
                GkPushButton {
                    name = "questFontSizeBtn"
                    frame = { x = 384 y = 24 width = 100 height = 26 }
                    text = "&Font..."
                }
                GkTextBox {
                    frame = { x = 12 y = 62 width = 110 height = 18 }
                    text = "Question number:"
                    alignment = 1
                }
                GkTextBox {
                    name = "prefixFontNameTextBox"
                    frame = { x = 126 y = 60 width = 200 height = 22 }
                    text = "Times New Roman"
                    alignment = 1
                    style = 0x0001
                }
                GkTextBox {
                    name = "prefixFontSizeTextBox"
                    frame = { x = 332 y = 60 width = 40 height = 22 }
                    text = "12"
                    alignment = 1
                    style = 0x0001
                }
                GkPushButton {
                    name = "prefixFontSizeBtn"
                    frame = { x = 384 y = 58 width = 100 height = 26 }
                    text = "F&ont..."
                }
                GkComboBox {
                    name = "changeNewAllFontsComboBox"
                    frame = { x = 126 y = 88 width = 246 height = 24 }
                    entries = { count = 2 array = { items = [ "All questions" "New questions only" ] } }
                    selected = 0
                    hidden = 1
                }
            ]
        }
        GkGroup {
            frame = { x = 12 y = 312 width = 240 height = 98 }
            text = "Question numbers"
            children = [
                GkTextBox {
                    frame = { x = 12 y = 28 width = 120 height = 18 }
                    text = "Text before number:"
                    alignment = 1
                }
                QWEditLine {
                    name = "prefixEditLine"
                    frame = { x = 140 y = 25 width = 80 height = 22 }
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 12 y = 60 width = 120 height = 18 }
                    text = "Text after number:"
                    alignment = 1
                }
                QWEditLine {
                    name = "suffixEditLine"
                    frame = { x = 140 y = 57 width = 80 height = 22 }
                    style = 0x0001
                }
            ]
        }
        GkGroup {
            frame = { x = 264 y = 312 width = 244 height = 98 }
            text = "Editing"
            children = [
                GkCheckBox {
                    name = "ansRequiredCkBox"
                    frame = { x = 12 y = 22 width = 224 height = 20 }
                    text = "Answer required"
                }
                GkCheckBox {
                    name = "showLeftMarginCkBox"
                    frame = { x = 12 y = 44 width = 224 height = 20 }
                    text = "Show the left margin"
                }
                GkCheckBox {
                    name = "storeDIBCkBox"
                    frame = { x = 12 y = 66 width = 224 height = 20 }
                    text = "Store pictures as bitmaps"
                }
                GkCheckBox {
                    name = "showInvisiblesCkBox"
                    frame = { x = 12 y = 66 width = 224 height = 20 }
                    text = "Show invisible characters"
                    hidden = 1
                }
            ]
        }
        GkTextBox {
            frame = { x = 16 y = 426 width = 150 height = 18 }
            text = "After a chapter change go to:"
            alignment = 1
        }
        GkComboBox {
            name = "goToQComboBox"
            frame = { x = 170 y = 423 width = 130 height = 24 }
            entries = { count = 2 array = { items = [ "1st Question" "Last Question" ] } }
            selected = 0
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 332 y = 432 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 424 y = 432 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
