#!/usr/bin/env python3
# Writes the menu bar "MainMenu" and the test's menus "TestMenu".  The
# program addresses some entries by their place, so the places here are
# part of the design: File, Edit, Chapter, Question, Table, Window, Help,
# with the test's Test and Selection menus put in at places 4 and 5 while a
# test is open.  A separator is an item without text.
#   makeMenus.py          writes them beside the resource sources
#   makeMenus.py FOLDER   writes them into FOLDER (the tests compare)
import os
import sys

from layoutKit import q

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
APP = 'QWAppView'
# The frame window's name: the client the handlers run on.
FRAME = 'QWAppView'


def item(text, method=None, tag=0, cls=APP, disabled=False):
    f = ['text = ' + q(text)] if text else []
    if method:
        f.append('client = %s callback = %s %s' % (q(FRAME), q(cls), q(method)))
    if tag:
        f.append('tag = %d' % tag)
    if disabled:
        f.append('disabled = 1')
    return 'GkMenuItem { %s }' % ' '.join(f)


SEP = 'GkMenuItem { }'


def popup(title, entries, opener=None, tag=0):
    out = ['GkPopupMenu {', '    title = ' + q(title)]
    if tag:
        out.append('    tag = %d' % tag)
    if opener:
        out.append('    client = ' + q(FRAME))
        out.append('    openCallback = %s %s' % (q(APP), q(opener)))
    out.append('    entries = [')
    for e in entries:
        for line in (e if isinstance(e, list) else [e]):
            out.append('        ' + line)
    out.append('    ]')
    out.append('}')
    return out


FILE = popup('&File', [
    item('&New Question Bank...\tCtrl+N', 'mFileNewQbank'),
    item('&Open Question Bank...\tCtrl+O', 'mFileOpenQbank'),
    item('&Close Question Bank', 'mFileCloseQbank'),
    SEP,
    item('&Import Text...', 'mFileImportText'),
    SEP,
    item('New &Test...\tCtrl+T', 'mFileNewTest'),
    item('New Test from Te&mplate...', 'mFileNewTestClone'),
    item('Op&en Test...', 'mFileOpenTest'),
    item('C&lose Test', 'mFileCloseTest'),
    item('&Save Test\tCtrl+S', 'mFileSaveTest'),
    SEP,
    item('Print Set&up...', 'mFilePageSetup'),
    item('&Print Test...\tCtrl+P', 'mFilePrintTest'),
    item('Test to &Disk...', 'mFileTestToDisk'),
    item('Test to &WebCT...', 'mFileTestToWebCT'),
    SEP,
    item('Print Question &Bank...', 'mFilePrintQbank'),
    SEP,
    item('E&xit', 'closeApp', cls='GkAppView'),
], 'mFileSelected')

EDIT = popup('&Edit', [
    item("Can't Undo\tCtrl+Z"),
    SEP,
    item('Cu&t\tCtrl+X'),
    item('&Copy\tCtrl+C'),
    item('&Paste\tCtrl+V'),
    item('Cle&ar'),
    item('Select &All\tCtrl+A'),
    SEP,
    popup('Question &Layout', [
        item('&General Layout...', 'mEditGeneralLayout'),
        item('&True or False...', 'mEditTFLayout'),
        item('&Multiple Choice...', 'mEditMCLayout'),
        item('Matching and &Identification...', 'mEditMAIDLayout'),
        item('Matching &Question...', 'mEditMALayout'),
    ], 'mEditQlayoutSelected'),
    SEP,
    item('&Key Words...', 'mEditKeyWord'),
    item('&Difficulty Levels...', 'mEditDifficulty'),
    item('Question &Bank Information...', 'mEditEditQbank'),
    item('Displa&y Options...', 'mEditDisplayOptions'),
], 'mEditSelected')

CHAPTER = popup('&Chapter', [
    item('&Next Chapter', 'mChapNext'),
    item('&Previous Chapter', 'mChapPrev'),
    SEP,
    item('N&ew Chapter...', 'mChapNew'),
    item('&Modify Chapter...', 'mChapModify'),
    item('&Import Chapters...', 'mChapImport'),
    SEP,
    item('&Delete Chapter...', 'mChapDelete'),
    SEP,
    item('&Renumber Questions...', 'mChapRenumberQs'),
], 'mChapSelected')

TYPES = ['&Essay', '&Short Answer', '&Fill in Blank', '&Matching', '&Identification', '&True or False',
         'Multiple &Choice']
SIZES = ['9', '10', '12', '14', '18', '24']
STYLE = [
    item('&Plain Text', tag=0), item('&Bold\tCtrl+B', tag=1), item('&Italic\tCtrl+I', tag=2),
    popup('&Underline', [item('&Underline\tCtrl+U', tag=0), item('Underline &Spaces Too', tag=1), SEP,
                         item('&Words Only', tag=3), item('&Double', tag=4), item('D&otted', tag=5)],
          opener='mQuestUnderlineSelected', tag=3),
    item('&Hidden', tag=4), item('Stri&keout', tag=5), item('Su&perscript', tag=6), item('Subs&cript', tag=7),
    SEP, item('S&mall Caps', tag=9), item('&All Caps', tag=10), item('&Outline', tag=11),
]
QUESTION = popup('&Question', [item(t) for t in TYPES] + [
    popup('Choice C&olumns', [item('&%d Column%s' % (n, 's' if n > 1 else ''), tag=n - 1) for n in range(1, 7)],
          'mQuestMCcplSelected'),
    item('Matc&hing Question'),
    popup('Matching &Layout', [item('Left        First column        Right', disabled=True)] +
          [item('Layout %d' % n, tag=n) for n in range(1, 6)] + [SEP, item('&Customize...', 'mQuestMAcustomize')],
          'mQuestMAlayoutSelected'),
    SEP,
    popup('Fo&nt', [item('&Font...'), SEP], 'mQuestFontSelected'),
    popup('Si&ze', [item(s, tag=i) for i, s in enumerate(SIZES)] + [SEP, item('&Larger', tag=7), item('&Smaller', tag=8)],
          'mQuestSizeSelected'),
    popup('St&yle', STYLE, 'mQuestStyleSelected'),
    popup('&Alignment', [item('&Left', tag=0), item('&Center', tag=1), item('&Right', tag=2), item('&Justify', tag=3)],
          'mQuestAlignSelected'),
    item('Text Colo&r...'),
    SEP,
    item('Para&graph...'),
    SEP,
    item('Scale &Picture...', 'mQuestScaleGraphic'),
    SEP,
    item('Add a Choi&ce'),
    item('&Go To Question...\tCtrl+G', 'mQuestGoToQnum'),
    item('&Delete Question...\tCtrl+D'),
], 'mQuestSelected')

