# Import Chapters: the chapters of another bank on the left, the plan of the
# open bank on the right.
resource "importChapsDlog" GkDialog {
    name = "importChapsDlog"
    frame = { x = 0 y = 0 width = 600 height = 400 }
    title = "Import Chapters"
    defaultButton = 14
    focus = 3
    children = [
        GkTextBox {
            frame = { x = 16 y = 12 width = 60 height = 18 }
            text = "From:"
            alignment = 1
        }
        GkTextBox {
            name = "sourceQbankTextBox"
            frame = { x = 70 y = 12 width = 200 height = 18 }
            text = ""
            alignment = 1
            style = 0x0001
        }
        GkListBox {
            name = "sourceListBox"
            frame = { x = 16 y = 36 width = 250 height = 256 }
            style = 0x0001
        }
        GkPushButton {
            name = "importButton"
            frame = { x = 278 y = 80 width = 100 height = 26 }
            text = "&Import  >>"
        }
        GkPushButton {
            name = "importAsButton"
            frame = { x = 278 y = 114 width = 100 height = 26 }
            text = "Import &As..."
        }
        GkPushButton {
            name = "removeButton"
            frame = { x = 278 y = 170 width = 100 height = 26 }
            text = "<<  &Remove"
        }
        GkTextBox {
            frame = { x = 390 y = 12 width = 40 height = 18 }
            text = "To:"
            alignment = 1
        }
        GkTextBox {
            name = "destQbankTextBox"
            frame = { x = 430 y = 12 width = 154 height = 18 }
            text = ""
            alignment = 1
            style = 0x0001
        }
        GkListBox {
            name = "destListBox"
            frame = { x = 390 y = 36 width = 194 height = 256 }
            style = 0x0001
        }
        GkCheckBox {
            name = "importKeyWdDiffCkBox"
            frame = { x = 16 y = 302 width = 360 height = 20 }
            text = "Merge the key words and difficulty levels"
            checked = 1
        }
        GkTextBox {
            frame = { x = 390 y = 304 width = 150 height = 18 }
            text = "Chapters/questions:"
            alignment = 1
        }
        GkTextBox {
            name = "hmToImportTextBox"
            frame = { x = 540 y = 304 width = 44 height = 18 }
            text = "0/0"
            alignment = 1
        }
        GkTextBox {
            frame = { x = 16 y = 328 width = 450 height = 20 }
            text = "Double-click a chapter to import it or to take it off the plan."
            alignment = 1
        }
        GkPushButton {
            name = "continueButton"
            frame = { x = 396 y = 360 width = 96 height = 26 }
            text = "&Continue"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 500 y = 360 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
