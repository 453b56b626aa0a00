# Quick Start, creating a question bank in five steps.
resource "AssistantDlogNQ" GkDialog {
    name = "AssistantDlogNQ"
    frame = { x = 0 y = 0 width = 640 height = 372 }
    title = "Quick Start: Create a Question Bank"
    defaultButton = 14
    children = [
        GkTextBox {
            name = "LeftInstructionsTB"
            frame = { x = 12 y = 10 width = 300 height = 36 }
            text = ""
            alignment = 1
        }
        GkTextBox {
            name = "StepNTB"
            frame = { x = 12 y = 54 width = 300 height = 22 }
            text = ""
            alignment = 1
            font = { face = "MS Sans Serif" pointSize = 9 bold = 1 }
        }
        GkTextBox {
            name = "Step1TB"
            frame = { x = 40 y = 88 width = 272 height = 24 }
            text = "1."
            alignment = 1
        }
        GkTextBox {
            name = "Step2TB"
            frame = { x = 40 y = 123 width = 272 height = 24 }
            text = "2."
            alignment = 1
        }
        GkTextBox {
            name = "Step3TB"
            frame = { x = 40 y = 158 width = 272 height = 24 }
            text = "3."
            alignment = 1
        }
        GkTextBox {
            name = "Step4TB"
            frame = { x = 40 y = 193 width = 272 height = 24 }
            text = "4."
            alignment = 1
        }
        GkTextBox {
            name = "Step5TB"
            frame = { x = 40 y = 228 width = 272 height = 24 }
            text = "5."
            alignment = 1
        }
        GkTextBox {
            name = "LeftStatusTB"
            frame = { x = 12 y = 258 width = 300 height = 106 }
            text = ""
            alignment = 1
            style = 0x0001
        }
        GkTextBox {
            name = "RightInstructionsTB"
            frame = { x = 330 y = 70 width = 298 height = 96 }
            text = ""
            alignment = 1
        }
        GkPushButton {
            name = "GenericPB"
            frame = { x = 330 y = 176 width = 180 height = 26 }
            text = "Step"
        }
        GkPushButton {
            name = "GenericHelpPB"
            frame = { x = 518 y = 176 width = 26 height = 26 }
            text = "?"
        }
        GkComboBox {
            name = "GenericChapCB"
            frame = { x = 330 y = 212 width = 298 height = 24 }
        }
        GkPushButton {
            name = "BackBtn"
            frame = { x = 365 y = 334 width = 76 height = 26 }
            text = "<  &Back"
        }
        GkPushButton {
            name = "NextBtn"
            frame = { x = 446 y = 334 width = 76 height = 26 }
            text = "&Next  >"
            default = 1
        }
        GkPushButton {
            name = "cancelButton"
            frame = { x = 550 y = 334 width = 78 height = 26 }
            text = "Cancel"
        }
        GkTextBox {
            name = "QbankNameTB"
            frame = { x = 330 y = 180 width = 298 height = 18 }
            text = "Question bank title:"
            alignment = 1
        }
        QWEditLine {
            name = "QbankNameEL"
            frame = { x = 330 y = 200 width = 298 height = 22 }
            textLimit = 79
            style = 0x0001
        }
        GkTextBox {
            name = "QbankNoteTB"
            frame = { x = 330 y = 226 width = 298 height = 18 }
            text = ""
            alignment = 1
        }
        GkTextBox {
            name = "AuthorNameTB"
            frame = { x = 330 y = 250 width = 298 height = 18 }
            text = "Author:"
            alignment = 1
        }
        QWEditLine {
            name = "AuthorNameEL"
            frame = { x = 330 y = 270 width = 262 height = 22 }
            textLimit = 79
            style = 0x0001
        }
        GkPushButton {
            name = "AuthorHelpPB"
            frame = { x = 600 y = 268 width = 26 height = 26 }
            text = "?"
        }
        GkTextBox {
            name = "AuthorNoteTB"
            frame = { x = 330 y = 296 width = 298 height = 30 }
            text = ""
            alignment = 1
        }
        GkListBox {
            name = "ChaptersLB"
            frame = { x = 330 y = 212 width = 298 height = 112 }
            style = 0x0001
        }
        GkExclusiveGroup {
            name = "QtypeEG"
            frame = { x = 330 y = 240 width = 298 height = 88 }
            text = "First question type"
            members = [ 0 1 2 3 4 5 6 7 ]
            current = 2
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    frame = { x = 8 y = 18 width = 140 height = 17 }
                    text = "Essay"
                }
                GkRadioButton {
                    frame = { x = 154 y = 18 width = 140 height = 17 }
                    text = "Short Answer"
                }
                GkRadioButton {
                    frame = { x = 8 y = 35 width = 140 height = 17 }
                    text = "Fill in Blank"
                    checked = 1
                }
                GkRadioButton {
                    frame = { x = 154 y = 35 width = 140 height = 17 }
                    text = "Matching"
                }
                GkRadioButton {
                    frame = { x = 8 y = 52 width = 140 height = 17 }
                    text = "Identification"
                }
                GkRadioButton {
                    frame = { x = 154 y = 52 width = 140 height = 17 }
                    text = "True or False"
                }
                GkRadioButton {
                    frame = { x = 8 y = 69 width = 140 height = 17 }
                    text = "Multiple Choice"
                }
                GkRadioButton {
                    frame = { x = 154 y = 69 width = 140 height = 17 }
                    text = "Matching Question"
                }
            ]
        }
    ]
}
