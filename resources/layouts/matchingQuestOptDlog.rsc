# Matching Question options: items per column, labels, gaps, label kind and
# the arrangement of the two columns, with an example.
resource "matchingQuestOptDlog" GkDialog {
    name = "matchingQuestOptDlog"
    frame = { x = 0 y = 0 width = 520 height = 376 }
    title = "Matching Question Options"
    defaultButton = 9
    focus = 2
    children = [
        GkTextBox {
            frame = { x = 16 y = 19 width = 200 height = 18 }
            text = "Choices in each column:"
            alignment = 1
        }
        QWEditLine {
            name = "choicesPerColEditLine"
            frame = { x = 220 y = 16 width = 50 height = 22 }
            textLimit = 2
            style = 0x0001
        }
        GkGroup {
            frame = { x = 12 y = 50 width = 250 height = 144 }
            text = "Labels"
            children = [
                GkTextBox {
                    frame = { x = 12 y = 26 width = 130 height = 18 }
                    text = "Before column one:"
                    alignment = 1
                }
                QWEditLine {
                    name = "colOnePrefixEditLine"
                    frame = { x = 150 y = 23 width = 86 height = 22 }
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 12 y = 56 width = 130 height = 18 }
                    text = "Before each match:"
                    alignment = 1
                }
                QWEditLine {
                    name = "choicePrefixEditLine"
                    frame = { x = 150 y = 53 width = 86 height = 22 }
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 12 y = 86 width = 130 height = 18 }
                    text = "After each match:"
                    alignment = 1
                }
                QWEditLine {
                    name = "choiceSuffixEditLine"
                    frame = { x = 150 y = 83 width = 86 height = 22 }
                    style = 0x0001
                }
            ]
        }
        GkExclusiveGroup {
            name = "alphaNumRadioBtnGrp"
            frame = { x = 274 y = 50 width = 234 height = 80 }
            text = "Label the matches with"
            members = [ 0 1 ]
            current = 0
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    frame = { x = 12 y = 22 width = 210 height = 20 }
                    text = "Letters: A, B, C ..."
                    checked = 1
                }
                GkRadioButton {
                    frame = { x = 12 y = 46 width = 210 height = 20 }
                    text = "Numbers: 1, 2, 3 ..."
                }
            ]
        }
        GkGroup {
            frame = { x = 274 y = 136 width = 234 height = 58 }
            text = "Example"
            children = [
                GkTextBox {
                    name = "MAex1"
                    frame = { x = 12 y = 24 width = 60 height = 22 }
                    text = "1."
                    alignment = 1
                    style = 0x0001
                }
                GkTextBox {
                    name = "MAex2"
                    frame = { x = 80 y = 24 width = 140 height = 22 }
                    text = "___  A."
                    alignment = 1
                    style = 0x0001
                }
            ]
        }
        GkGroup {
            frame = { x = 12 y = 202 width = 250 height = 92 }
            text = "Gaps"
            children = [
                GkTextBox {
                    frame = { x = 12 y = 26 width = 120 height = 18 }
                    text = "Question to match:"
                    alignment = 1
                }
                QWEditLine {
                    name = "questTo1stMatchGapEditLine"
                    frame = { x = 136 y = 23 width = 60 height = 22 }
                    textLimit = 7
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 200 y = 26 width = 44 height = 18 }
                    text = "inches"
                    alignment = 1
                }
                GkTextBox {
                    frame = { x = 12 y = 56 width = 120 height = 18 }
                    text = "Between matches:"
                    alignment = 1
                }
                QWEditLine {
                    name = "matchToMatchGapEditLine"
                    frame = { x = 136 y = 53 width = 60 height = 22 }
                    textLimit = 7
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 200 y = 56 width = 44 height = 18 }
                    text = "inches"
                    alignment = 1
                }
            ]
        }
        GkExclusiveGroup {
            name = "tabVertHorzRadioBtnGrp"
            frame = { x = 274 y = 202 width = 234 height = 92 }
            text = "Arrange the matches"
            members = [ 0 1 2 ]
            current = 0
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    frame = { x = 12 y = 22 width = 210 height = 20 }
                    text = "Down the page"
                    checked = 1
                }
                GkRadioButton {
                    frame = { x = 12 y = 46 width = 210 height = 20 }
                    text = "Across the page"
                }
                GkRadioButton {
                    frame = { x = 12 y = 70 width = 210 height = 20 }
                    text = "In a table"
                }
            ]
        }
        GkPushButton {
            name = "exampleButton"
            frame = { x = 16 y = 336 width = 100 height = 26 }
            text = "E&xample"
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 332 y = 338 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 424 y = 338 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
