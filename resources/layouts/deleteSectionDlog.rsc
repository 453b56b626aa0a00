# Delete Section: the section to delete, with the selection of its questions.
resource "deleteSectionDlog" GkDialog {
    name = "deleteSectionDlog"
    frame = { x = 0 y = 0 width = 360 height = 150 }
    title = "Delete Section"
    defaultButton = 4
    focus = 2
    children = [
        GkTextBox {
            frame = { x = 16 y = 19 width = 110 height = 18 }
            text = "Section to delete:"
            alignment = 1
        }
        GkComboBox {
            name = "comboBox"
            frame = { x = 130 y = 16 width = 214 height = 24 }
        }
        GkTextBox {
            frame = { x = 16 y = 52 width = 328 height = 36 }
            text = "Its questions are taken out of the test."
            alignment = 1
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 172 y = 112 width = 84 height = 26 }
            text = "Delete"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 264 y = 112 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
