# Test to WebCT: the folder, how questions are titled and categorised, and
# what goes with them.
resource "WebCTDlog" GkDialog {
    name = "WebCTDlog"
    frame = { x = 0 y = 0 width = 560 height = 470 }
    title = "Test to WebCT"
    defaultButton = 7
    focus = 2
    children = [
        GkTextBox {
            frame = { x = 16 y = 15 width = 130 height = 18 }
            text = "WebCT folder name:"
            alignment = 1
        }
        QWEditLine {
            name = "folderNameEL"
            frame = { x = 150 y = 12 width = 250 height = 22 }
            text = "quizwright"
            textLimit = 49
            style = 0x0001
        }
        GkExclusiveGroup {
            frame = { x = 12 y = 46 width = 536 height = 150 }
            text = "Question title"
            members = [ 0 2 3 ]
            current = 0
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    name = "qNameRB"
                    frame = { x = 12 y = 24 width = 110 height = 20 }
                    text = "This title:"
                    checked = 1
                }
                QWEditLine {
                    name = "qNameEL"
                    frame = { x = 130 y = 22 width = 250 height = 22 }
                    textLimit = 49
                    style = 0x0001
                }
                GkRadioButton {
                    name = "qbNameRB"
                    frame = { x = 12 y = 50 width = 300 height = 20 }
                    text = "The question bank's title"
                }
                GkRadioButton {
                    name = "authorNameRB"
                    frame = { x = 12 y = 76 width = 300 height = 20 }
                    text = "The question bank's author"
                }
                GkCheckBox {
                    name = "addChapQuestCB"
                    frame = { x = 12 y = 102 width = 300 height = 20 }
                    text = "Add chapter and question numbers"
                    checked = 1
                }
                GkCheckBox {
                    name = "useQWkeywordQCB"
                    frame = { x = 12 y = 124 width = 300 height = 20 }
                    text = "Use the key word as the title"
                }
            ]
        }
        GkExclusiveGroup {
            frame = { x = 12 y = 204 width = 536 height = 200 }
            text = "Category"
            members = [ 0 1 2 3 4 5 ]
            current = 0
            buttonClass = "GkRadioButton"
            children = [
                GkRadioButton {
                    name = "chapNumRB"
                    frame = { x = 12 y = 24 width = 300 height = 20 }
                    text = "Chapter number"
                    checked = 1
                }
                GkRadioButton {
                    name = "authorPlusChapNumRB"
                    frame = { x = 12 y = 48 width = 300 height = 20 }
                    text = "Author and chapter number"
                }
                GkRadioButton {
                    name = "chapTitlePlusChapNumRB"
                    frame = { x = 12 y = 72 width = 300 height = 20 }
                    text = "Chapter title and number"
                }
                GkRadioButton {
                    name = "chapTitleOrChapNumRB"
                    frame = { x = 12 y = 96 width = 300 height = 20 }
                    text = "Chapter title, or number when untitled"
                }
                GkRadioButton {
                    name = "bookNameAuthorCNumRB"
                    frame = { x = 12 y = 120 width = 300 height = 20 }
                    text = "Bank title, author and chapter number"
                }
                GkRadioButton {
                    name = "categoryRB"
                    frame = { x = 12 y = 144 width = 110 height = 20 }
                    text = "This category:"
                }
                QWEditLine {
                    name = "categoryEL"
                    frame = { x = 130 y = 142 width = 250 height = 22 }
                    textLimit = 49
                    style = 0x0001
                }
                GkCheckBox {
                    name = "useQWkeywordCB"
                    frame = { x = 12 y = 172 width = 300 height = 20 }
                    text = "Use the key word as the category"
                }
            ]
        }
        GkCheckBox {
            name = "useQWexplanationCB"
            frame = { x = 16 y = 414 width = 260 height = 20 }
            text = "Export explanations as feedback"
            checked = 1
        }
        GkCheckBox {
            name = "useFilePerChapCB"
            frame = { x = 16 y = 438 width = 260 height = 20 }
            text = "One file for each chapter"
        }
        GkPushButton {
            name = "okButton"
            frame = { x = 372 y = 432 width = 84 height = 26 }
            text = "OK"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 464 y = 432 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
