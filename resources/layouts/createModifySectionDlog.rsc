# Create or Modify Section: its title and how it prints.
resource "createModifySectionDlog" GkDialog {
    name = "createModifySectionDlog"
    frame = { x = 0 y = 0 width = 380 height = 190 }
    title = "Create Section"
    defaultButton = 5
    focus = 2
    children = [
        GkTextBox {
            frame = { x = 16 y = 19 width = 90 height = 18 }
            text = "Section title:"
            alignment = 1
        }
        QWEditLine {
            name = "sectionTitleEditLine"
            frame = { x = 110 y = 16 width = 254 height = 22 }
            style = 0x0001
        }
        GkCheckBox {
            name = "sectOnNewPgCkBox"
            frame = { x = 16 y = 56 width = 340 height = 20 }
            text = "Start the section on a new page"
        }
        GkCheckBox {
            name = "printSectInOrderCkBox"
            frame = { x = 16 y = 82 width = 340 height = 20 }
            text = "Print its questions in the selected order"
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 192 y = 152 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 284 y = 152 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
