#!/usr/bin/env python3
# Writes the dialog layouts of the resource file (one .rsc each) from the
# designs below.  Run after changing a design; the .rsc files are the
# sources the build compiles.
#   makeLayouts.py          writes them beside the resource sources
#   makeLayouts.py FOLDER   writes them into FOLDER (the tests compare)
import os
import sys

from layoutKit import (W, box, button, callback, check, combo, dialog, edit, editbox, font, group, label,
                       listbox, note, ok_cancel, radio, radios, write)

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LAYOUTS = []


def add(name, comment, d):
    LAYOUTS.append(name)
    write(OUT, name, comment, d)


def inch_row(name, y, text, x=16, lw=150, ew=70):
    return [label(None, x, y + 3, lw, text), edit(name, x + lw + 4, y, ew, 7), label(None, x + lw + ew + 10, y + 3, 50, 'inches')]


# ---------------------------------------------------------------- bank
W_, H_ = 420, 392
add('createModifyTestBankDlog', 'New or Edit Question Bank: title, author and publisher notes.  The answer\nlocation and publisher rows at the bottom are hidden by the program, which then shortens the dialog.',
    dialog('createModifyTestBankDlog', 'Question Bank Information', W_, H_, [
        label(None, 16, 16, 120, 'Question Bank &Title:'),
        edit('qBankEditLine', 140, 13, 264),
        label(None, 16, 48, 120, '&Author:'),
        edit('authorEditLine', 140, 45, 264),
        label(None, 16, 80, 300, '&Publisher and notes:'),
        editbox('publisherEditBox', 16, 100, 388, 110, 183),
        label('answerLocText', 16, 222, 130, 'Answer location:'),
        combo('answerLocComboBox', 150, 219, 160),
        note('defExpAnsTbox', 16, 250, 388, 36, 'The answer location is the default for printed tests; each printed\nversion can choose its own.'),
        label('NZpubURLtext', 16, 298, 90, 'Publisher URL:'),
        edit('NZpubURL', 110, 295, 200, 23, style='0x0009'),
        label('NZpubURLsuffix', 314, 298, 90, '.com'),
        label('NZpubCodeText', 16, 326, 90, 'Code:'),
        edit('NZpubCode', 110, 323, 120, 15),
    ] + ok_cancel(W_, H_, cancel='cancelButton'), default='okButton', focus='qBankEditLine'))

W_, H_ = 430, 330
add('diffLevelAndKeyWordDlog', 'Edit Key Words or Difficulty Levels: the list of names, the entry line and\nwhether Enter edits the chosen name or adds a new one.',
    dialog('diffLevelAndKeyWordDlog', 'Edit Key Words', W_, H_, [
        listbox('listBox', 16, 16, 220, 244),
        label(None, 252, 18, 90, 'Names used:'),
        label('hmUsedTextBox', 346, 18, 60, '0'),
        label(None, 252, 40, 90, 'Remaining:'),
        label('hmRemainingTextBox', 346, 40, 60, '52'),
        group(None, 252, 70, 170, 76, 'Enter', [
            radio('existingRadioBtn', 8, 22, 160, 'Changes the chosen name', checked=True),
            radio('newRadioBtn', 8, 46, 160, 'Adds a new name'),
        ]),
        label(None, 252, 160, 160, 'Name (1 to 47 characters):'),
        edit('keyWdDiffEditLine', 252, 180, 162),
        button('enterButton', 252, 214, 78, '&Enter'),
        button('deleteButton', 336, 214, 78, '&Delete'),
        note(None, 16, 266, 398, 20, 'Questions keep their names when the names are moved or renamed.'),
    ] + ok_cancel(W_, H_), default='enterButton', focus='keyWdDiffEditLine'))

# ---------------------------------------------------------------- layout options
W_, H_ = 520, 470
add('generalLayoutDlog', 'General Layout: page margins, columns, fonts, question numbers and editing\noptions of the bank.',
    dialog('generalLayoutDlog', 'General Layout', W_, H_, [
        box(12, 10, 240, 168, 'Page margins', [
            label(None, 12, 28, 90, 'Left:'), edit('leftMarginEditLine', 106, 25, 70, 7), label(None, 182, 28, 50, 'inches'),
            label(None, 12, 58, 90, 'Right:'), edit('rightMarginEditLine', 106, 55, 70, 7), label(None, 182, 58, 50, 'inches'),
            label(None, 12, 88, 90, 'Top:'), edit('topMarginEditLine', 106, 85, 70, 7), label(None, 182, 88, 50, 'inches'),
            label(None, 12, 118, 90, 'Bottom:'), edit('bottomMarginEditLine', 106, 115, 70, 7), label(None, 182, 118, 50, 'inches'),
        ]),
        box(264, 10, 244, 168, 'Spacing', [
            check('twoColCkBox', 12, 26, 220, 'Print in two columns'),
            label(None, 12, 58, 100, 'Column gap:'), edit('colGapEditLine', 116, 55, 66, 7), label(None, 188, 58, 50, 'inches'),
            label(None, 12, 88, 100, 'Question gap:'), edit('questGapEditLine', 116, 85, 66, 7), label(None, 188, 88, 50, 'inches'),
            label(None, 12, 118, 100, 'Default tab:'), edit('defaultTabEditLine', 116, 115, 66, 7), label(None, 188, 118, 50, 'inches'),
        ]),
        box(12, 186, 496, 118, 'Fonts', [
            label(None, 12, 28, 110, 'Question text:'),
            label('questFontNameTextBox', 126, 26, 200, 'Times New Roman', h=22, style='0x0001'),
            label('questFontSizeTextBox', 332, 26, 40, '12', h=22, style='0x0001'),
            button('questFontSizeBtn', 384, 24, 100, '&Font...'),
            label(None, 12, 62, 110, 'Question number:'),
            label('prefixFontNameTextBox', 126, 60, 200, 'Times New Roman', h=22, style='0x0001'),
            label('prefixFontSizeTextBox', 332, 60, 40, '12', h=22, style='0x0001'),
            button('prefixFontSizeBtn', 384, 58, 100, 'F&ont...'),
            combo('changeNewAllFontsComboBox', 126, 88, 246, ['All questions', 'New questions only'], 0, hidden=True),
        ]),
        box(12, 312, 240, 98, 'Question numbers', [
            label(None, 12, 28, 120, 'Text before number:'), edit('prefixEditLine', 140, 25, 80),
            label(None, 12, 60, 120, 'Text after number:'), edit('suffixEditLine', 140, 57, 80),
        ]),
        box(264, 312, 244, 98, 'Editing', [
            check('ansRequiredCkBox', 12, 22, 224, 'Answer required'),
            check('showLeftMarginCkBox', 12, 44, 224, 'Show the left margin'),
            check('storeDIBCkBox', 12, 66, 224, 'Store pictures as bitmaps'),
            check('showInvisiblesCkBox', 12, 66, 224, 'Show invisible characters', hidden=True),
        ]),
        label(None, 16, 426, 150, 'After a chapter change go to:'),
        combo('goToQComboBox', 170, 423, 130, ['1st Question', 'Last Question'], 0),
    ] + ok_cancel(W_, H_), default='okButton', focus='leftMarginEditLine'))

