# Renumber Questions: from a first question to the end of the chapter, with new
# consecutive numbers from a chosen start.
resource "renumberQuestsDlog" GkDialog {
    name = "renumberQuestsDlog"
    frame = { x = 0 y = 0 width = 420 height = 234 }
    title = "Renumber Questions"
    defaultButton = 6
    focus = 2
    children = [
        GkTextBox {
            frame = { x = 16 y = 19 width = 220 height = 18 }
            text = "Renumber from question number:"
            alignment = 1
        }
        QWEditLine {
            name = "firstQnumEditLine"
            frame = { x = 250 y = 16 width = 60 height = 22 }
            textLimit = 3
            style = 0x0001
        }
        GkTextBox {
            frame = { x = 16 y = 53 width = 220 height = 18 }
            text = "New numbers begin with:"
            alignment = 1
        }
        QWEditLine {
            name = "beginningQnumEditLine"
            frame = { x = 250 y = 50 width = 60 height = 22 }
            textLimit = 3
            style = 0x0001
        }
        GkTextBox {
            name = "notes"
            frame = { x = 16 y = 86 width = 388 height = 86 }
            text = "Every question from the first number to the end of the chapter gets the next free consecutive number, starting with the new number. Open tests follow the new numbers."
            alignment = 1
        }
        GkPushButton {
            name = "renumberButton"
            frame = { x = 216 y = 196 width = 96 height = 26 }
            text = "&Renumber"
            default = 1
        }
        GkPushButton {
            name = "ButtonCancel"
            frame = { x = 320 y = 196 width = 84 height = 26 }
            text = "Cancel"
            click = "GkDialog" "cancelPressed"
        }
    ]
}
