// The places of the Question menu's entries and of its submenus' entries
// (resources/layouts/MainMenu.rsc), by which the editors, their item views
// and the menu enabling bind, enable and check them.
#pragma once

#include <cstddef>
#include <cstdint>

enum QWquestionMenuPlace : size_t {
    kQuestEssay = 0,  // places 0-6: the question types 0-6
    kQuestMultipleChoice = 6,
    kQuestChoiceColumns = 7,
    kQuestMatchingQuestion = 8,  // question type 7
    kQuestMatchingLayout = 9,
    kQuestFont = 11,
    kQuestSize = 12,
    kQuestStyle = 13,
    kQuestAlignment = 14,
    kQuestTextColor = 15,
    kQuestParagraph = 17,
    kQuestScalePicture = 19,
    kQuestAddChoiceSeparator = 20,  // enabled as the picture items are
    kQuestAddChoice = 21,
    kQuestGoTo = 22,
    kQuestDelete = 23,
};
// The type items.
inline constexpr size_t kQuestTypeItems[] = {0, 1, 2, 3, 4, 5, kQuestMultipleChoice, kQuestMatchingQuestion};

// The Font submenu's faces start at this place.
inline constexpr size_t kFontFirstFace = 2;

// The Size submenu: the point sizes at places 0-5, then Larger and Smaller.
inline constexpr size_t kSizePointItems = 6;
enum QWsizeMenuPlace : size_t { kSizeLarger = 7, kSizeSmaller = 8 };

// The Style submenu's places; its Underline submenu (at kStyleItemUnderlineMenu)
// counts its places from kStyleItemUnderline on, as the style command numbers
// them.
enum QWstyleMenuPlace : int {
    kStyleItemPlain = 0,
    kStyleItemBold = 1,
    kStyleItemItalic = 2,
    kStyleItemUnderlineMenu = 3,
    kStyleItemHidden = 4,
    kStyleItemStrikeout = 5,
    kStyleItemSuperscript = 6,
    kStyleItemSubscript = 7,
    kStyleItemSmallCaps = 9,
    kStyleItemAllCaps = 10,
    kStyleItemOutline = 11,
    kStyleItemUnderline = 20,
    kStyleItemUnderlineSpaces = 21,
    kStyleItemUnderlineWords = 23,
    kStyleItemUnderlineDouble = 24,
    kStyleItemUnderlineDotted = 25,
};
// The Style submenu's places 0-11 and the Underline submenu's 0-5.
inline constexpr size_t kStyleItemCount = 12, kStyleUnderlineItemCount = 6;

// The Alignment submenu: places 0-3 are the paragraph alignments.
inline constexpr size_t kAlignmentItems = 4;
enum QWalignmentMenuPlace : size_t { kAlignJustify = 3 };
