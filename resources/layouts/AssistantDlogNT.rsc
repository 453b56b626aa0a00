# Quick Start, creating a test in five steps: the steps on the left, the
# current step's instructions and buttons on the right.
resource "AssistantDlogNT" GkDialog {
    name = "AssistantDlogNT"
    frame = { x = 0 y = 0 width = 640 height = 372 }
    title = "Quick Start: Create a Test"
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
            frame = { x = 12 y = 264 width = 300 height = 98 }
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
            frame = { x = 330 y = 136 width = 298 height = 24 }
            hidden = 1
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
            name = "SQ3aTB"
            frame = { x = 330 y = 114 width = 298 height = 20 }
            text = ""
            alignment = 1
            hidden = 1
        }
        GkPushButton {
            name = "SQ3OddPB"
            frame = { x = 342 y = 164 width = 60 height = 26 }
            text = "&Odd"
            hidden = 1
        }
        GkPushButton {
            name = "SQ3EvenPB"
            frame = { x = 406 y = 164 width = 60 height = 26 }
            text = "&Even"
            hidden = 1
        }
        GkPushButton {
            name = "SQ3AllPB"
            frame = { x = 470 y = 164 width = 60 height = 26 }
            text = "&All"
            hidden = 1
        }
        GkPushButton {
            name = "SQ3ClearPB"
            frame = { x = 534 y = 164 width = 60 height = 26 }
            text = "C&lear"
            hidden = 1
        }
        GkPushButton {
            name = "SQ3aHelpPB"
            frame = { x = 600 y = 164 width = 26 height = 26 }
            text = "?"
            hidden = 1
        }
        GkTextBox {
            name = "SQ3bTB"
            frame = { x = 330 y = 202 width = 298 height = 36 }
            text = ""
            alignment = 1
            hidden = 1
        }
        GkTextBox {
            name = "SQ3cTB"
            frame = { x = 330 y = 278 width = 298 height = 18 }
            text = ""
            alignment = 1
            hidden = 1
        }
        GkPushButton {
            name = "SQ3ManualPB"
            frame = { x = 342 y = 298 width = 120 height = 26 }
            text = "&Manual Select..."
            hidden = 1
        }
        GkPushButton {
            name = "SQ3cHelpPB"
            frame = { x = 470 y = 298 width = 26 height = 26 }
            text = "?"
            hidden = 1
        }
        GkTextBox {
            name = "SQ3aSC"
            frame = { x = 330 y = 196 width = 298 height = 2 }
            text = ""
            alignment = 1
            style = 0x0001
            hidden = 1
        }
        GkTextBox {
            name = "SQ3bSC"
            frame = { x = 330 y = 272 width = 298 height = 2 }
            text = ""
            alignment = 1
            style = 0x0001
            hidden = 1
        }
        GkTextBox {
            name = "SQ3cSC"
            frame = { x = 330 y = 108 width = 298 height = 2 }
            text = ""
            alignment = 1
            style = 0x0001
            hidden = 1
        }
        GkTextBox {
            name = "SQ3dSC"
            frame = { x = 330 y = 328 width = 298 height = 2 }
            text = ""
            alignment = 1
            style = 0x0001
            hidden = 1
        }
    ]
}
