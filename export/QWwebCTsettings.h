// What Test to WebCT's dialog chooses for the export.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What the dialog chooses for the WebCT export.
struct QWwebCTsettings {
    uint8_t titleSource = 0;     // 0 the typed title, 1 the bank's title, 2 the bank's author
    uint8_t categorySource = 0;  // 0-5, as the category radios stand
    bool addNumbers = false;     // chapter and question numbers in the title
    bool keyWordAsTitle = false;
    bool keyWordAsCategory = false;
    bool feedback = false;  // explanations as feedback
    bool filePerChapter = false;
    std::string folderName;  // path text (qwsys::pathToText): a name in any script
    std::string titleText;
    std::string categoryText;
};

// Whether a folder name is one plain path component: not empty of meaning
// ("." or ".."), without \ / : * ? " < > | or control characters.
bool QWwebCTfolderNameUsable(std::string_view name);
