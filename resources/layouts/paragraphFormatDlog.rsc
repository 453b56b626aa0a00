# Paragraph: indents, space before and after, line spacing.
resource "paragraphFormatDlog" GkDialog {
    name = "paragraphFormatDlog"
    frame = { x = 0 y = 0 width = 470 height = 290 }
    title = "Paragraph"
    defaultButton = 4
    children = [
        GkGroup {
            frame = { x = 12 y = 10 width = 220 height = 130 }
            text = "Indents (inches)"
            children = [
                GkTextBox {
                    frame = { x = 12 y = 28 width = 90 height = 18 }
                    text = "Left:"
                    alignment = 1
                }
                QWEditLine {
                    name = "parLeftEL"
                    frame = { x = 110 y = 25 width = 80 height = 22 }
                    textLimit = 7
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 12 y = 60 width = 90 height = 18 }
                    text = "First line:"
                    alignment = 1
                }
                QWEditLine {
                    name = "parFirstEL"
                    frame = { x = 110 y = 57 width = 80 height = 22 }
                    textLimit = 7
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 12 y = 92 width = 90 height = 18 }
                    text = "Right:"
                    alignment = 1
                }
                QWEditLine {
                    name = "parRightEL"
                    frame = { x = 110 y = 89 width = 80 height = 22 }
                    textLimit = 7
                    style = 0x0001
                }
            ]
        }
        GkGroup {
            frame = { x = 244 y = 10 width = 214 height = 130 }
            text = "Spacing (points)"
            children = [
                GkTextBox {
                    frame = { x = 12 y = 28 width = 90 height = 18 }
                    text = "Before:"
                    alignment = 1
                }
                QWEditLine {
                    name = "parBeforeEL"
                    frame = { x = 110 y = 25 width = 60 height = 22 }
                    textLimit = 2
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 12 y = 60 width = 90 height = 18 }
                    text = "After:"
                    alignment = 1
                }
                QWEditLine {
                    name = "parAfterEL"
                    frame = { x = 110 y = 57 width = 60 height = 22 }
                    textLimit = 2
                    style = 0x0001
                }
            ]
        }
        GkExclusiveGroup {
            name = "lineSpacingEG"
            frame = { x = 12 y = 148 width = 446 height = 88 }
            text = "Line spacing"
            members = [ 0 1 2 3 ]
            current = 0
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    name = "singleSpacingRadioBtn"
                    frame = { x = 12 y = 24 width = 120 height = 20 }
                    text = "Single"
                    checked = 1
                }
                GkRadioButton {
                    name = "oneAndHalfSpacingRadioBtn"
                    frame = { x = 140 y = 24 width = 140 height = 20 }
                    text = "One and a half"
                }
                GkRadioButton {
                    name = "doubleSpacingRadioBtn"
                    frame = { x = 12 y = 52 width = 120 height = 20 }
                    text = "Double"
                }
                GkRadioButton {
                    name = "exactSpacingRadioBtn"
                    frame = { x = 140 y = 52 width = 140 height = 20 }
                    text = "Exactly (points):"
                }
                QWEditLine {
                    name = "lineSpacingEL"
                    frame = { x = 290 y = 50 width = 60 height = 22 }
                    textLimit = 2
                    style = 0x0001
                }
            ]
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 282 y = 252 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 374 y = 252 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
