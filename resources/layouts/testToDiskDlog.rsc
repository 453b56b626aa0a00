# Test to Disk: order of the questions, answer key and file format.
resource "testToDiskDlog" GkDialog {
    name = "testToDiskDlog"
    frame = { x = 0 y = 0 width = 520 height = 260 }
    title = "Test to Disk"
    defaultButton = 5
    focus = 4
    children = [
        GkExclusiveGroup {
            name = "writeSeqRadioBtnGrp"
            frame = { x = 12 y = 10 width = 244 height = 110 }
            text = "Question order"
            members = [ 0 1 2 ]
            current = 2
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    frame = { x = 12 y = 22 width = 220 height = 20 }
                    text = "Random"
                }
                GkRadioButton {
                    frame = { x = 12 y = 46 width = 220 height = 20 }
                    text = "By chapter and question number"
                }
                GkRadioButton {
                    frame = { x = 12 y = 70 width = 220 height = 20 }
                    text = "As selected"
                    checked = 1
                }
            ]
        }
        GkExclusiveGroup {
            name = "ansKeyRadioBtnGrp"
            frame = { x = 12 y = 128 width = 244 height = 80 }
            text = "Answer key"
            members = [ 0 1 ]
            current = 0
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    frame = { x = 12 y = 22 width = 220 height = 20 }
                    text = "With answer key"
                    checked = 1
                }
                GkRadioButton {
                    frame = { x = 12 y = 46 width = 220 height = 20 }
                    text = "Without answer key"
                }
            ]
        }
        GkExclusiveGroup {
            name = "formatRadioBtnGrp"
            frame = { x = 268 y = 10 width = 240 height = 136 }
            text = "Format"
            members = [ 0 1 2 3 ]
            current = 0
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    frame = { x = 12 y = 22 width = 216 height = 20 }
                    text = "Plain text"
                    checked = 1
                }
                GkRadioButton {
                    frame = { x = 12 y = 46 width = 216 height = 20 }
                    text = "Text with tabs"
                }
                GkRadioButton {
                    frame = { x = 12 y = 70 width = 216 height = 20 }
                    text = "Tagged text for importing"
                }
                GkRadioButton {
                    frame = { x = 12 y = 94 width = 216 height = 20 }
                    text = "Rich Text Format (RTF)"
                }
            ]
        }
        GkTextBox {
            frame = { x = 268 y = 154 width = 240 height = 54 }
            text = "Tagged text can be read back into a\nquestion bank with File > Import Text."
            alignment = 1
        }
        GkPushButton {
            name = "saveButton"
            frame = { x = 324 y = 222 width = 90 height = 26 }
            text = "&Save..."
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 422 y = 222 width = 86 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
