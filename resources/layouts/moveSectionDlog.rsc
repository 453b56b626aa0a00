# Move Section: pick a section up and put it before or after another.
resource "moveSectionDlog" GkDialog {
    name = "moveSectionDlog"
    frame = { x = 0 y = 0 width = 560 height = 420 }
    title = "Move Section"
    defaultButton = 9
    focus = 1
    children = [
        GkListBox {
            name = "listBox"
            frame = { x = 16 y = 16 width = 300 height = 328 }
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 330 y = 16 width = 214 height = 18 }
            text = "Being moved:"
            alignment = 1
        }
        GkTextBox {
            name = "sectionToMoveTextBox"
            frame = { x = 330 y = 36 width = 214 height = 22 }
            text = ""
            alignment = 1
            style = 0x0001
        }
        GkExclusiveGroup {
            name = "beforeAfterRadioBtnGrp"
            frame = { x = 330 y = 70 width = 214 height = 78 }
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
            frame = { x = 330 y = 158 width = 104 height = 26 }
            text = "&Move"
        }
        GkPushButton {
            name = "restoreToListButton"
            frame = { x = 440 y = 158 width = 104 height = 26 }
            text = "Put &Back"
        }
        GkPushButton {
            name = "revertButton"
            frame = { x = 330 y = 192 width = 104 height = 26 }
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
