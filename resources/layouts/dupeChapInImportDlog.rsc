# Duplicate Chapter: the number and suffix an imported chapter takes instead.
resource "dupeChapInImportDlog" GkDialog {
    name = "dupeChapInImportDlog"
    frame = { x = 0 y = 0 width = 380 height = 180 }
    title = "Duplicate Chapter"
    defaultButton = 8
    focus = 5
    children = [
        GkTextBox {
            frame = { x = 16 y = 14 width = 100 height = 18 }
            text = "Question bank:"
            alignment = 1
        }
        GkTextBox {
            name = "qBankTitleTextBox"
            frame = { x = 120 y = 14 width = 244 height = 18 }
            text = ""
            alignment = 1
        }
        GkTextBox {
            name = "importChapAsTextBox"
            frame = { x = 16 y = 46 width = 348 height = 18 }
            text = "Import chapter as chapter:"
            alignment = 1
        }
        GkTextBox {
            frame = { x = 16 y = 79 width = 60 height = 18 }
            text = "Number:"
            alignment = 1
        }
        QWEditLine {
            name = "asChapEditLine"
            frame = { x = 80 y = 76 width = 56 height = 22 }
            textLimit = 3
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 150 y = 79 width = 50 height = 18 }
            text = "Suffix:"
            alignment = 1
        }
        QWEditLine {
            name = "asChapSuffixEditLine"
            frame = { x = 204 y = 76 width = 60 height = 22 }
            textLimit = 5
            style = 0x0001
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 192 y = 142 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 284 y = 142 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
