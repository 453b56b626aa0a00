# Print/Preview a Test: the 15 versions on the left, the options of the version
# shown and of the whole test on the right.
resource "printTestDlog" GkDialog {
    name = "printTestDlog"
    frame = { x = 0 y = 0 width = 640 height = 470 }
    title = "Print Test"
    defaultButton = 11
    focus = 2
    children = [
        GkTextBox {
            frame = { x = 16 y = 12 width = 120 height = 18 }
            text = "Versions:"
            alignment = 1
        }
        GkListBox {
            name = "listBox"
            frame = { x = 16 y = 32 width = 180 height = 300 }
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 16 y = 342 width = 120 height = 18 }
            text = "Versions selected:"
            alignment = 1
        }
        GkTextBox {
            name = "hmSelectedTextBox"
            frame = { x = 140 y = 342 width = 40 height = 18 }
            text = "0"
            alignment = 1
        }
        GkCheckBox {
            name = "selectForPrintCkBox"
            frame = { x = 16 y = 366 width = 180 height = 20 }
            text = "Print this version"
        }
        GkExclusiveGroup {
            frame = { x = 210 y = 10 width = 414 height = 132 }
            text = "Question order"
            members = [ 0 1 2 ]
            current = 0
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    name = "randomRadioBtn"
                    frame = { x = 12 y = 22 width = 150 height = 20 }
                    text = "Random"
                }
                GkRadioButton {
                    name = "chapQuestRadioBtn"
                    frame = { x = 12 y = 48 width = 150 height = 20 }
                    text = "Chapter and number"
                }
                GkRadioButton {
                    name = "selectedOrderRadioBtn"
                    frame = { x = 12 y = 74 width = 150 height = 20 }
                    text = "As selected"
                }
                GkTextBox {
                    name = "randomStatText"
                    frame = { x = 170 y = 24 width = 230 height = 18 }
                    text = "A new order unless kept below."
                    alignment = 1
                }
                GkTextBox {
                    name = "chapQnumStatText"
                    frame = { x = 170 y = 50 width = 230 height = 18 }
                    text = "By chapter, then question number."
                    alignment = 1
                }
                GkTextBox {
                    name = "selOrderStatText"
                    frame = { x = 170 y = 76 width = 230 height = 18 }
                    text = "In the order of the sections."
                    alignment = 1
                }
                GkCheckBox {
                    name = "useSameRandomSeqCkBox"
                    frame = { x = 12 y = 100 width = 260 height = 20 }
                    text = "Use the same random order again"
                }
                GkTextBox {
                    name = "startQnumStatText"
                    frame = { x = 280 y = 102 width = 74 height = 18 }
                    text = "Start with:"
                    alignment = 1
                }
                QWEditLine {
                    name = "versionStartQnumEditLine"
                    frame = { x = 356 y = 98 width = 46 height = 22 }
                    textLimit = 3
                    style = 0x0001
                }
            ]
        }
        GkGroup {
            frame = { x = 210 y = 150 width = 200 height = 124 }
            text = "Numbering"
            children = [
                GkTextBox {
                    frame = { x = 12 y = 26 width = 112 height = 18 }
                    text = "First question no.:"
                    alignment = 1
                }
                QWEditLine {
                    name = "beginQnumEditLine"
                    frame = { x = 130 y = 23 width = 54 height = 22 }
                    textLimit = 3
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 12 y = 56 width = 112 height = 18 }
                    text = "First page no.:"
                    alignment = 1
                }
                QWEditLine {
                    name = "beginPageNumEditLine"
                    frame = { x = 130 y = 53 width = 54 height = 22 }
                    textLimit = 3
                    style = 0x0001
                }
                GkComboBox {
                    name = "pageNumComboBox"
                    frame = { x = 12 y = 84 width = 172 height = 24 }
                }
            ]
        }
        GkGroup {
            frame = { x = 420 y = 150 width = 204 height = 124 }
            text = "Answers"
            children = [
                GkTextBox {
                    frame = { x = 12 y = 24 width = 180 height = 18 }
                    text = "Answer location:"
                    alignment = 1
                }
                GkComboBox {
                    name = "answerLocComboBox"
                    frame = { x = 12 y = 44 width = 180 height = 24 }
                }
                GkCheckBox {
                    name = "printChapQnumCkBox"
                    frame = { x = 12 y = 76 width = 186 height = 20 }
                    text = "Chapter/question tags"
                }
                GkCheckBox {
                    name = "printMCscrambledCkBox"
                    frame = { x = 12 y = 98 width = 186 height = 20 }
                    text = "Scramble choices"
                }
            ]
        }
        GkGroup {
            frame = { x = 210 y = 282 width = 414 height = 126 }
            text = "Also print"
            children = [
                GkCheckBox {
                    name = "printAnsKeyCkBox"
                    frame = { x = 12 y = 22 width = 190 height = 20 }
                    text = "Answer key"
                }
                GkCheckBox {
                    name = "printExplCkBox"
                    frame = { x = 30 y = 44 width = 172 height = 20 }
                    text = "with explanations"
                }
                GkCheckBox {
                    name = "printPageSectCkBox"
                    frame = { x = 30 y = 66 width = 178 height = 20 }
                    text = "with page and section headers"
                }
                GkCheckBox {
                    name = "printExNoOnTestCkBox"
                    frame = { x = 30 y = 88 width = 172 height = 20 }
                    text = "Exercise numbers on the test"
                    hidden = 1
                }
                GkCheckBox {
                    name = "printStuAnsSheetCkBox"
                    frame = { x = 210 y = 22 width = 194 height = 20 }
                    text = "Student answer sheet"
                }
                GkCheckBox {
                    name = "printPageSectOnSheetCB"
                    frame = { x = 228 y = 44 width = 176 height = 20 }
                    text = "with headers and breaks"
                }
                GkCheckBox {
                    name = "printStatsCkBox"
                    frame = { x = 210 y = 66 width = 194 height = 20 }
                    text = "Item statistics"
                }
                GkCheckBox {
                    name = "printAutoSectionsCkBox"
                    frame = { x = 210 y = 88 width = 194 height = 20 }
                    text = "Sections by question type"
                }
            ]
        }
        GkPushButton {
            name = "previewButton"
            frame = { x = 336 y = 426 width = 90 height = 26 }
            text = "Pre&view"
        }
        GkPushButton {
            name = "printButton"
            frame = { x = 434 y = 426 width = 90 height = 26 }
            text = "&Print"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 532 y = 426 width = 90 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