W_, H_ = 330, 200
add('trueFalseQuestOptionDlog', 'True or False options: the prefix printed with each question and where it stands.',
    dialog('trueFalseQuestOptionDlog', 'True or False Options', W_, H_, [
        label(None, 16, 19, 110, 'Answer prefix:'),
        edit('prefixEditLine', 130, 16, 90, text='T  F  '),
        group('prefixRadioGrpBtn', 16, 52, 298, 80, 'Print the prefix', radios(12, 22, 270, ['Before the question number', 'After the question number'])),
    ] + ok_cancel(W_, H_), default='okButton', focus='prefixEditLine'))

W_, H_ = 500, 400
add('multiChoiceQuestDlog', 'Multiple Choice options: number of choices, labels, texts around them, margins\nand gaps, with an example of a numbered question and a choice.',
    dialog('multiChoiceQuestDlog', 'Multiple Choice Options', W_, H_, [
        label(None, 16, 19, 200, 'Choices in a new question:'),
        edit('numChoicesEditLine', 220, 16, 50, 2),
        box(12, 50, 236, 144, 'Labels', [
            label(None, 12, 26, 120, 'Before the number:'), edit('qNumPrefixEditLine', 136, 23, 86),
            label(None, 12, 56, 120, 'Before each choice:'), edit('choicesPrefixEditLine', 136, 53, 86),
            label(None, 12, 86, 120, 'After each choice:'), edit('choicesSuffixEditLine', 136, 83, 86),
        ]),
        group('choicesPrefixRadioGrpBtn', 260, 50, 228, 80, 'Label the choices with', radios(12, 22, 200, ['Letters: A, B, C ...', 'Numbers: 1, 2, 3 ...'])),
        box(260, 136, 228, 58, 'Example', [
            label('qNumExampleTextBox', 12, 24, 60, '1.', style='0x0001', h=22),
            label('choiceExampleTextBox', 80, 24, 80, 'A.', style='0x0001', h=22),
        ]),
        button('exampleButton', 388, 212, 100, 'E&xample'),
        box(12, 202, 360, 140, 'Margins and gaps', [
            label(None, 12, 26, 170, 'Left margin of the choices:'), edit('leftChoiceMarginEditLine', 190, 23, 66, 7), label(None, 262, 26, 50, 'inches'),
            label(None, 12, 54, 170, 'Right margin of the choices:'), edit('rightChoiceMarginEditLine', 190, 51, 66, 7), label(None, 262, 54, 50, 'inches'),
            label(None, 12, 82, 170, 'Gap to the first choice:'), edit('qGapTo1stChoiceEditLine', 190, 79, 66, 7), label(None, 262, 82, 50, 'inches'),
            label(None, 12, 110, 170, 'Gap between choices:'), edit('choicesGapEditLine', 190, 107, 66, 7), label(None, 262, 110, 50, 'inches'),
        ]),
    ] + ok_cancel(W_, H_), default='okButton', focus='numChoicesEditLine'))

W_, H_ = 340, 130
add('MAandIDquestOptionsDlog', 'Matching and Identification options: the text before the question number.',
    dialog('MAandIDquestOptionsDlog', 'Matching and Identification Options', W_, H_, [
        label(None, 16, 22, 190, 'Text before the question number:'),
        edit('qNumPrefixEditLine', 210, 19, 100),
    ] + ok_cancel(W_, H_), default='okButton', focus='qNumPrefixEditLine'))

W_, H_ = 520, 376
add('matchingQuestOptDlog', 'Matching Question options: items per column, labels, gaps, label kind and\nthe arrangement of the two columns, with an example.',
    dialog('matchingQuestOptDlog', 'Matching Question Options', W_, H_, [
        label(None, 16, 19, 200, 'Choices in each column:'),
        edit('choicesPerColEditLine', 220, 16, 50, 2),
        box(12, 50, 250, 144, 'Labels', [
            label(None, 12, 26, 130, 'Before column one:'), edit('colOnePrefixEditLine', 150, 23, 86),
            label(None, 12, 56, 130, 'Before each match:'), edit('choicePrefixEditLine', 150, 53, 86),
            label(None, 12, 86, 130, 'After each match:'), edit('choiceSuffixEditLine', 150, 83, 86),
        ]),
        group('alphaNumRadioBtnGrp', 274, 50, 234, 80, 'Label the matches with', radios(12, 22, 210, ['Letters: A, B, C ...', 'Numbers: 1, 2, 3 ...'])),
        box(274, 136, 234, 58, 'Example', [
            label('MAex1', 12, 24, 60, '1.', style='0x0001', h=22),
            label('MAex2', 80, 24, 140, '___  A.', style='0x0001', h=22),
        ]),
        box(12, 202, 250, 92, 'Gaps', [
            label(None, 12, 26, 120, 'Question to match:'), edit('questTo1stMatchGapEditLine', 136, 23, 60, 7), label(None, 200, 26, 44, 'inches'),
            label(None, 12, 56, 120, 'Between matches:'), edit('matchToMatchGapEditLine', 136, 53, 60, 7), label(None, 200, 56, 44, 'inches'),
        ]),
        group('tabVertHorzRadioBtnGrp', 274, 202, 234, 92, 'Arrange the matches', radios(12, 22, 210, ['Down the page', 'Across the page', 'In a table'])),
        button('exampleButton', 16, 336, 100, 'E&xample'),
    ] + ok_cancel(W_, H_), default='okButton', focus='choicesPerColEditLine'))

