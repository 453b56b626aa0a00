# The menu bar.  An entry's text may carry its shortcut after a tab ("Ctrl+X",
# "F1"), from which the accelerator is taken.
resource "MainMenu" GkMenu {
    entries = [
        GkPopupMenu {
            title = "&File"
            client = "QWAppView"
            openCallback = "QWAppView" "mFileSelected"
            entries = [
                GkMenuItem { text = "&New Question Bank...\tCtrl+N" client = "QWAppView" callback = "QWAppView" "mFileNewQbank" }
                GkMenuItem { text = "&Open Question Bank...\tCtrl+O" client = "QWAppView" callback = "QWAppView" "mFileOpenQbank" }
                GkMenuItem { text = "&Close Question Bank" client = "QWAppView" callback = "QWAppView" "mFileCloseQbank" }
                GkMenuItem { }
                GkMenuItem { text = "&Import Text..." client = "QWAppView" callback = "QWAppView" "mFileImportText" }
                GkMenuItem { }
                GkMenuItem { text = "New &Test...\tCtrl+T" client = "QWAppView" callback = "QWAppView" "mFileNewTest" }
                GkMenuItem { text = "New Test from Te&mplate..." client = "QWAppView" callback = "QWAppView" "mFileNewTestClone" }
                GkMenuItem { text = "Op&en Test..." client = "QWAppView" callback = "QWAppView" "mFileOpenTest" }
                GkMenuItem { text = "C&lose Test" client = "QWAppView" callback = "QWAppView" "mFileCloseTest" }
                GkMenuItem { text = "&Save Test\tCtrl+S" client = "QWAppView" callback = "QWAppView" "mFileSaveTest" }
                GkMenuItem { }
                GkMenuItem { text = "Print Set&up..." client = "QWAppView" callback = "QWAppView" "mFilePageSetup" }
                GkMenuItem { text = "&Print Test...\tCtrl+P" client = "QWAppView" callback = "QWAppView" "mFilePrintTest" }
                GkMenuItem { text = "Test to &Disk..." client = "QWAppView" callback = "QWAppView" "mFileTestToDisk" }
                GkMenuItem { text = "Test to &WebCT..." client = "QWAppView" callback = "QWAppView" "mFileTestToWebCT" }
                GkMenuItem { }
                GkMenuItem { text = "Print Question &Bank..." client = "QWAppView" callback = "QWAppView" "mFilePrintQbank" }
                GkMenuItem { }
                GkMenuItem { text = "E&xit" client = "QWAppView" callback = "GkAppView" "closeApp" }
            ]
        }
        GkPopupMenu {
            title = "&Edit"
            client = "QWAppView"
            openCallback = "QWAppView" "mEditSelected"
            entries = [
                GkMenuItem { text = "Can't Undo\tCtrl+Z" }
                GkMenuItem { }
                GkMenuItem { text = "Cu&t\tCtrl+X" }
                GkMenuItem { text = "&Copy\tCtrl+C" }
                GkMenuItem { text = "&Paste\tCtrl+V" }
                GkMenuItem { text = "Cle&ar" }
                GkMenuItem { text = "Select &All\tCtrl+A" }
                GkMenuItem { }
                GkPopupMenu {
                    title = "Question &Layout"
                    client = "QWAppView"
                    openCallback = "QWAppView" "mEditQlayoutSelected"
                    entries = [
                        GkMenuItem { text = "&General Layout..." client = "QWAppView" callback = "QWAppView" "mEditGeneralLayout" }
                        GkMenuItem { text = "&True or False..." client = "QWAppView" callback = "QWAppView" "mEditTFLayout" }
                        GkMenuItem { text = "&Multiple Choice..." client = "QWAppView" callback = "QWAppView" "mEditMCLayout" }
                        GkMenuItem { text = "Matching and &Identification..." client = "QWAppView" callback = "QWAppView" "mEditMAIDLayout" }
                        GkMenuItem { text = "Matching &Question..." client = "QWAppView" callback = "QWAppView" "mEditMALayout" }
                    ]
                }
                GkMenuItem { }
                GkMenuItem { text = "&Key Words..." client = "QWAppView" callback = "QWAppView" "mEditKeyWord" }
                GkMenuItem { text = "&Difficulty Levels..." client = "QWAppView" callback = "QWAppView" "mEditDifficulty" }
                GkMenuItem { text = "Question &Bank Information..." client = "QWAppView" callback = "QWAppView" "mEditEditQbank" }
                GkMenuItem { text = "Displa&y Options..." client = "QWAppView" callback = "QWAppView" "mEditDisplayOptions" }
            ]
        }
        GkPopupMenu {
            title = "&Chapter"
            client = "QWAppView"
            openCallback = "QWAppView" "mChapSelected"
            entries = [
                GkMenuItem { text = "&Next Chapter" client = "QWAppView" callback = "QWAppView" "mChapNext" }
                GkMenuItem { text = "&Previous Chapter" client = "QWAppView" callback = "QWAppView" "mChapPrev" }
                GkMenuItem { }
                GkMenuItem { text = "N&ew Chapter..." client = "QWAppView" callback = "QWAppView" "mChapNew" }
                GkMenuItem { text = "&Modify Chapter..." client = "QWAppView" callback = "QWAppView" "mChapModify" }
                GkMenuItem { text = "&Import Chapters..." client = "QWAppView" callback = "QWAppView" "mChapImport" }
                GkMenuItem { }
                GkMenuItem { text = "&Delete Chapter..." client = "QWAppView" callback = "QWAppView" "mChapDelete" }
                GkMenuItem { }
                GkMenuItem { text = "&Renumber Questions..." client = "QWAppView" callback = "QWAppView" "mChapRenumberQs" }
            ]
        }
        GkPopupMenu {
            title = "&Question"
            client = "QWAppView"
            openCallback = "QWAppView" "mQuestSelected"
            entries = [
                GkMenuItem { text = "&Essay" }
                GkMenuItem { text = "&Short Answer" }
                GkMenuItem { text = "&Fill in Blank" }
                GkMenuItem { text = "&Matching" }
                GkMenuItem { text = "&Identification" }
                GkMenuItem { text = "&True or False" }
                GkMenuItem { text = "Multiple &Choice" }
                GkPopupMenu {
                    title = "Choice C&olumns"
                    client = "QWAppView"
                    openCallback = "QWAppView" "mQuestMCcplSelected"
                    entries = [
                        GkMenuItem { text = "&1 Column" }
                        GkMenuItem { text = "&2 Columns" tag = 1 }
                        GkMenuItem { text = "&3 Columns" tag = 2 }
                        GkMenuItem { text = "&4 Columns" tag = 3 }
                        GkMenuItem { text = "&5 Columns" tag = 4 }
                        GkMenuItem { text = "&6 Columns" tag = 5 }
                    ]
                }
                GkMenuItem { text = "Matc&hing Question" }
                GkPopupMenu {
                    title = "Matching &Layout"
                    client = "QWAppView"
                    openCallback = "QWAppView" "mQuestMAlayoutSelected"
                    entries = [
                        GkMenuItem { text = "Left        First column        Right" disabled = 1 }
                        GkMenuItem { text = "Layout 1" tag = 1 }
                        GkMenuItem { text = "Layout 2" tag = 2 }
                        GkMenuItem { text = "Layout 3" tag = 3 }
                        GkMenuItem { text = "Layout 4" tag = 4 }
                        GkMenuItem { text = "Layout 5" tag = 5 }
                        GkMenuItem { }
                        GkMenuItem { text = "&Customize..." client = "QWAppView" callback = "QWAppView" "mQuestMAcustomize" }
                    ]
                }
                GkMenuItem { }
                GkPopupMenu {
                    title = "Fo&nt"
                    client = "QWAppView"
                    openCallback = "QWAppView" "mQuestFontSelected"
                    entries = [
                        GkMenuItem { text = "&Font..." }
                        GkMenuItem { }
                    ]
                }
                GkPopupMenu {
                    title = "Si&ze"
                    client = "QWAppView"
                    openCallback = "QWAppView" "mQuestSizeSelected"
                    entries = [
                        GkMenuItem { text = "9" }
                        GkMenuItem { text = "10" tag = 1 }
                        GkMenuItem { text = "12" tag = 2 }
                        GkMenuItem { text = "14" tag = 3 }
                        GkMenuItem { text = "18" tag = 4 }
                        GkMenuItem { text = "24" tag = 5 }
                        GkMenuItem { }
                        GkMenuItem { text = "&Larger" tag = 7 }
                        GkMenuItem { text = "&Smaller" tag = 8 }
                    ]
                }
                GkPopupMenu {
                    title = "St&yle"
                    client = "QWAppView"
                    openCallback = "QWAppView" "mQuestStyleSelected"
                    entries = [
                        GkMenuItem { text = "&Plain Text" }
                        GkMenuItem { text = "&Bold\tCtrl+B" tag = 1 }
                        GkMenuItem { text = "&Italic\tCtrl+I" tag = 2 }
                        GkPopupMenu {
                            title = "&Underline"
                            tag = 3
                            client = "QWAppView"
                            openCallback = "QWAppView" "mQuestUnderlineSelected"
                            entries = [
                                GkMenuItem { text = "&Underline\tCtrl+U" }
                                GkMenuItem { text = "Underline &Spaces Too" tag = 1 }
                                GkMenuItem { }
                                GkMenuItem { text = "&Words Only" tag = 3 }
                                GkMenuItem { text = "&Double" tag = 4 }
                                GkMenuItem { text = "D&otted" tag = 5 }
                            ]
                        }
                        GkMenuItem { text = "&Hidden" tag = 4 }
                        GkMenuItem { text = "Stri&keout" tag = 5 }
                        GkMenuItem { text = "Su&perscript" tag = 6 }
                        GkMenuItem { text = "Subs&cript" tag = 7 }
                        GkMenuItem { }
                        GkMenuItem { text = "S&mall Caps" tag = 9 }
                        GkMenuItem { text = "&All Caps" tag = 10 }
                        GkMenuItem { text = "&Outline" tag = 11 }
                    ]
                }
                GkPopupMenu {
                    title = "&Alignment"
                    client = "QWAppView"
                    openCallback = "QWAppView" "mQuestAlignSelected"
                    entries = [
                        GkMenuItem { text = "&Left" }
                        GkMenuItem { text = "&Center" tag = 1 }
                        GkMenuItem { text = "&Right" tag = 2 }
                        GkMenuItem { text = "&Justify" tag = 3 }
                    ]
                }
                GkMenuItem { text = "Text Colo&r..." }
                GkMenuItem { }
                GkMenuItem { text = "Para&graph..." }
                GkMenuItem { }
                GkMenuItem { text = "Scale &Picture..." client = "QWAppView" callback = "QWAppView" "mQuestScaleGraphic" }
                GkMenuItem { }
                GkMenuItem { text = "Add a Choi&ce" }
                GkMenuItem { text = "&Go To Question...\tCtrl+G" client = "QWAppView" callback = "QWAppView" "mQuestGoToQnum" }
                GkMenuItem { text = "&Delete Question...\tCtrl+D" }
            ]
        }
        GkPopupMenu {
            title = "T&able"
            client = "QWAppView"
            openCallback = "QWAppView" "mTableSelected"
            entries = [
                GkMenuItem { text = "&Insert Table..." client = "QWAppView" callback = "QWAppView" "mTableInsertTable" }
                GkMenuItem { }
                GkMenuItem { text = "Table In&dents..." client = "QWAppView" callback = "QWAppView" "mTableIndents" }
                GkMenuItem { }
                GkMenuItem { text = "Insert &Row" client = "QWAppView" callback = "QWAppView" "mTableInsertRow" }
                GkMenuItem { text = "D&elete Row" client = "QWAppView" callback = "QWAppView" "mTableDeleteRow" }
                GkMenuItem { }
                GkMenuItem { text = "Insert &Column" client = "QWAppView" callback = "QWAppView" "mTableInsertCol" }
                GkMenuItem { text = "De&lete Column" client = "QWAppView" callback = "QWAppView" "mTableDeleteCol" }
                GkMenuItem { }
                GkPopupMenu {
                    title = "Column &Alignment"
                    client = "QWAppView"
                    openCallback = "QWAppView" "mTableColAlignSelected"
                    entries = [
                        GkMenuItem { text = "&Left" client = "QWAppView" callback = "QWAppView" "mTableAlignCol" }
                        GkMenuItem { text = "&Center" client = "QWAppView" callback = "QWAppView" "mTableAlignCol" tag = 1 }
                        GkMenuItem { text = "&Right" client = "QWAppView" callback = "QWAppView" "mTableAlignCol" tag = 2 }
                        GkMenuItem { text = "&Decimal" client = "QWAppView" callback = "QWAppView" "mTableAlignCol" tag = 3 }
                    ]
                }
                GkMenuItem { text = "Column &Format..." client = "QWAppView" callback = "QWAppView" "mTableColFormat" }
                GkMenuItem { text = "Show &Borders" client = "QWAppView" callback = "QWAppView" "mTableShowBorders" }
            ]
        }
        GkPopupMenu {
            title = "&Window"
            client = "QWAppView"
            openCallback = "QWAppView" "mWindSelected"
            entries = [
                GkMenuItem { text = "Edit &Questions" client = "QWAppView" callback = "QWAppView" "mWindEditQs" }
                GkMenuItem { text = "Edit &Figures" client = "QWAppView" callback = "QWAppView" "mWindEditFigures" }
                GkMenuItem { text = "&Select Questions" client = "QWAppView" callback = "QWAppView" "mWindSelectQs" }
                GkMenuItem { text = "&Table of Contents" client = "QWAppView" callback = "QWAppView" "mWindTOC" }
                GkMenuItem { }
                GkMenuItem { text = "&Arrange Windows" client = "QWAppView" callback = "QWAppView" "mWindTile" }
                GkMenuItem { text = "Sa&ve Window Arrangement" client = "QWAppView" callback = "QWAppView" "mWindSaveWinArrange" }
                GkMenuItem { }
                GkMenuItem { text = "&Cascade" client = "QWAppView" callback = "GkMdiAppView" "cascade" }
                GkMenuItem { text = "T&ile" client = "QWAppView" callback = "GkMdiAppView" "tile" }
                GkMenuItem { text = "Arrange &Icons" client = "QWAppView" callback = "GkMdiAppView" "arrange" }
            ]
        }
        GkPopupMenu {
            title = "&Help"
            client = "QWAppView"
            openCallback = "QWAppView" "mHelpSelected"
            entries = [
                GkMenuItem { text = "&Contents\tF1" client = "QWAppView" callback = "QWAppView" "mHelpContents" }
                GkMenuItem { text = "&Index" client = "QWAppView" callback = "QWAppView" "mHelpKeywords" }
                GkMenuItem { text = "&Search for Help On..." client = "QWAppView" callback = "QWAppView" "mHelpSearch" }
                GkMenuItem { text = "&Quick Start..." client = "QWAppView" callback = "QWAppView" "mHelpAssistant" }
                GkMenuItem { }
                GkPopupMenu {
                    title = "Quizwright on the &Web"
                    entries = [
                        GkMenuItem { text = "&Home Page..." client = "QWAppView" callback = "QWAppView" "mHelpWeb" }
                        GkMenuItem { text = "&Technical Support..." client = "QWAppView" callback = "QWAppView" "mHelpWeb" tag = 1 }
                        GkMenuItem { text = "&Frequently Asked Questions..." client = "QWAppView" callback = "QWAppView" "mHelpWeb" tag = 2 }
                    ]
                }
                GkMenuItem { }
                GkMenuItem { text = "&About Quizwright..." client = "QWAppView" callback = "QWAppView" "mWindAbout" }
            ]
        }
    ]
}
