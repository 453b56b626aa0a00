# Edit Key Words or Difficulty Levels: the list of names, the entry line and
# whether Enter edits the chosen name or adds a new one.
resource "diffLevelAndKeyWordDlog" GkDialog {
    name = "diffLevelAndKeyWordDlog"
    frame = { x = 0 y = 0 width = 430 height = 330 }
    title = "Edit Key Words"
    defaultButton = 9
    focus = 8
    children = [
        GkListBox {
            name = "listBox"
            frame = { x = 16 y = 16 width = 220 height = 244 }
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 252 y = 18 width = 90 height = 18 }
            text = "Names used:"
            alignment = 1
        }
        GkTextBox {
            name = "hmUsedTextBox"
            frame = { x = 346 y = 18 width = 60 height = 18 }
            text = "0"
            alignment = 1
        }
        GkTextBox {
            frame = { x = 252 y = 40 width = 90 height = 18 }
            text = "Remaining:"
            alignment = 1
        }
        GkTextBox {
            name = "hmRemainingTextBox"
            frame = { x = 346 y = 40 width = 60 height = 18 }
            text = "52"
            alignment = 1
        }
        GkExclusiveGroup {
            frame = { x = 252 y = 70 width = 170 height = 76 }
            text = "Enter"
            members = [ 0 1 ]
            current = 0
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    name = "existingRadioBtn"
                    frame = { x = 8 y = 22 width = 160 height = 20 }
                    text = "Changes the chosen name"
                    checked = 1
                }
                GkRadioButton {
                    name = "newRadioBtn"
                    frame = { x = 8 y = 46 width = 160 height = 20 }
                    text = "Adds a new name"
                }
            ]
        }
        GkTextBox {
            frame = { x = 252 y = 160 width = 160 height = 18 }
            text = "Name (1 to 47 characters):"
            alignment = 1
        }
        QWEditLine {
            name = "keyWdDiffEditLine"
            frame = { x = 252 y = 180 width = 162 height = 22 }
            style = 0x0001
        }
        GkPushButton {
            name = "enterButton"
            frame = { x = 252 y = 214 width = 78 height = 26 }
            text = "&Enter"
        }
        GkPushButton {
            name = "deleteButton"
            frame = { x = 336 y = 214 width = 78 height = 26 }
            text = "&Delete"
        }
        GkTextBox {
            frame = { x = 16 y = 266 width = 398 height = 20 }
            text = "Questions keep their names when the names are moved or renamed."
            alignment = 1
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 242 y = 292 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 334 y = 292 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