W_, H_ = 420, 300
rows = []
for r in range(1, 6):
    y = 56 + (r - 1) * 32
    rows += [label(None, 16, y + 3, 70, 'Layout %d' % r),
             edit('left%dEditLine' % r, 96, y, 80, 7), edit('firstCol%dEditLine' % r, 196, y, 80, 7),
             edit('right%dEditLine' % r, 296, y, 80, 7)]
add('customMatchingDlog', 'Custom matching layouts: for each of the five layouts the left margin, the\nwidth of the first column and the right margin, in inches.',
    dialog('customMatchingDlog', 'Custom Matching Layouts', W_, H_, [
        label('leftStatText', 96, 16, 90, 'Left margin', h=36),
        label('firstColStatText', 196, 16, 90, 'First column width', h=36),
        label('rightStatText', 296, 16, 90, 'Right margin', h=36),
    ] + rows + ok_cancel(W_, H_), default='okButton', focus='left1EditLine'))

# ---------------------------------------------------------------- navigation and chapters
W_, H_ = 300, 176
add('goToQnumDlog', 'Go To Question: the first, the last or a numbered question of the chapter.',
    dialog('goToQnumDlog', 'Go To Question', W_, H_, [
        group(None, 16, 10, 150, 106, 'Show', [
            radio('firstQradioBtn', 12, 22, 130, 'First question'),
            radio('lastQradioBtn', 12, 48, 130, 'Last question'),
            radio('qNumRadioBtn', 12, 74, 130, 'Question number:', checked=True),
        ]),
        edit('qNumEditLine', 176, 82, 60, 3),
        label(None, 176, 26, 110, 'Questions are\nnumbered 1 to 400.', h=40),
    ] + ok_cancel(W_, H_), default='okButton', focus='qNumEditLine'))

add('goToFigDlog', 'Go To Figure: the first, the last or a figure given by its letter.',
    dialog('goToFigDlog', 'Go To Figure', W_, H_, [
        group(None, 16, 10, 150, 106, 'Show', [
            radio('firstFigRadioBtn', 12, 22, 130, 'First figure'),
            radio('lastFigRadioBtn', 12, 48, 130, 'Last figure'),
            radio('figRadioBtn', 12, 74, 130, 'Figure letter:', checked=True),
        ]),
        edit('figLetterEditLine', 176, 82, 40, 1),
        label(None, 176, 26, 110, 'Figures are lettered\na to z, then A to Z.', h=40),
    ] + ok_cancel(W_, H_), default='okButton', focus='figLetterEditLine'))

W_, H_ = 420, 190
add('createModifyChapterDlog', 'New or Modify Chapter: number, optional suffix and title.',
    dialog('createModifyChapterDlog', 'New Chapter', W_, H_, [
        label(None, 16, 19, 70, '&Number:'), edit('chapNumberEditLine', 90, 16, 56, 3),
        label(None, 160, 19, 60, '&Suffix:'), edit('chapSuffixEditLine', 222, 16, 60, 5),
        label(None, 290, 19, 120, '(optional, e.g. "a")'),
        label(None, 16, 56, 70, '&Title:'), edit('chapTitleEditLine', 90, 53, 314, 79),
        note(None, 90, 84, 314, 36, 'Chapters are numbered 1 to 999; a suffix tells apart\nchapters that share a number (12.a, 12.b).'),
    ] + ok_cancel(W_, H_), default='okButton', focus='chapNumberEditLine'))

W_, H_ = 420, 234
add('renumberQuestsDlog', 'Renumber Questions: from a first question to the end of the chapter, with new\nconsecutive numbers from a chosen start.',
    dialog('renumberQuestsDlog', 'Renumber Questions', W_, H_, [
        label(None, 16, 19, 220, 'Renumber from question number:'), edit('firstQnumEditLine', 250, 16, 60, 3),
        label(None, 16, 53, 220, 'New numbers begin with:'), edit('beginningQnumEditLine', 250, 50, 60, 3),
        note('notes', 16, 86, 388, 86, 'Every question from the first number to the end of the chapter gets the next '
             'free consecutive number, starting with the new number. Open tests follow the new numbers.'),
        button('renumberButton', 216, 196, 96, '&Renumber', default=True),
        button('ButtonCancel', 320, 196, 84, 'Cancel', click=callback('GkDialog', 'cancelPressed')),
    ], default='renumberButton', focus='firstQnumEditLine'))

