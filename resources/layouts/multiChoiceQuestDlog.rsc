# Multiple Choice options: number of choices, labels, texts around them, margins
# and gaps, with an example of a numbered question and a choice.
resource "multiChoiceQuestDlog" GkDialog {
    name = "multiChoiceQuestDlog"
    frame = { x = 0 y = 0 width = 500 height = 400 }
    title = "Multiple Choice Options"
    defaultButton = 8
    focus = 2
    children = [
        GkTextBox {
            frame = { x = 16 y = 19 width = 200 height = 18 }
            text = "Choices in a new question:"
            alignment = 1
        }
        QWEditLine {
            name = "numChoicesEditLine"
            frame = { x = 220 y = 16 width = 50 height = 22 }
            textLimit = 2
            style = 0x0001
        }
        GkGroup {
            frame = { x = 12 y = 50 width = 236 height = 144 }
            text = "Labels"
            children = [
                GkTextBox {
                    frame = { x = 12 y = 26 width = 120 height = 18 }
                    text = "Before the number:"
                    alignment = 1
                }
                QWEditLine {
                    name = "qNumPrefixEditLine"
                    frame = { x = 136 y = 23 width = 86 height = 22 }
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 12 y = 56 width = 120 height = 18 }
                    text = "Before each choice:"
                    alignment = 1
                }
                QWEditLine {
                    name = "choicesPrefixEditLine"
                    frame = { x = 136 y = 53 width = 86 height = 22 }
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 12 y = 86 width = 120 height = 18 }
                    text = "After each choice:"
                    alignment = 1
                }
                QWEditLine {
                    name = "choicesSuffixEditLine"
                    frame = { x = 136 y = 83 width = 86 height = 22 }
                    style = 0x0001
                }
            ]
        }
        GkExclusiveGroup {
            name = "choicesPrefixRadioGrpBtn"
            frame = { x = 260 y = 50 width = 228 height = 80 }
            text = "Label the choices with"
            members = [ 0 1 ]
            current = 0
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    frame = { x = 12 y = 22 width = 200 height = 20 }
                    text = "Letters: A, B, C ..."
                    checked = 1
                }
                GkRadioButton {
                    frame = { x = 12 y = 46 width = 200 height = 20 }
                    text = "Numbers: 1, 2, 3 ..."
                }
            ]
        }
        GkGroup {
            frame = { x = 260 y = 136 width = 228 height = 58 }
            text = "Example"
            children = [
                GkTextBox {
                    name = "qNumExampleTextBox"
                    frame = { x = 12 y = 24 width = 60 height = 22 }
                    text = "1."
                    alignment = 1
                    style = 0x0001
                }
                GkTextBox {
                    name = "choiceExampleTextBox"
                    frame = { x = 80 y = 24 width = 80 height = 22 }
                    text = "A."
                    alignment = 1
                    style = 0x0001
                }
            ]
        }
        GkPushButton {
            name = "exampleButton"
            frame = { x = 388 y = 212 width = 100 height = 26 }
            text = "E&xample"
        }
        GkGroup {
            frame = { x = 12 y = 202 width = 360 height = 140 }
            text = "Margins and gaps"
            children = [
                GkTextBox {
                    frame = { x = 12 y = 26 width = 170 height = 18 }
                    text = "Left margin of the choices:"
                    alignment = 1
                }
                QWEditLine {
                    name = "leftChoiceMarginEditLine"
                    frame = { x = 190 y = 23 width = 66 height = 22 }
                    textLimit = 7
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 262 y = 26 width = 50 height = 18 }
                    text = "inches"
                    alignment = 1
                }
                GkTextBox {
                    frame = { x = 12 y = 54 width = 170 height = 18 }
                    text = "Right margin of the choices:"
                    alignment = 1
                }
                QWEditLine {
                    name = "rightChoiceMarginEditLine"
                    frame = { x = 190 y = 51 width = 66 height = 22 }
                    textLimit = 7
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 262 y = 54 width = 50 height = 18 }
                    text = "inches"
                    alignment = 1
                }
                GkTextBox {
                    frame = { x = 12 y = 82 width = 170 height = 18 }
                    text = "Gap to the first choice:"
                    alignment = 1
                }
                QWEditLine {
                    name = "qGapTo1stChoiceEditLine"
                    frame = { x = 190 y = 79 width = 66 height = 22 }
                    textLimit = 7
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 262 y = 82 width = 50 height = 18 }
                    text = "inches"
                    alignment = 1
                }
                GkTextBox {
                    frame = { x = 12 y = 110 width = 170 height = 18 }
                    text = "Gap between choices:"
                    alignment = 1
                }
                QWEditLine {
                    name = "choicesGapEditLine"
                    frame = { x = 190 y = 107 width = 66 height = 22 }
                    textLimit = 7
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 262 y = 110 width = 50 height = 18 }
                    text = "inches"
                    alignment = 1
                }
            ]
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 312 y = 362 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 404 y = 362 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
