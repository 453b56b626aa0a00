# Auto Select, second step: how many questions, of which types, key words and
# difficulty.
resource "autoSelectDlog" GkDialog {
    name = "autoSelectDlog"
    frame = { x = 0 y = 0 width = 640 height = 440 }
    title = "Auto Select"
    defaultButton = 9
    focus = 3
    children = [
        GkTextBox {
            name = "selectStatusTextBox"
            frame = { x = 16 y = 10 width = 608 height = 20 }
            text = ""
            alignment = 1
        }
        GkTextBox {
            frame = { x = 16 y = 41 width = 200 height = 18 }
            text = "Number of questions to select:"
            alignment = 1
        }
        QWEditLine {
            name = "hmQuestsEditLine"
            frame = { x = 220 y = 38 width = 60 height = 22 }
            text = "0"
            textLimit = 5
            style = 0x0001
        }
        GkGroup {
            frame = { x = 12 y = 72 width = 226 height = 240 }
            text = "Question types (available)"
            children = [
                GkCheckBox {
                    name = "esCkBox"
                    frame = { x = 12 y = 24 width = 150 height = 20 }
                    text = "Essay"
                    checked = 1
                }
                GkTextBox {
                    name = "hmESTextBox"
                    frame = { x = 170 y = 25 width = 40 height = 18 }
                    text = "0"
                    alignment = 2
                }
                GkCheckBox {
                    name = "saCkBox"
                    frame = { x = 12 y = 46 width = 150 height = 20 }
                    text = "Short Answer"
                    checked = 1
                }
                GkTextBox {
                    name = "hmSATextBox"
                    frame = { x = 170 y = 47 width = 40 height = 18 }
                    text = "0"
                    alignment = 2
                }
                GkCheckBox {
                    name = "fbCkBox"
                    frame = { x = 12 y = 68 width = 150 height = 20 }
                    text = "Fill in Blank"
                    checked = 1
                }
                GkTextBox {
                    name = "hmFBTextBox"
                    frame = { x = 170 y = 69 width = 40 height = 18 }
                    text = "0"
                    alignment = 2
                }
                GkCheckBox {
                    name = "maCkBox"
                    frame = { x = 12 y = 90 width = 150 height = 20 }
                    text = "Matching"
                    checked = 1
                }
                GkTextBox {
                    name = "hmMATextBox"
                    frame = { x = 170 y = 91 width = 40 height = 18 }
                    text = "0"
                    alignment = 2
                }
                GkCheckBox {
                    name = "idCkBox"
                    frame = { x = 12 y = 112 width = 150 height = 20 }
                    text = "Identification"
                    checked = 1
                }
                GkTextBox {
                    name = "hmIDTextBox"
                    frame = { x = 170 y = 113 width = 40 height = 18 }
                    text = "0"
                    alignment = 2
                }
                GkCheckBox {
                    name = "tfCkBox"
                    frame = { x = 12 y = 134 width = 150 height = 20 }
                    text = "True or False"
                    checked = 1
                }
                GkTextBox {
                    name = "hmTFTextBox"
                    frame = { x = 170 y = 135 width = 40 height = 18 }
                    text = "0"
                    alignment = 2
                }
                GkCheckBox {
                    name = "mcCkBox"
                    frame = { x = 12 y = 156 width = 150 height = 20 }
                    text = "Multiple Choice"
                    checked = 1
                }
                GkTextBox {
                    name = "hmMCTextBox"
                    frame = { x = 170 y = 157 width = 40 height = 18 }
                    text = "0"
                    alignment = 2
                }
                GkCheckBox {
                    name = "mqCkBox"
                    frame = { x = 12 y = 178 width = 150 height = 20 }
                    text = "Matching Question"
                    checked = 1
                }
                GkTextBox {
                    name = "hmMQTextBox"
                    frame = { x = 170 y = 179 width = 40 height = 18 }
                    text = "0"
                    alignment = 2
                }
                GkTextBox {
                    frame = { x = 12 y = 204 width = 150 height = 18 }
                    text = "All types:"
                    alignment = 1
                }
                GkTextBox {
                    name = "hmAnyTypeTextBox"
                    frame = { x = 170 y = 204 width = 40 height = 18 }
                    text = "0"
                    alignment = 2
                }
            ]
        }
        GkGroup {
            frame = { x = 250 y = 72 width = 378 height = 240 }
            text = "Key words"
            children = [
                GkMultiListBox {
                    name = "listBox"
                    frame = { x = 12 y = 22 width = 354 height = 172 }
                    style = 0x0001
                }
                GkTextBox {
                    frame = { x = 12 y = 206 width = 70 height = 18 }
                    text = "Chosen:"
                    alignment = 1
                }
                GkTextBox {
                    name = "hmKeyWdsSelTextBox"
                    frame = { x = 84 y = 206 width = 40 height = 18 }
                    text = "0"
                    alignment = 1
                }
                GkPushButton {
                    name = "clearAllButton"
                    frame = { x = 266 y = 200 width = 100 height = 26 }
                    text = "&Clear All"
                }
            ]
        }
        GkExclusiveGroup {
            name = "diffLevelRadioBtnGrp"
            frame = { x = 12 y = 320 width = 400 height = 72 }
            text = "Difficulty"
            members = [ 0 1 2 3 ]
            current = 0
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    name = "anyDiffRadioBtn"
                    frame = { x = 12 y = 22 width = 80 height = 20 }
                    text = "Any"
                    checked = 1
                }
                GkRadioButton {
                    name = "atLeastRadioBtn"
                    frame = { x = 100 y = 22 width = 80 height = 20 }
                    text = "At least"
                }
                GkRadioButton {
                    name = "exactlyRadioBtn"
                    frame = { x = 12 y = 44 width = 80 height = 20 }
                    text = "Exactly"
                }
                GkRadioButton {
                    name = "atMostRadioBtn"
                    frame = { x = 100 y = 44 width = 80 height = 20 }
                    text = "At most"
                }
                GkComboBox {
                    name = "diffLevelComboBox"
                    frame = { x = 196 y = 32 width = 190 height = 24 }
                }
            ]
        }
        GkPushButton {
            name = "calculateButton"
            frame = { x = 440 y = 328 width = 90 height = 26 }
            text = "C&alculate"
        }
        GkPushButton {
            name = "selChapsButton"
            frame = { x = 16 y = 402 width = 120 height = 26 }
            text = "<  &Chapters"
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 440 y = 402 width = 90 height = 26 }
            text = "&Select"
            default = 1
        }
        GkPushButton {
            name = "cancelButton"
            frame = { x = 538 y = 402 width = 90 height = 26 }
            text = "Cancel"
        }
    ]
}