# ---------------------------------------------------------------- import
W_, H_ = 600, 400
add('importChapsDlog', 'Import Chapters: the chapters of another bank on the left, the plan of the\nopen bank on the right.',
    dialog('importChapsDlog', 'Import Chapters', W_, H_, [
        label(None, 16, 12, 60, 'From:'), label('sourceQbankTextBox', 70, 12, 200, '', style='0x0001'),
        listbox('sourceListBox', 16, 36, 250, 256),
        button('importButton', 278, 80, 100, '&Import  >>'),
        button('importAsButton', 278, 114, 100, 'Import &As...'),
        button('removeButton', 278, 170, 100, '<<  &Remove'),
        label(None, 390, 12, 40, 'To:'), label('destQbankTextBox', 430, 12, 154, '', style='0x0001'),
        listbox('destListBox', 390, 36, 194, 256),
        check('importKeyWdDiffCkBox', 16, 302, 360, 'Merge the key words and difficulty levels', checked=True),
        label(None, 390, 304, 150, 'Chapters/questions:'), label('hmToImportTextBox', 540, 304, 44, '0/0'),
        note(None, 16, 328, 450, 20, 'Double-click a chapter to import it or to take it off the plan.'),
        button('continueButton', 396, 360, 96, '&Continue', default=True),
        button('ButtonCancel', 500, 360, 84, 'Cancel', click=callback('GkDialog', 'cancelPressed')),
    ], default='continueButton', focus='sourceListBox'))

W_, H_ = 380, 180
add('dupeChapInImportDlog', 'Duplicate Chapter: the number and suffix an imported chapter takes instead.',
    dialog('dupeChapInImportDlog', 'Duplicate Chapter', W_, H_, [
        label(None, 16, 14, 100, 'Question bank:'), label('qBankTitleTextBox', 120, 14, 244, ''),
        label('importChapAsTextBox', 16, 46, 348, 'Import chapter as chapter:'),
        label(None, 16, 79, 60, 'Number:'), edit('asChapEditLine', 80, 76, 56, 3),
        label(None, 150, 79, 50, 'Suffix:'), edit('asChapSuffixEditLine', 204, 76, 60, 5),
    ] + ok_cancel(W_, H_), default='okButton', focus='asChapEditLine'))

W_, H_ = 420, 230
add('dupeQnumOptionsDlog', 'Duplicate question number during a text import: move the question to an\nunused number, replace the existing one, or move it to a number typed here.',
    dialog('dupeQnumOptionsDlog', 'Duplicate Question Number', W_, H_, [
        note('warningTextBox', 16, 12, 388, 36, 'Question %d already exists in chapter %d.'),
        group(None, 16, 52, 388, 104, 'Import it', [
            radio('moveToUnusedRadioBtn', 12, 22, 360, 'As the next unused question number', checked=True),
            radio('replaceDupesRadioBtn', 12, 48, 360, 'In place of the existing question (replace it)'),
            radio('moveQnumRadioBtn', 12, 74, 200, 'As question number:'),
        ]),
        edit('moveQnumEditLine', 232, 124, 60, 3, hidden=True),
    ] + ok_cancel(W_, H_), default='okButton'))

# ---------------------------------------------------------------- printing and export
W_, H_ = 640, 470
add('printTestDlog', 'Print/Preview a Test: the 15 versions on the left, the options of the version\nshown and of the whole test on the right.',
    dialog('printTestDlog', 'Print Test', W_, H_, [
        label(None, 16, 12, 120, 'Versions:'),
        listbox('listBox', 16, 32, 180, 300),
        label(None, 16, 342, 120, 'Versions selected:'), label('hmSelectedTextBox', 140, 342, 40, '0'),
        check('selectForPrintCkBox', 16, 366, 180, 'Print this version'),
        group(None, 210, 10, 414, 132, 'Question order', [
            radio('randomRadioBtn', 12, 22, 150, 'Random'),
            radio('chapQuestRadioBtn', 12, 48, 150, 'Chapter and number'),
            radio('selectedOrderRadioBtn', 12, 74, 150, 'As selected'),
            label('randomStatText', 170, 24, 230, 'A new order unless kept below.'),
            label('chapQnumStatText', 170, 50, 230, 'By chapter, then question number.'),
            label('selOrderStatText', 170, 76, 230, 'In the order of the sections.'),
            check('useSameRandomSeqCkBox', 12, 100, 260, 'Use the same random order again'),
            label('startQnumStatText', 280, 102, 74, 'Start with:'),
            edit('versionStartQnumEditLine', 356, 98, 46, 3),
        ]),
        box(210, 150, 200, 124, 'Numbering', [
            label(None, 12, 26, 112, 'First question no.:'), edit('beginQnumEditLine', 130, 23, 54, 3),
            label(None, 12, 56, 112, 'First page no.:'), edit('beginPageNumEditLine', 130, 53, 54, 3),
            combo('pageNumComboBox', 12, 84, 172),
        ]),
        box(420, 150, 204, 124, 'Answers', [
            label(None, 12, 24, 180, 'Answer location:'),
            combo('answerLocComboBox', 12, 44, 180),
            check('printChapQnumCkBox', 12, 76, 186, 'Chapter/question tags'),
            check('printMCscrambledCkBox', 12, 98, 186, 'Scramble choices'),
        ]),
        box(210, 282, 414, 126, 'Also print', [
            check('printAnsKeyCkBox', 12, 22, 190, 'Answer key'),
            check('printExplCkBox', 30, 44, 172, 'with explanations'),
            check('printPageSectCkBox', 30, 66, 178, 'with page and section headers'),
            check('printExNoOnTestCkBox', 30, 88, 172, 'Exercise numbers on the test', hidden=True),
            check('printStuAnsSheetCkBox', 210, 22, 194, 'Student answer sheet'),
            check('printPageSectOnSheetCB', 228, 44, 176, 'with headers and breaks'),
            check('printStatsCkBox', 210, 66, 194, 'Item statistics'),
            check('printAutoSectionsCkBox', 210, 88, 194, 'Sections by question type'),
        ]),
        button('previewButton', 336, 426, 90, 'Pre&view'),
        button('printButton', 434, 426, 90, '&Print', default=True),
        button('ButtonCancel', 532, 426, 90, 'Cancel', click=callback('GkDialog', 'cancelPressed')),
    ], default='printButton', focus='listBox'))

