# The test's two menus, put into the menu bar while a test is open.  The
# Test menu's section entries follow its eleven fixed ones.
resource "TestMenu" GkMenu {
    entries = [
        GkPopupMenu {
            title = "&Test"
            openCallback = "QWAppView" "mTestSelected"
            entries = [
                GkMenuItem { text = "&Create Section..." callback = "QWAppView" "mTestCreateSection" }
                GkMenuItem { text = "Sections by &Type" callback = "QWAppView" "mTestAutoCreateSectionByType" }
                GkMenuItem { text = "&Modify Section..." callback = "QWAppView" "mTestModifySection" }
                GkMenuItem { text = "&Delete Section..." callback = "QWAppView" "mTestDeleteSection" }
                GkMenuItem { text = "Mo&ve Section..." callback = "QWAppView" "mTestMoveSection" }
                GkMenuItem { }
                GkMenuItem { text = "Page Header &1" callback = "QWAppView" "mTestPageHeader1" }
                GkMenuItem { text = "Page Header &2" callback = "QWAppView" "mTestPageHeader2" }
                GkMenuItem { text = "&Section Header" callback = "QWAppView" "mTestSectionHeader" }
                GkMenuItem { text = "Student &Answer Sheet Header" callback = "QWAppView" "mTestStuAnsSheetHeader" }
                GkMenuItem { }
            ]
        }
        GkPopupMenu {
            title = "&Selection"
            openCallback = "QWAppView" "mSelSelected"
            entries = [
                GkMenuItem { text = "Select &Odd Questions" callback = "QWAppView" "mSelSelectQuests" }
                GkMenuItem { text = "Select &Even Questions" callback = "QWAppView" "mSelSelectQuests" tag = 1 }
                GkMenuItem { text = "Select &All Questions" callback = "QWAppView" "mSelSelectQuests" tag = 2 }
                GkMenuItem { text = "Select/Unselect &Displayed Question" callback = "QWAppView" "mSelDisplayedQ" }
                GkMenuItem { text = "Auto &Select..." callback = "QWAppView" "mSelAutoSelectQs" }
                GkMenuItem { }
                GkMenuItem { text = "&Reorder Questions..." callback = "QWAppView" "mSelReorderQs" }
                GkPopupMenu {
                    title = "&Unselect"
                    entries = [
                        GkMenuItem { text = "In This Section from This &Chapter" callback = "QWAppView" "mSelUnselectQuestions" }
                        GkMenuItem { text = "From This C&hapter" callback = "QWAppView" "mSelUnselectQuestions" tag = 1 }
                        GkMenuItem { text = "In This &Section" callback = "QWAppView" "mSelUnselectQuestions" tag = 2 }
                        GkMenuItem { text = "&All" callback = "QWAppView" "mSelUnselectQuestions" tag = 3 }
                    ]
                }
            ]
        }
    ]
}
