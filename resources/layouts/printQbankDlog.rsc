# Print/Preview a Question Bank: which chapters, what to print with the questions,
# header and footer with their macros.  Print and Preview wear pictures.
resource "printQbankDlog" GkDialog {
    name = "printQbankDlog"
    frame = { x = 0 y = 0 width = 600 height = 430 }
    title = "Print Question Bank"
    defaultButton = 6
    children = [
        GkExclusiveGroup {
            frame = { x = 12 y = 10 width = 280 height = 112 }
            text = "Chapters"
            members = [ 0 1 ]
            current = 0
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    name = "allChapsRadioBtn"
                    frame = { x = 12 y = 22 width = 120 height = 20 }
                    text = "All chapters"
                    checked = 1
                }
                GkRadioButton {
                    name = "chapRangeRadioBtn"
                    frame = { x = 12 y = 48 width = 120 height = 20 }
                    text = "From chapter:"
                }
                GkComboBox {
                    name = "fromChapComboBox"
                    frame = { x = 140 y = 46 width = 124 height = 24 }
                }
                GkTextBox {
                    frame = { x = 30 y = 80 width = 100 height = 18 }
                    text = "to chapter:"
                    alignment = 2
                }
                GkComboBox {
                    name = "toChapComboBox"
                    frame = { x = 140 y = 76 width = 124 height = 24 }
                }
            ]
        }
        GkGroup {
            frame = { x = 304 y = 10 width = 284 height = 112 }
            text = "Print with the questions"
            children = [
                GkCheckBox {
                    name = "printStatsCkBox"
                    frame = { x = 12 y = 22 width = 260 height = 20 }
                    text = "Item statistics"
                }
                GkCheckBox {
                    name = "printDiffKeyWdsCkBox"
                    frame = { x = 12 y = 44 width = 260 height = 20 }
                    text = "Difficulty and key words"
                }
                GkCheckBox {
                    name = "printFigLinkInfoCkBox"
                    frame = { x = 12 y = 66 width = 260 height = 20 }
                    text = "Figure links"
                }
            ]
        }
        GkGroup {
            frame = { x = 12 y = 130 width = 576 height = 92 }
            text = "Layout"
            children = [
                GkComboBox {
                    name = "answerLocComboBox"
                    frame = { x = 12 y = 24 width = 270 height = 24 }
                }
                GkComboBox {
                    name = "figuresComboBox"
                    frame = { x = 294 y = 24 width = 270 height = 24 }
                }
                GkTextBox {
                    frame = { x = 12 y = 60 width = 120 height = 18 }
                    text = "First page number:"
                    alignment = 1
                }
                QWEditLine {
                    name = "startPgNumEditLine"
                    frame = { x = 136 y = 57 width = 56 height = 22 }
                    textLimit = 4
                    style = 0x0001
                }
                QWEditLine {
                    name = "leftMarginEditLine"
                    frame = { x = 294 y = 57 width = 60 height = 22 }
                    textLimit = 7
                    hidden = 1
                    style = 0x0001
                }
            ]
        }
        GkGroup {
            frame = { x = 12 y = 230 width = 576 height = 140 }
            text = "Header and footer"
            children = [
                GkTextBox {
                    frame = { x = 12 y = 28 width = 60 height = 18 }
                    text = "Header:"
                    alignment = 1
                }
                QWEditLine {
                    name = "headerEditLine"
                    frame = { x = 76 y = 25 width = 330 height = 22 }
                    textLimit = 255
                    style = 0x0001
                }
                GkCheckBox {
                    name = "headerOn1StPgOnlyCkBox"
                    frame = { x = 416 y = 27 width = 150 height = 20 }
                    text = "First page only"
                }
                GkTextBox {
                    frame = { x = 12 y = 62 width = 60 height = 18 }
                    text = "Footer:"
                    alignment = 1
                }
                QWEditLine {
                    name = "footerEditLine"
                    frame = { x = 76 y = 59 width = 330 height = 22 }
                    textLimit = 255
                    style = 0x0001
                }
                GkCheckBox {
                    name = "footerOn1StPgOnlyCkBox"
                    frame = { x = 416 y = 61 width = 150 height = 20 }
                    text = "First page only"
                }
                GkTextBox {
                    frame = { x = 12 y = 98 width = 60 height = 18 }
                    text = "Insert:"
                    alignment = 1
                }
                GkComboBox {
                    name = "headerFooterOptsComboBox"
                    frame = { x = 76 y = 95 width = 200 height = 24 }
                }
                GkTextBox {
                    name = "headerFooterNotes"
                    frame = { x = 290 y = 92 width = 276 height = 40 }
                    text = "Choose an entry to put its code at the\ncursor in the header or the footer."
                    alignment = 1
                }
            ]
        }
        GkBitMapButton {
            name = "previewButton"
            frame = { x = 352 y = 382 width = 40 height = 40 }
            faceRows = 3
            faces = 3
            faceName = "previewBtnFaceBM"
        }
        GkBitMapButton {
            name = "printButton"
            frame = { x = 400 y = 382 width = 40 height = 40 }
            faceRows = 3
            faces = 3
            faceName = "printBtnFaceBM"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 504 y = 390 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
        GkTextBox {
            frame = { x = 300 y = 404 width = 48 height = 18 }
            text = "Preview"
            alignment = 2
        }
        GkTextBox {
            frame = { x = 444 y = 404 width = 40 height = 18 }
            text = "Print"
            alignment = 1
        }
    ]
}