W_, H_ = 600, 430
add('printQbankDlog', 'Print/Preview a Question Bank: which chapters, what to print with the questions,\nheader and footer with their macros.  Print and Preview wear pictures.',
    dialog('printQbankDlog', 'Print Question Bank', W_, H_, [
        group(None, 12, 10, 280, 112, 'Chapters', [
            radio('allChapsRadioBtn', 12, 22, 120, 'All chapters', checked=True, tag=None),
            radio('chapRangeRadioBtn', 12, 48, 120, 'From chapter:'),
            combo('fromChapComboBox', 140, 46, 124),
            label(None, 30, 80, 100, 'to chapter:', align=2),
            combo('toChapComboBox', 140, 76, 124),
        ]),
        box(304, 10, 284, 112, 'Print with the questions', [
            check('printStatsCkBox', 12, 22, 260, 'Item statistics'),
            check('printDiffKeyWdsCkBox', 12, 44, 260, 'Difficulty and key words'),
            check('printFigLinkInfoCkBox', 12, 66, 260, 'Figure links'),
        ]),
        box(12, 130, 576, 92, 'Layout', [
            combo('answerLocComboBox', 12, 24, 270),
            combo('figuresComboBox', 294, 24, 270),
            label(None, 12, 60, 120, 'First page number:'), edit('startPgNumEditLine', 136, 57, 56, 4),
            edit('leftMarginEditLine', 294, 57, 60, 7, hidden=True),
        ]),
        box(12, 230, 576, 140, 'Header and footer', [
            label(None, 12, 28, 60, 'Header:'), edit('headerEditLine', 76, 25, 330, 255, tag=None),
            check('headerOn1StPgOnlyCkBox', 416, 27, 150, 'First page only'),
            label(None, 12, 62, 60, 'Footer:'), edit('footerEditLine', 76, 59, 330, 255),
            check('footerOn1StPgOnlyCkBox', 416, 61, 150, 'First page only'),
            label(None, 12, 98, 60, 'Insert:'), combo('headerFooterOptsComboBox', 76, 95, 200),
            note('headerFooterNotes', 290, 92, 276, 40, 'Choose an entry to put its code at the\ncursor in the header or the footer.'),
        ]),
        W('GkBitMapButton', 'previewButton', 352, 382, 40, 40, faceRows=3, faces=3, faceName='previewBtnFaceBM'),
        W('GkBitMapButton', 'printButton', 400, 382, 40, 40, faceRows=3, faces=3, faceName='printBtnFaceBM', default=True),
        button('ButtonCancel', 504, 390, 84, 'Cancel', click=callback('GkDialog', 'cancelPressed')),
        label(None, 300, 404, 48, 'Preview', align=2, h=18),
        label(None, 444, 404, 40, 'Print', h=18),
    ], default='printButton', focus='headerEditLine'))

W_, H_ = 520, 260
add('testToDiskDlog', 'Test to Disk: order of the questions, answer key and file format.',
    dialog('testToDiskDlog', 'Test to Disk', W_, H_, [
        group('writeSeqRadioBtnGrp', 12, 10, 244, 110, 'Question order', radios(12, 22, 220, ['Random', 'By chapter and question number', 'As selected'], checked=2)),
        group('ansKeyRadioBtnGrp', 12, 128, 244, 80, 'Answer key', radios(12, 22, 220, ['With answer key', 'Without answer key'])),
        group('formatRadioBtnGrp', 268, 10, 240, 136, 'Format', radios(12, 22, 216, ['Plain text', 'Text with tabs', 'Tagged text for importing', 'Rich Text Format (RTF)'])),
        note(None, 268, 154, 240, 54, 'Tagged text can be read back into a\nquestion bank with File > Import Text.'),
        button('saveButton', 324, 222, 90, '&Save...', default=True),
        button('ButtonCancel', 422, 222, 86, 'Cancel', click=callback('GkDialog', 'cancelPressed')),
    ], default='saveButton'))

W_, H_ = 560, 470
add('WebCTDlog', 'Test to WebCT: the folder, how questions are titled and categorised, and\nwhat goes with them.',
    dialog('WebCTDlog', 'Test to WebCT', W_, H_, [
        label(None, 16, 15, 130, 'WebCT folder name:'), edit('folderNameEL', 150, 12, 250, 49, text='quizwright'),
        group(None, 12, 46, 536, 150, 'Question title', [
            radio('qNameRB', 12, 24, 110, 'This title:', checked=True), edit('qNameEL', 130, 22, 250, 49),
            radio('qbNameRB', 12, 50, 300, 'The question bank\'s title'),
            radio('authorNameRB', 12, 76, 300, 'The question bank\'s author'),
            check('addChapQuestCB', 12, 102, 300, 'Add chapter and question numbers', checked=True),
            check('useQWkeywordQCB', 12, 124, 300, 'Use the key word as the title'),
        ]),
        group(None, 12, 204, 536, 200, 'Category', [
            radio('chapNumRB', 12, 24, 300, 'Chapter number', checked=True),
            radio('authorPlusChapNumRB', 12, 48, 300, 'Author and chapter number'),
            radio('chapTitlePlusChapNumRB', 12, 72, 300, 'Chapter title and number'),
            radio('chapTitleOrChapNumRB', 12, 96, 300, 'Chapter title, or number when untitled'),
            radio('bookNameAuthorCNumRB', 12, 120, 300, 'Bank title, author and chapter number'),
            radio('categoryRB', 12, 144, 110, 'This category:'), edit('categoryEL', 130, 142, 250, 49),
            check('useQWkeywordCB', 12, 172, 300, 'Use the key word as the category'),
        ]),
        check('useQWexplanationCB', 16, 414, 260, 'Export explanations as feedback', checked=True),
        check('useFilePerChapCB', 16, 438, 260, 'One file for each chapter'),
    ] + ok_cancel(W_, H_), default='okButton', focus='folderNameEL'))