TABLE = popup('T&able', [
    item('&Insert Table...', 'mTableInsertTable'),
    SEP,
    item('Table In&dents...', 'mTableIndents'),
    SEP,
    item('Insert &Row', 'mTableInsertRow'),
    item('D&elete Row', 'mTableDeleteRow'),
    SEP,
    item('Insert &Column', 'mTableInsertCol'),
    item('De&lete Column', 'mTableDeleteCol'),
    SEP,
    popup('Column &Alignment', [item('&Left', 'mTableAlignCol', tag=0), item('&Center', 'mTableAlignCol', tag=1),
                                item('&Right', 'mTableAlignCol', tag=2), item('&Decimal', 'mTableAlignCol', tag=3)],
          'mTableColAlignSelected'),
    item('Column &Format...', 'mTableColFormat'),
    item('Show &Borders', 'mTableShowBorders'),
], 'mTableSelected')

WINDOW = popup('&Window', [
    item('Edit &Questions', 'mWindEditQs'),
    item('Edit &Figures', 'mWindEditFigures'),
    item('&Select Questions', 'mWindSelectQs'),
    item('&Table of Contents', 'mWindTOC'),
    SEP,
    item('&Arrange Windows', 'mWindTile'),
    item('Sa&ve Window Arrangement', 'mWindSaveWinArrange'),
    SEP,
    item('&Cascade', 'cascade', cls='GkMdiAppView'),
    item('T&ile', 'tile', cls='GkMdiAppView'),
    item('Arrange &Icons', 'arrange', cls='GkMdiAppView'),
], 'mWindSelected')

HELP = popup('&Help', [
    item('&Contents\tF1', 'mHelpContents'),
    item('&Index', 'mHelpKeywords'),
    item('&Search for Help On...', 'mHelpSearch'),
    item('&Quick Start...', 'mHelpAssistant'),
    SEP,
    popup('Quizwright on the &Web', [item('&Home Page...', 'mHelpWeb', tag=0),
                                     item('&Technical Support...', 'mHelpWeb', tag=1),
                                     item('&Frequently Asked Questions...', 'mHelpWeb', tag=2)]),
    SEP,
    item('&About Quizwright...', 'mWindAbout'),
], 'mHelpSelected')

TEST = popup('&Test', [
    item('&Create Section...', 'mTestCreateSection'),
    item('Sections by &Type', 'mTestAutoCreateSectionByType'),
    item('&Modify Section...', 'mTestModifySection'),
    item('&Delete Section...', 'mTestDeleteSection'),
    item('Mo&ve Section...', 'mTestMoveSection'),
    SEP,
    item('Page Header &1', 'mTestPageHeader1'),
    item('Page Header &2', 'mTestPageHeader2'),
    item('&Section Header', 'mTestSectionHeader'),
    item('Student &Answer Sheet Header', 'mTestStuAnsSheetHeader'),
    SEP,
], 'mTestSelected')

SELECTION = popup('&Selection', [
    item('Select &Odd Questions', 'mSelSelectQuests', tag=0),
    item('Select &Even Questions', 'mSelSelectQuests', tag=1),
    item('Select &All Questions', 'mSelSelectQuests', tag=2),
    item('Select or Unselect &Displayed Question', 'mSelDisplayedQ'),
    item('Auto &Select...', 'mSelAutoSelectQs'),
    SEP,
    item('&Reorder Questions...', 'mSelReorderQs'),
    popup('&Unselect', [
        item('In This Section from This &Chapter', 'mSelUnselectQuestions', tag=0),
        item('From This C&hapter', 'mSelUnselectQuestions', tag=1),
        item('In This &Section', 'mSelUnselectQuestions', tag=2),
        item('&All', 'mSelUnselectQuestions', tag=3),
    ]),
], 'mSelSelected')


def menu(name, comment, popups):
    lines = ['# ' + c for c in comment.strip().split('\n')]
    lines.append('resource %s GkMenu {' % q(name))
    lines.append('    entries = [')
    for p in popups:
        lines += ['        ' + line for line in p]
    lines += ['    ]', '}']
    with open(os.path.join(OUT, name + '.rsc'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


def main():
    menu('MainMenu', 'The menu bar.  An entry\'s text may carry its shortcut after a tab ("Ctrl+X",\n"F1"), from which the accelerator is taken.',
         [FILE, EDIT, CHAPTER, QUESTION, TABLE, WINDOW, HELP])
    menu('TestMenu', 'The test\'s two menus, put into the menu bar while a test is open.  The\nTest menu\'s section entries follow its eleven fixed ones.', [TEST, SELECTION])


if __name__ == '__main__':
    sys.exit(main())
