# New or Edit Question Bank: title, author and publisher notes.  The answer
# location and publisher rows at the bottom are hidden by the program, which then shortens the dialog.
resource "createModifyTestBankDlog" GkDialog {
    name = "createModifyTestBankDlog"
    frame = { x = 0 y = 0 width = 420 height = 392 }
    title = "Question Bank Information"
    defaultButton = 15
    focus = 2
    children = [
        GkTextBox {
            frame = { x = 16 y = 16 width = 120 height = 18 }
            text = "Question Bank &Title:"
            alignment = 1
        }
        QWEditLine {
            name = "qBankEditLine"
            frame = { x = 140 y = 13 width = 264 height = 22 }
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 16 y = 48 width = 120 height = 18 }
            text = "&Author:"
            alignment = 1
        }
        QWEditLine {
            name = "authorEditLine"
            frame = { x = 140 y = 45 width = 264 height = 22 }
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 16 y = 80 width = 300 height = 18 }
            text = "&Publisher and notes:"
            alignment = 1
        }
        GkEditBox {
            name = "publisherEditBox"
            frame = { x = 16 y = 100 width = 388 height = 110 }
            textLimit = 183
            style = 0x0005
        }
        GkTextBox {
            name = "answerLocText"
            frame = { x = 16 y = 222 width = 130 height = 18 }
            text = "Answer location:"
            alignment = 1
        }
        GkComboBox {
            name = "answerLocComboBox"
            frame = { x = 150 y = 219 width = 160 height = 24 }
        }
        GkTextBox {
            name = "defExpAnsTbox"
            frame = { x = 16 y = 250 width = 388 height = 36 }
            text = "The answer location is the default for printed tests; each printed\nversion can choose its own."
            alignment = 1
        }
        GkTextBox {
            name = "NZpubURLtext"
            frame = { x = 16 y = 298 width = 90 height = 18 }
            text = "Publisher URL:"
            alignment = 1
        }
        QWEditLine {
            name = "NZpubURL"
            frame = { x = 110 y = 295 width = 200 height = 22 }
            textLimit = 23
            style = 0x0009
        }
        GkTextBox {
            name = "NZpubURLsuffix"
            frame = { x = 314 y = 298 width = 90 height = 18 }
            text = ".com"
            alignment = 1
        }
        GkTextBox {
            name = "NZpubCodeText"
            frame = { x = 16 y = 326 width = 90 height = 18 }
            text = "Code:"
            alignment = 1
        }
        QWEditLine {
            name = "NZpubCode"
            frame = { x = 110 y = 323 width = 120 height = 22 }
            textLimit = 15
            style = 0x0001
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 232 y = 354 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "cancelButton"
            frame = { x = 324 y = 354 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
