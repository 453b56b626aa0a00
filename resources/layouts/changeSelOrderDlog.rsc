# Reorder Questions: within one section, pick a question up and put it before
# or after another.
resource "changeSelOrderDlog" GkDialog {
    name = "changeSelOrderDlog"
    frame = { x = 0 y = 0 width = 560 height = 420 }
    title = "Reorder Questions"
    defaultButton = 12
    focus = 4
    children = [
        GkTextBox {
            frame = { x = 16 y = 15 width = 60 height = 18 }
            text = "Section:"
            alignment = 1
        }
        GkComboBox {
            name = "sectionComboBox"
            frame = { x = 80 y = 12 width = 236 height = 24 }
        }
        GkTextBox {
            name = "questsInTestTextBox"
            frame = { x = 330 y = 10 width = 214 height = 36 }
            text = ""
            alignment = 1
        }
        GkListBox {
            name = "listBox"
            frame = { x = 16 y = 50 width = 300 height = 294 }
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 330 y = 50 width = 214 height = 18 }
            text = "Being moved:"
            alignment = 1
        }
        GkTextBox {
            name = "questToMoveTextBox"
            frame = { x = 330 y = 70 width = 214 height = 22 }
            text = ""
            alignment = 1
            style = 0x0001
        }
        GkExclusiveGroup {
            name = "beforeAfterRadioBtnGrp"
            frame = { x = 330 y = 104 width = 214 height = 78 }
            text = "Put it"
            members = [ 0 1 ]
            current = 0
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    name = "beforeRadioBtn"
                    frame = { x = 12 y = 22 width = 190 height = 20 }
                    text = "Before the chosen line"
                    checked = 1
                }
                GkRadioButton {
                    name = "afterRadioBtn"
                    frame = { x = 12 y = 46 width = 190 height = 20 }
                    text = "After the chosen line"
                }
            ]
        }
        GkPushButton {
            name = "moveButton"
            frame = { x = 330 y = 192 width = 104 height = 26 }
            text = "&Move"
        }
        GkPushButton {
            name = "restoreToListButton"
            frame = { x = 440 y = 192 width = 104 height = 26 }
            text = "Put &Back"
        }
        GkPushButton {
            name = "revertButton"
            frame = { x = 330 y = 226 width = 104 height = 26 }
            text = "&Revert"
        }
        GkTextBox {
            name = "notes"
            frame = { x = 16 y = 344 width = 528 height = 34 }
            text = "Double-click a line to pick it up, choose where it goes, then Move\n(or double-click the line it goes next to)."
            alignment = 1
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 372 y = 382 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 464 y = 382 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
