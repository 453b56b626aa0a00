# Quick Start welcome page: create a test or a bank step by step, or go on as
# an experienced user.  The program draws the logo at (335, 8).
resource "AssistantDlog1" GkDialog {
    name = "AssistantDlog1"
    frame = { x = 0 y = 0 width = 480 height = 330 }
    title = "Quizwright Quick Start"
    defaultButton = 2
    focus = 2
    children = [
        GkTextBox {
            name = "WelcomeToQW"
            frame = { x = 16 y = 24 width = 300 height = 30 }
            text = "Welcome to Quizwright!"
            alignment = 1
            font = { face = "Times New Roman" pointSize = 16 bold = 1 }
        }
        GkPushButton {
            name = "QuickTestPB"
            frame = { x = 16 y = 96 width = 130 height = 26 }
            text = "Create a &Test"
            default = 1
        }
        GkTextBox {
            name = "QuickTestTB"
            frame = { x = 156 y = 92 width = 308 height = 48 }
            text = ""
            alignment = 1
        }
        GkPushButton {
            name = "QuickBankPB"
            frame = { x = 16 y = 156 width = 130 height = 26 }
            text = "Create a &Bank"
        }
        GkTextBox {
            name = "QuickBankTB"
            frame = { x = 156 y = 152 width = 308 height = 48 }
            text = ""
            alignment = 1
        }
        GkPushButton {
            name = "ManualPB"
            frame = { x = 16 y = 216 width = 130 height = 26 }
            text = "&Experienced User"
        }
        GkTextBox {
            name = "ManualTB"
            frame = { x = 156 y = 218 width = 308 height = 36 }
            text = ""
            alignment = 1
        }
        GkCheckBox {
            name = "NoWimpCB"
            frame = { x = 16 y = 272 width = 20 height = 20 }
            text = ""
        }
        GkTextBox {
            name = "NoWimpTB"
            frame = { x = 40 y = 270 width = 424 height = 48 }
            text = ""
            alignment = 1
        }
    ]
}