# ---------------------------------------------------------------- sections and order
W_, H_ = 380, 190
add('createModifySectionDlog', 'Create or Modify Section: its title and how it prints.',
    dialog('createModifySectionDlog', 'Create Section', W_, H_, [
        label(None, 16, 19, 90, 'Section title:'), edit('sectionTitleEditLine', 110, 16, 254),
        check('sectOnNewPgCkBox', 16, 56, 340, 'Start the section on a new page'),
        check('printSectInOrderCkBox', 16, 82, 340, 'Print its questions in the selected order'),
    ] + ok_cancel(W_, H_), default='okButton', focus='sectionTitleEditLine'))

W_, H_ = 360, 150
add('deleteSectionDlog', 'Delete Section: the section to delete, with the selection of its questions.',
    dialog('deleteSectionDlog', 'Delete Section', W_, H_, [
        label(None, 16, 19, 110, 'Section to delete:'), combo('comboBox', 130, 16, 214),
        note(None, 16, 52, 328, 36, 'Its questions are taken out of the test.'),
    ] + ok_cancel(W_, H_, ok_text='Delete'), default='okButton', focus='comboBox'))


def move_dialog(name, title, comment, extra, list_y, held_name):
    w, h = 560, 420
    add(name, comment, dialog(name, title, w, h, extra + [
        listbox('listBox', 16, list_y, 300, 400 - list_y - 56),
        label(None, 330, list_y, 214, 'Being moved:'),
        label(held_name, 330, list_y + 20, 214, '', style='0x0001', h=22),
        group('beforeAfterRadioBtnGrp', 330, list_y + 54, 214, 78, 'Put it', radios(12, 22, 190, ['Before the chosen line', 'After the chosen line'], names=['beforeRadioBtn', 'afterRadioBtn'])),
        button('moveButton', 330, list_y + 142, 104, '&Move'),
        button('restoreToListButton', 440, list_y + 142, 104, 'Put &Back'),
        button('revertButton', 330, list_y + 176, 104, '&Revert'),
        note('notes', 16, h - 76, 528, 34, 'Double-click a line to pick it up, choose where it goes, then Move\n(or double-click the line it goes next to).'),
    ] + ok_cancel(w, h), default='okButton', focus='listBox'))


move_dialog('moveSectionDlog', 'Move Section', 'Move Section: pick a section up and put it before or after another.', [], 16, 'sectionToMoveTextBox')
move_dialog('changeSelOrderDlog', 'Reorder Questions', 'Reorder Questions: within one section, pick a question up and put it before\nor after another.', [
    label(None, 16, 15, 60, 'Section:'), combo('sectionComboBox', 80, 12, 236),
    note('questsInTestTextBox', 330, 10, 214, 36, ''),
], 50, 'questToMoveTextBox')

# ---------------------------------------------------------------- automatic selection
W_, H_ = 760, 420
add('chapsForAutoSelDlog', 'Auto Select, first step: the chapters to select from, with what each has\navailable by question type.',
    dialog('chapsForAutoSelDlog', 'Auto Select: Choose Chapters', W_, H_, [
        label('listBoxHdr1TextBox', 16, 10, 728, 'Chapter   Questions', h=16, font=font('Courier New', 9)),
        label('listBoxHdr2TextBox', 16, 26, 728, 'Number   In Chap/Avail', font=font('Courier New', 9)),
        listbox('listBox', 16, 46, 728, 250, multi=True, font=font('Courier New', 9)),
        label(None, 16, 306, 130, 'Chapters chosen:'), label('hmChapsSelTextBox', 150, 306, 50, '0'),
        button('selectAllButton', 540, 302, 100, 'Select &All'),
        button('clearSelectedButton', 644, 302, 100, '&Clear'),
        check('UseHardLinkedCB', 16, 334, 400, 'Use questions tied to a figure as candidates', checked=True),
        note('WarnHardLinkedTB', 36, 356, 500, 36, ''),
        button('okButton', 560, 382, 90, '&Next  >', default=True),
        button('ButtonCancel', 656, 382, 88, 'Cancel', click=callback('GkDialog', 'cancelPressed')),
    ], default='okButton', focus='listBox'))

types = [('ES', 'Essay'), ('SA', 'Short Answer'), ('FB', 'Fill in Blank'), ('MA', 'Matching'),
         ('ID', 'Identification'), ('TF', 'True or False'), ('MC', 'Multiple Choice'), ('MQ', 'Matching Question')]
type_rows = []
for i, (code, name) in enumerate(types):
    y = 24 + i * 22
    type_rows += [check(code.lower() + 'CkBox', 12, y, 150, name, checked=True),
                  label('hm%sTextBox' % code, 170, y + 1, 40, '0', align=2)]
type_rows += [label(None, 12, 24 + 8 * 22 + 4, 150, 'All types:'), label('hmAnyTypeTextBox', 170, 24 + 8 * 22 + 4, 40, '0', align=2)]
W_, H_ = 640, 440
add('autoSelectDlog', 'Auto Select, second step: how many questions, of which types, key words and\ndifficulty.',
    dialog('autoSelectDlog', 'Auto Select', W_, H_, [
        note('selectStatusTextBox', 16, 10, 608, 20, ''),
        label(None, 16, 41, 200, 'Number of questions to select:'), edit('hmQuestsEditLine', 220, 38, 60, 5, text='0'),
        box(12, 72, 226, 240, 'Question types (available)', type_rows),
        box(250, 72, 378, 240, 'Key words', [
            listbox('listBox', 12, 22, 354, 172, multi=True),
            label(None, 12, 206, 70, 'Chosen:'), label('hmKeyWdsSelTextBox', 84, 206, 40, '0'),
            button('clearAllButton', 266, 200, 100, '&Clear All'),
        ]),
        group('diffLevelRadioBtnGrp', 12, 320, 400, 72, 'Difficulty', [
            radio('anyDiffRadioBtn', 12, 22, 80, 'Any', checked=True), radio('atLeastRadioBtn', 100, 22, 80, 'At least'),
            radio('exactlyRadioBtn', 12, 44, 80, 'Exactly'), radio('atMostRadioBtn', 100, 44, 80, 'At most'),
            combo('diffLevelComboBox', 196, 32, 190),
        ]),
        button('calculateButton', 440, 328, 90, 'C&alculate'),
        button('selChapsButton', 16, 402, 120, '<  &Chapters'),
        button('okButton', 440, 402, 90, '&Select', default=True),
        button('cancelButton', 538, 402, 90, 'Cancel'),
    ], default='okButton', focus='hmQuestsEditLine'))

