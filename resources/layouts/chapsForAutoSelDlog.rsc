# Auto Select, first step: the chapters to select from, with what each has
# available by question type.
resource "chapsForAutoSelDlog" GkDialog {
    name = "chapsForAutoSelDlog"
    frame = { x = 0 y = 0 width = 760 height = 420 }
    title = "Auto Select: Choose Chapters"
    defaultButton = 10
    focus = 3
    children = [
        GkTextBox {
            name = "listBoxHdr1TextBox"
            frame = { x = 16 y = 10 width = 728 height = 16 }
            text = "Chapter   Questions"
            alignment = 1
            font = { face = "Courier New" pointSize = 9 }
        }
        GkTextBox {
            name = "listBoxHdr2TextBox"
            frame = { x = 16 y = 26 width = 728 height = 18 }
            text = "Number   In Chap/Avail"
            alignment = 1
            font = { face = "Courier New" pointSize = 9 }
        }
        GkMultiListBox {
            name = "listBox"
            frame = { x = 16 y = 46 width = 728 height = 250 }
            font = { face = "Courier New" pointSize = 9 }
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 16 y = 306 width = 130 height = 18 }
            text = "Chapters chosen:"
            alignment = 1
        }
        GkTextBox {
            name = "hmChapsSelTextBox"
            frame = { x = 150 y = 306 width = 50 height = 18 }
            text = "0"
            alignment = 1
        }
        GkPushButton {
            name = "selectAllButton"
            frame = { x = 540 y = 302 width = 100 height = 26 }
            text = "Select &All"
        }
        GkPushButton {
            name = "clearSelectedButton"
            frame = { x = 644 y = 302 width = 100 height = 26 }
            text = "&Clear"
        }
        GkCheckBox {
            name = "UseHardLinkedCB"
            frame = { x = 16 y = 334 width = 400 height = 20 }
            text = "Use questions tied to a figure as candidates"
            checked = 1
        }
        GkTextBox {
            name = "WarnHardLinkedTB"
            frame = { x = 36 y = 356 width = 500 height = 36 }
            text = ""
            alignment = 1
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 560 y = 382 width = 90 height = 26 }
            text = "&Next  >"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 656 y = 382 width = 88 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
