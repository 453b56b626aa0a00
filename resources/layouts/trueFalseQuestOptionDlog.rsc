# True or False options: the prefix printed with each question and where it stands.
resource "trueFalseQuestOptionDlog" GkDialog {
    name = "trueFalseQuestOptionDlog"
    frame = { x = 0 y = 0 width = 330 height = 200 }
    title = "True or False Options"
    defaultButton = 4
    focus = 2
    children = [
        GkTextBox {
            frame = { x = 16 y = 19 width = 110 height = 18 }
            text = "Answer prefix:"
            alignment = 1
        }
        QWEditLine {
            name = "prefixEditLine"
            frame = { x = 130 y = 16 width = 90 height = 22 }
            text = "T  F  "
            style = 0x0001
        }
        GkExclusiveGroup {
            name = "prefixRadioGrpBtn"
            frame = { x = 16 y = 52 width = 298 height = 80 }
            text = "Print the prefix"
            members = [ 0 1 ]
            current = 0
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    frame = { x = 12 y = 22 width = 270 height = 20 }
                    text = "Before the question number"
                    checked = 1
                }
                GkRadioButton {
                    frame = { x = 12 y = 46 width = 270 height = 20 }
                    text = "After the question number"
                }
            ]
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 142 y = 162 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 234 y = 162 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