# ---------------------------------------------------------------- frame dialogs
W_, H_ = 380, 210
add('editDisplayOptionsDlog', 'Display Options: the bars of the main window and the colour that marks the\ncurrent chapter and section.',
    dialog('editDisplayOptionsDlog', 'Display Options', W_, H_, [
        check('showToolBarCkBox', 16, 16, 300, 'Show the tool bar'),
        check('showStatusBarCkBox', 16, 42, 300, 'Show the status bar'),
        label(None, 16, 84, 200, 'Current chapter and section:'),
        button('chapHiliteButton', 16, 106, 130, '&Highlight Color...'),
    ] + ok_cancel(W_, H_, cancel='cancelButton'), default='okButton'))

W_, H_ = 470, 290
add('paragraphFormatDlog', 'Paragraph: indents, space before and after, line spacing.',
    dialog('paragraphFormatDlog', 'Paragraph', W_, H_, [
        box(12, 10, 220, 130, 'Indents (inches)', [
            label(None, 12, 28, 90, 'Left:'), edit('parLeftEL', 110, 25, 80, 7),
            label(None, 12, 60, 90, 'First line:'), edit('parFirstEL', 110, 57, 80, 7),
            label(None, 12, 92, 90, 'Right:'), edit('parRightEL', 110, 89, 80, 7),
        ]),
        box(244, 10, 214, 130, 'Spacing (points)', [
            label(None, 12, 28, 90, 'Before:'), edit('parBeforeEL', 110, 25, 60, 2),
            label(None, 12, 60, 90, 'After:'), edit('parAfterEL', 110, 57, 60, 2),
        ]),
        group('lineSpacingEG', 12, 148, 446, 88, 'Line spacing', [
            radio('singleSpacingRadioBtn', 12, 24, 120, 'Single', checked=True),
            radio('oneAndHalfSpacingRadioBtn', 140, 24, 140, 'One and a half'),
            radio('doubleSpacingRadioBtn', 12, 52, 120, 'Double'),
            radio('exactSpacingRadioBtn', 140, 52, 140, 'Exactly (points):'),
            edit('lineSpacingEL', 290, 50, 60, 2),
        ]),
    ] + ok_cancel(W_, H_), default='okButton', focus='parLeftEL'))

W_, H_ = 320, 150
add('scaleGraphicDlog', 'Scale Picture: width and height in percent of the picture\'s own size.',
    dialog('scaleGraphicDlog', 'Scale Picture', W_, H_, [
        label(None, 16, 19, 80, 'Width:'), edit('WeditLine', 100, 16, 70, 5), label(None, 176, 19, 20, '%'),
        label(None, 16, 53, 80, 'Height:'), edit('HeditLine', 100, 50, 70, 5), label(None, 176, 53, 20, '%'),
    ] + ok_cancel(W_, H_), default='okButton', focus='WeditLine'))

W_, H_ = 560, 236
add('InsertTableDlog', 'Insert Table: rows and columns, indents, lines and their colour.',
    dialog('InsertTableDlog', 'Insert Table', W_, H_, [
        box(12, 10, 250, 168, 'Size and indents', [
            label(None, 12, 28, 110, 'Rows (1-64):'), edit('tableRowsEL', 130, 25, 56, 2, text='3'),
            label(None, 12, 60, 110, 'Columns (1-30):'), edit('tableColsEL', 130, 57, 56, 2, text='3'),
            label(None, 12, 92, 110, 'Left indent:'), edit('tableLeftEL', 130, 89, 70, 7, text='0.0'),
            label(None, 12, 124, 110, 'Right indent:'), edit('tableRightEL', 130, 121, 70, 7, text='0.0'),
        ]),
        group('tableBordersEG', 274, 10, 274, 104, 'Lines', radios(12, 22, 250, ['No lines', 'Single lines', 'Dotted lines'], checked=1)),
        label(None, 278, 126, 100, 'Line width (1-7):'), edit('tableBorderWidthEL', 384, 123, 40, 1, text='1'),
        button('tableColorPB', 278, 154, 100, 'Line &Color...'),
    ] + ok_cancel(W_, H_), default='okButton', focus='tableRowsEL'))

W_, H_ = 300, 150
add('tableIndentsDlog', 'Table Indents: left and right indent of the table, in inches.',
    dialog('tableIndentsDlog', 'Table Indents', W_, H_, [
        label(None, 16, 19, 90, 'Left indent:'), edit('tableLeftEL', 110, 16, 70, 7), label(None, 186, 19, 60, 'inches'),
        label(None, 16, 53, 90, 'Right indent:'), edit('tableRightEL', 110, 50, 70, 7), label(None, 186, 53, 60, 'inches'),
    ] + ok_cancel(W_, H_), default='okButton', focus='tableLeftEL'))

