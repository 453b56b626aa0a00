# The menu bar (sample: File and Help).  An entry's text may carry its
# shortcut after a tab; "Ctrl+X" and "Fn" texts become the accelerator.
resource "MainMenu" GkMenu {
    entries = [
        GkPopupMenu {
            title = "&File"
            openCallback = "QWAppView" "mFileSelected"
            entries = [
                GkMenuItem { text = "&New Question Bank...\tCtrl+N" callback = "QWAppView" "mFileNewQbank" }
                GkMenuItem { text = "&Open Question Bank...\tCtrl+O" callback = "QWAppView" "mFileOpenQbank" }
                GkMenuItem { text = "&Close Question Bank" callback = "QWAppView" "mFileCloseQbank" }
                GkMenuItem { text = "E&xit" callback = "QWAppView" "mFileExit" }
            ]
        }
        GkPopupMenu {
            title = "&Help"
            entries = [
                GkMenuItem { text = "&Contents\tF1" callback = "QWAppView" "mHelpContents" }
                GkMenuItem { text = "&About Quizwright..." callback = "QWAppView" "mHelpAbout" }
            ]
        }
    ]
}
