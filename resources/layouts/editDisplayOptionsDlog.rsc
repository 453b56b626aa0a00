# Display Options: the bars of the main window and the colour that marks the
# current chapter and section.
resource "editDisplayOptionsDlog" GkDialog {
    name = "editDisplayOptionsDlog"
    frame = { x = 0 y = 0 width = 380 height = 210 }
    title = "Display Options"
    defaultButton = 5
    focus = 3
    children = [
        GkCheckBox {
            name = "showToolBarCkBox"
            frame = { x = 16 y = 16 width = 300 height = 20 }
            text = "Show the tool bar"
        }
        GkCheckBox {
            name = "showStatusBarCkBox"
            frame = { x = 16 y = 42 width = 300 height = 20 }
            text = "Show the status bar"
        }
        GkTextBox {
            frame = { x = 16 y = 84 width = 200 height = 18 }
            text = "Current chapter and section:"
            alignment = 1
        }
        GkPushButton {
            name = "chapHiliteButton"
            frame = { x = 16 y = 106 width = 130 height = 26 }
            text = "&Highlight Color..."
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 192 y = 172 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "cancelButton"
            frame = { x = 284 y = 172 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