W_, H_ = 520, 250
add('tableColFormatDlog', 'Column Format: width of the column, its lines, their style, width and colour.',
    dialog('tableColFormatDlog', 'Column Format', W_, H_, [
        label(None, 16, 19, 90, 'Column width:'), edit('tableColWidthEL', 110, 16, 70, 7),
        label('inchesTB', 186, 19, 120, 'inches (auto)'),
        group(None, 12, 50, 180, 110, 'Line style', [
            radio('SingleRB', 12, 22, 150, 'Single', checked=True),
            radio('DottedRB', 12, 48, 150, 'Dotted'),
            radio('DoubleRB', 12, 74, 150, 'Double'),
        ]),
        box(204, 50, 304, 110, 'Lines on the sides', [
            check('topBorder', 12, 24, 130, 'Top'), check('botomBorder', 150, 24, 130, 'Bottom'),
            check('leftBorder', 12, 54, 130, 'Left'), check('rightBorder', 150, 54, 130, 'Right'),
        ]),
        label(None, 16, 175, 110, 'Line width (1-7):'), edit('tableBorderWidthEL', 130, 172, 40, 1),
        button('tableColorPB', 204, 170, 110, 'Line &Color...'),
    ] + ok_cancel(W_, H_), default='okButton', focus='tableColWidthEL'))

# ---------------------------------------------------------------- Quick Start
W_, H_ = 480, 330
add('AssistantDlog1', 'Quick Start welcome page: create a test or a bank step by step, or go on as\nan experienced user.  The program draws the logo at (335, 8).',
    dialog('AssistantDlog1', 'Quizwright Quick Start', W_, H_, [
        label('WelcomeToQW', 16, 24, 300, 'Welcome to Quizwright!', h=30, font=font('Times New Roman', 16, True)),
        button('QuickTestPB', 16, 96, 130, 'Create a &Test', default=True),
        note('QuickTestTB', 156, 92, 308, 48, ''),
        button('QuickBankPB', 16, 156, 130, 'Create a &Bank'),
        note('QuickBankTB', 156, 152, 308, 48, ''),
        button('ManualPB', 16, 216, 130, '&Experienced User'),
        note('ManualTB', 156, 218, 308, 36, ''),
        check('NoWimpCB', 16, 272, 20, ''),
        note('NoWimpTB', 40, 270, 424, 48, ''),
    ], default='QuickTestPB', focus='QuickTestPB'))


def steps_window(name, title, comment, own, status=(264, 98), chapters=(212, None)):
    w, h = 640, 372
    common = [
        note('LeftInstructionsTB', 12, 10, 300, 36, ''),
        note('StepNTB', 12, 54, 300, 22, '', font=font('MS Sans Serif', 9, True)),
    ]
    for k in range(5):
        common.append(note('Step%dTB' % (k + 1), 40, 88 + 35 * k, 272, 24, '%d.' % (k + 1)))
    common += [
        note('LeftStatusTB', 12, status[0], 300, status[1], '', style='0x0001'),
        note('RightInstructionsTB', 330, 70, 298, 96, ''),
        button('GenericPB', 330, 176, 180, 'Step'),
        button('GenericHelpPB', 518, 176, 26, '?'),
        combo('GenericChapCB', 330, chapters[0], 298, hidden=chapters[1]),
        button('BackBtn', 365, 334, 76, '<  &Back'),
        button('NextBtn', 446, 334, 76, '&Next  >', default=True),
        button('cancelButton', 550, 334, 78, 'Cancel'),
    ]
    add(name, comment, dialog(name, title, w, h, common + own, default='NextBtn'))


steps_window('AssistantDlogNT', 'Quick Start: Create a Test', 'Quick Start, creating a test in five steps: the steps on the left, the\ncurrent step\'s instructions and buttons on the right.', [
    note('SQ3aTB', 330, 114, 298, 20, '', hidden=True),
    button('SQ3OddPB', 342, 164, 60, '&Odd', hidden=True), button('SQ3EvenPB', 406, 164, 60, '&Even', hidden=True),
    button('SQ3AllPB', 470, 164, 60, '&All', hidden=True), button('SQ3ClearPB', 534, 164, 60, 'C&lear', hidden=True),
    button('SQ3aHelpPB', 600, 164, 26, '?', hidden=True),
    note('SQ3bTB', 330, 202, 298, 36, '', hidden=True),
    note('SQ3cTB', 330, 278, 298, 18, '', hidden=True),
    button('SQ3ManualPB', 342, 298, 120, '&Manual Select...', hidden=True),
    button('SQ3cHelpPB', 470, 298, 26, '?', hidden=True),
    note('SQ3aSC', 330, 196, 298, 2, '', style='0x0001', hidden=True),
    note('SQ3bSC', 330, 272, 298, 2, '', style='0x0001', hidden=True),
    note('SQ3cSC', 330, 108, 298, 2, '', style='0x0001', hidden=True),
    note('SQ3dSC', 330, 328, 298, 2, '', style='0x0001', hidden=True),
], chapters=(136, True))

qtypes = ['Essay', 'Short Answer', 'Fill in Blank', 'Matching', 'Identification', 'True or False',
          'Multiple Choice', 'Matching Question']
steps_window('AssistantDlogNQ', 'Quick Start: Create a Question Bank', 'Quick Start, creating a question bank in five steps.', [
    label('QbankNameTB', 330, 180, 298, 'Question bank title:'),
    edit('QbankNameEL', 330, 200, 298, 79),
    note('QbankNoteTB', 330, 226, 298, 18, ''),
    label('AuthorNameTB', 330, 250, 298, 'Author:'),
    edit('AuthorNameEL', 330, 270, 262, 79),
    button('AuthorHelpPB', 600, 268, 26, '?'),
    note('AuthorNoteTB', 330, 296, 298, 30, ''),
    listbox('ChaptersLB', 330, 212, 298, 112),
    group('QtypeEG', 330, 240, 298, 88, 'First question type', [
        radio(None, 8 + (i % 2) * 146, 18 + (i // 2) * 17, 140, t, h=17, checked=(i == 2)) for i, t in enumerate(qtypes)
    ], current=2),
], status=(258, 106))


def main():
    with open(os.path.join(OUT, 'layouts.generated'), 'w') as f:
        f.write(''.join(n + '\n' for n in LAYOUTS))


if __name__ == '__main__':
    sys.exit(main())
