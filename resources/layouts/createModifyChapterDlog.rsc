# New or Modify Chapter: number, optional suffix and title.
resource "createModifyChapterDlog" GkDialog {
    name = "createModifyChapterDlog"
    frame = { x = 0 y = 0 width = 420 height = 190 }
    title = "New Chapter"
    defaultButton = 9
    focus = 2
    children = [
        GkTextBox {
            frame = { x = 16 y = 19 width = 70 height = 18 }
            text = "&Number:"
            alignment = 1
        }
        QWEditLine {
            name = "chapNumberEditLine"
            frame = { x = 90 y = 16 width = 56 height = 22 }
            textLimit = 3
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 160 y = 19 width = 60 height = 18 }
            text = "&Suffix:"
            alignment = 1
        }
        QWEditLine {
            name = "chapSuffixEditLine"
            frame = { x = 222 y = 16 width = 60 height = 22 }
            textLimit = 5
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 290 y = 19 width = 120 height = 18 }
            text = "(optional, e.g. \"a\")"
            alignment = 1
        }
        GkTextBox {
            frame = { x = 16 y = 56 width = 70 height = 18 }
            text = "&Title:"
            alignment = 1
        }
        QWEditLine {
            name = "chapTitleEditLine"
            frame = { x = 90 y = 53 width = 314 height = 22 }
            textLimit = 79
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 90 y = 84 width = 314 height = 36 }
            text = "Chapters are numbered 1 to 999; a suffix tells apart\nchapters that share a number (12.a, 12.b)."
            alignment = 1
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 232 y = 152 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 324 y = 152 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
