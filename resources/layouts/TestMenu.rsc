# The test's two menus, put into the menu bar while a test is open.  The
# Test menu's section entries follow its eleven fixed ones.
resource "TestMenu" GkMenu {
    entries = [
        GkPopupMenu {
            title = "&Test"
            client = "QWAppView"
            openCallback = "QWAppView" "mTestSelected"
            entries = [
                GkMenuItem { text = "&Create Section..." client = "QWAppView" callback = "QWAppView" "mTestCreateSection" }
                GkMenuItem { text = "Sections by &Type" client = "QWAppView" callback = "QWAppView" "mTestAutoCreateSectionByType" }
                GkMenuItem { text = "&Modify Section..." client = "QWAppView" callback = "QWAppView" "mTestModifySection" }
                GkMenuItem { text = "&Delete Section..." client = "QWAppView" callback = "QWAppView" "mTestDeleteSection" }
                GkMenuItem { text = "Mo&ve Section..." client = "QWAppView" callback = "QWAppView" "mTestMoveSection" }
                GkMenuItem { }
                GkMenuItem { text = "Page Header &1" client = "QWAppView" callback = "QWAppView" "mTestPageHeader1" }
                GkMenuItem { text = "Page Header &2" client = "QWAppView" callback = "QWAppView" "mTestPageHeader2" }
                GkMenuItem { text = "&Section Header" client = "QWAppView" callback = "QWAppView" "mTestSectionHeader" }
                GkMenuItem { text = "Student &Answer Sheet Header" client = "QWAppView" callback = "QWAppView" "mTestStuAnsSheetHeader" }
                GkMenuItem { }
            ]
        }
        GkPopupMenu {
            title = "&Selection"
            client = "QWAppView"
            openCallback = "QWAppView" "mSelSelected"
            entries = [
                GkMenuItem { text = "Select &Odd Questions" client = "QWAppView" callback = "QWAppView" "mSelSelectQuests" }
                GkMenuItem { text = "Select &Even Questions" client = "QWAppView" callback = "QWAppView" "mSelSelectQuests" tag = 1 }
                GkMenuItem { text = "Select &All Questions" client = "QWAppView" callback = "QWAppView" "mSelSelectQuests" tag = 2 }
                GkMenuItem { text = "Select or Unselect &Displayed Question" client = "QWAppView" callback = "QWAppView" "mSelDisplayedQ" }
                GkMenuItem { text = "Auto &Select..." client = "QWAppView" callback = "QWAppView" "mSelAutoSelectQs" }
                GkMenuItem { }
                GkMenuItem { text = "&Reorder Questions..." client = "QWAppView" callback = "QWAppView" "mSelReorderQs" }
                GkPopupMenu {
                    title = "&Unselect"
                    entries = [
                        GkMenuItem { text = "In This Section from This &Chapter" client = "QWAppView" callback = "QWAppView" "mSelUnselectQuestions" }
                        GkMenuItem { text = "From This C&hapter" client = "QWAppView" callback = "QWAppView" "mSelUnselectQuestions" tag = 1 }
                        GkMenuItem { text = "In This &Section" client = "QWAppView" callback = "QWAppView" "mSelUnselectQuestions" tag = 2 }
                        GkMenuItem { text = "&All" client = "QWAppView" callback = "QWAppView" "mSelUnselectQuestions" tag = 3 }
                    ]
                }
            ]
        }
    ]
}
