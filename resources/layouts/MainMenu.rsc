# The menu bar.  An entry's text may carry its shortcut after a tab ("Ctrl+X",
# "F1"), from which the accelerator is taken.
resource "MainMenu" GkMenu {
    entries = [
        GkPopupMenu {
            title = "&File"
            openCallback = "QWAppView" "mFileSelected"
            entries = [
                GkMenuItem { text = "&New Question Bank...\tCtrl+N" callback = "QWAppView" "mFileNewQbank" }
                GkMenuItem { text = "&Open Question Bank...\tCtrl+O" callback = "QWAppView" "mFileOpenQbank" }
                GkMenuItem { text = "&Close Question Bank" callback = "QWAppView" "mFileCloseQbank" }
                GkMenuItem { }
                GkMenuItem { text = "&Import Text..." callback = "QWAppView" "mFileImportText" }
                GkMenuItem { }
                GkMenuItem { text = "New &Test...\tCtrl+T" callback = "QWAppView" "mFileNewTest" }
                GkMenuItem { text = "New Test from Te&mplate..." callback = "QWAppView" "mFileNewTestClone" }
                GkMenuItem { text = "Op&en Test..." callback = "QWAppView" "mFileOpenTest" }
                GkMenuItem { text = "C&lose Test" callback = "QWAppView" "mFileCloseTest" }
                GkMenuItem { text = "&Save Test\tCtrl+S" callback = "QWAppView" "mFileSaveTest" }
                GkMenuItem { }
                GkMenuItem { text = "Print Set&up..." callback = "QWAppView" "mFilePageSetup" }
                GkMenuItem { text = "&Print Test...\tCtrl+P" callback = "QWAppView" "mFilePrintTest" }
                GkMenuItem { text = "Test to &Disk..." callback = "QWAppView" "mFileTestToDisk" }
                GkMenuItem { text = "Test to &WebCT..." callback = "QWAppView" "mFileTestToWebCT" }
                GkMenuItem { }
                GkMenuItem { text = "Print Question &Bank..." callback = "QWAppView" "mFilePrintQbank" }
                GkMenuItem { }
                GkMenuItem { text = "E&xit" callback = "GkAppView" "closeApp" }
            ]
        }
        GkPopupMenu {
            title = "&Edit"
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
                    openCallback = "QWAppView" "mEditQlayoutSelected"
                    entries = [
                        GkMenuItem { text = "&General Layout..." callback = "QWAppView" "mEditGeneralLayout" }
                        GkMenuItem { text = "&True or False..." callback = "QWAppView" "mEditTFLayout" }
                        GkMenuItem { text = "&Multiple Choice..." callback = "QWAppView" "mEditMCLayout" }
                        GkMenuItem { text = "Matching and &Identification..." callback = "QWAppView" "mEditMAIDLayout" }
                        GkMenuItem { text = "Matching &Question..." callback = "QWAppView" "mEditMALayout" }
                    ]
                }
                GkMenuItem { }
                GkMenuItem { text = "&Key Words..." callback = "QWAppView" "mEditKeyWord" }
                GkMenuItem { text = "&Difficulty Levels..." callback = "QWAppView" "mEditDifficulty" }
                GkMenuItem { text = "Question &Bank Information..." callback = "QWAppView" "mEditEditQbank" }
                GkMenuItem { text = "Displa&y Options..." callback = "QWAppView" "mEditDisplayOptions" }
            ]
        }
        GkPopupMenu {
            title = "&Chapter"
            openCallback = "QWAppView" "mChapSelected"
            entries = [
                GkMenuItem { text = "&Next Chapter" callback = "QWAppView" "mChapNext" }
                GkMenuItem { text = "&Previous Chapter" callback = "QWAppView" "mChapPrev" }
                GkMenuItem { }
                GkMenuItem { text = "N&ew Chapter..." callback = "QWAppView" "mChapNew" }
                GkMenuItem { text = "&Modify Chapter..." callback = "QWAppView" "mChapModify" }
                GkMenuItem { text = "&Import Chapters..." callback = "QWAppView" "mChapImport" }
                GkMenuItem { }
                GkMenuItem { text = "&Delete Chapter..." callback = "QWAppView" "mChapDelete" }
                GkMenuItem { }
                GkMenuItem { text = "&Renumber Questions..." callback = "QWAppView" "mChapRenumberQs" }
            ]
        }
        GkPopupMenu {
            title = "&Question"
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
                    openCallback = "QWAppView" "mQuestMAlayoutSelected"
                    entries = [
                        GkMenuItem { text = "Left        Right        First column" disabled = 1 }
                        GkMenuItem { text = "Layout 1" tag = 1 }
                        GkMenuItem { text = "Layout 2" tag = 2 }
                        GkMenuItem { text = "Layout 3" tag = 3 }
                        GkMenuItem { text = "Layout 4" tag = 4 }
                        GkMenuItem { text = "Layout 5" tag = 5 }
                        GkMenuItem { }
                        GkMenuItem { text = "&Customize..." callback = "QWAppView" "mQuestMAcustomize" }
                    ]
                }
                GkMenuItem { }
                GkPopupMenu {
                    title = "F&ont"
                    openCallback = "QWAppView" "mQuestFontSelected"
                    entries = [
                        GkMenuItem { text = "&Font..." }
                        GkMenuItem { }
                    ]
                }
                GkPopupMenu {
                    title = "Si&ze"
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
                    openCallback = "QWAppView" "mQuestStyleSelected"
                    entries = [
                        GkMenuItem { text = "&Plain Text" }
                        GkMenuItem { text = "&Bold\tCtrl+B" tag = 1 }
                        GkMenuItem { text = "&Italic\tCtrl+I" tag = 2 }
                        GkPopupMenu {
                            title = "&Underline"
                            tag = 3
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
                GkMenuItem { text = "Scale &Picture..." callback = "QWAppView" "mQuestScaleGraphic" }
                GkMenuItem { }
                GkMenuItem { text = "Add a Choi&ce" }
                GkMenuItem { text = "&Go To Question...\tCtrl+G" callback = "QWAppView" "mQuestGoToQnum" }
                GkMenuItem { text = "&Delete Question...\tCtrl+D" }
            ]
        }
        GkPopupMenu {
            title = "T&able"
            openCallback = "QWAppView" "mTableSelected"
            entries = [
                GkMenuItem { text = "&Insert Table..." callback = "QWAppView" "mTableInsertTable" }
                GkMenuItem { }
                GkMenuItem { text = "Table In&dents..." callback = "QWAppView" "mTableIndents" }
                GkMenuItem { }
                GkMenuItem { text = "Insert &Row" callback = "QWAppView" "mTableInsertRow" }
                GkMenuItem { text = "D&elete Row" callback = "QWAppView" "mTableDeleteRow" }
                GkMenuItem { }
                GkMenuItem { text = "Insert &Column" callback = "QWAppView" "mTableInsertCol" }
                GkMenuItem { text = "De&lete Column" callback = "QWAppView" "mTableDeleteCol" }
                GkMenuItem { }
                GkPopupMenu {
                    title = "Column &Alignment"
                    openCallback = "QWAppView" "mTableColAlignSelected"
                    entries = [
                        GkMenuItem { text = "&Left" callback = "QWAppView" "mTableAlignCol" }
                        GkMenuItem { text = "&Center" callback = "QWAppView" "mTableAlignCol" tag = 1 }
                        GkMenuItem { text = "&Right" callback = "QWAppView" "mTableAlignCol" tag = 2 }
                        GkMenuItem { text = "&Decimal" callback = "QWAppView" "mTableAlignCol" tag = 3 }
                    ]
                }
                GkMenuItem { text = "Column &Format..." callback = "QWAppView" "mTableColFormat" }
                GkMenuItem { text = "Show &Borders" callback = "QWAppView" "mTableShowBorders" }
            ]
        }
        GkPopupMenu {
            title = "&Window"
            openCallback = "QWAppView" "mWindSelected"
            entries = [
                GkMenuItem { text = "Edit &Questions" callback = "QWAppView" "mWindEditQs" }
                GkMenuItem { text = "Edit &Figures" callback = "QWAppView" "mWindEditFigures" }
                GkMenuItem { text = "&Select Questions" callback = "QWAppView" "mWindSelectQs" }
                GkMenuItem { text = "&Table of Contents" callback = "QWAppView" "mWindTOC" }
                GkMenuItem { }
                GkMenuItem { text = "&Arrange Windows" callback = "QWAppView" "mWindTile" }
                GkMenuItem { text = "Sa&ve Window Arrangement" callback = "QWAppView" "mWindSaveWinArrange" }
                GkMenuItem { }
                GkMenuItem { text = "&Cascade" callback = "GkMdiAppView" "cascade" }
                GkMenuItem { text = "T&ile" callback = "GkMdiAppView" "tile" }
                GkMenuItem { text = "Arrange &Icons" callback = "GkMdiAppView" "arrange" }
            ]
        }
        GkPopupMenu {
            title = "&Help"
            openCallback = "QWAppView" "mHelpSelected"
            entries = [
                GkMenuItem { text = "&Contents\tF1" callback = "QWAppView" "mHelpContents" }
                GkMenuItem { text = "&Index" callback = "QWAppView" "mHelpKeywords" }
                GkMenuItem { text = "&Search for Help On..." callback = "QWAppView" "mHelpSearch" }
                GkMenuItem { text = "&Quick Start..." callback = "QWAppView" "mHelpAssistant" }
                GkMenuItem { }
                GkPopupMenu {
                    title = "Quizwright on the &Web"
                    entries = [
                        GkMenuItem { text = "&Home Page..." callback = "QWAppView" "mHelpWeb" }
                        GkMenuItem { text = "&Technical Support..." callback = "QWAppView" "mHelpWeb" tag = 1 }
                        GkMenuItem { text = "&Frequently Asked Questions..." callback = "QWAppView" "mHelpWeb" tag = 2 }
                    ]
                }
                GkMenuItem { }
                GkMenuItem { text = "&About Quizwright..." callback = "QWAppView" "mWindAbout" }
            ]
        }
    ]
}
