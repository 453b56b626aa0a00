# Duplicate question number during a text import: move the question to an
# unused number, replace the existing one, or move it to a number typed here.
resource "dupeQnumOptionsDlog" GkDialog {
    name = "dupeQnumOptionsDlog"
    frame = { x = 0 y = 0 width = 420 height = 230 }
    title = "Duplicate Question Number"
    defaultButton = 4
    focus = 2
    children = [
        GkTextBox {
            name = "warningTextBox"
            frame = { x = 16 y = 12 width = 388 height = 36 }
            text = "Question %d already exists in chapter %d."
            alignment = 1
        }
        GkExclusiveGroup {
            frame = { x = 16 y = 52 width = 388 height = 104 }
            text = "Import it"
            members = [ 0 1 2 ]
            current = 0
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    name = "moveToUnusedRadioBtn"
                    frame = { x = 12 y = 22 width = 360 height = 20 }
                    text = "As the next unused question number"
                    checked = 1
                }
                GkRadioButton {
                    name = "replaceDupesRadioBtn"
                    frame = { x = 12 y = 48 width = 360 height = 20 }
                    text = "In place of the existing question (replace it)"
                }
                GkRadioButton {
                    name = "moveQnumRadioBtn"
                    frame = { x = 12 y = 74 width = 200 height = 20 }
                    text = "As question number:"
                }
            ]
        }
        QWEditLine {
            name = "moveQnumEditLine"
            frame = { x = 232 y = 124 width = 60 height = 22 }
            textLimit = 3
            hidden = 1
            style = 0x0001
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 232 y = 192 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 324 y = 192 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
