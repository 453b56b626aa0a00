/*
 * Checks how font names from other systems are replaced, first in single font records and then in
 * the engine's default font. The record cases cover both ways a name can be stored, and names that
 * must be left alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/QWfontSubstitution.h"
#include "richtext/core/vlFormatRecords.h"
#include "richtext/core/vlGlobals.h"

namespace {

// The name must fit faceName together with its length byte or ending zero; the zeroed record
// supplies that zero.
vlFontInfo record(const std::string& name, bool prefixed) {
    vlFontInfo f{};
    f.flags = 0x40;
    if (prefixed) {
        f.faceName[0] = static_cast<char>(name.size());
        std::memcpy(f.faceName + 1, name.data(), name.size());
    } else {
        std::memcpy(f.faceName, name.data(), name.size());
        f.flags |= vlFontNameZ;
    }
    return f;
}

TEST(FontSubstitution, MapsFacesOfOtherSystems) {
    struct {
        const char* from;
        const char* to;
    } cases[] = {
        {"Courier", "Courier New"}, {"Monaco", "Courier New"}, {"?ymbol", "Symbol"}, {"Times", "Times New Roman"},
        {"Bookman", "Times New Roman"}, {"Helvetica", "Arial"}, {"N Helvetica Narrow", "Arial"},
        {"Geneva", "MS Sans Serif"}, {"New York", "MS Serif"}, {"Zapf Chancery", "Script"},
        {"Zapf Dingbats", "WingDings"},
    };
    for (auto c : cases) {
        for (bool prefixed : {true, false}) {
            vlFontInfo f = record(c.from, prefixed);
            EXPECT_TRUE(QWsubstituteFaceName(&f)) << c.from;
            EXPECT_STREQ(f.faceName, c.to) << c.from;
            // The whole value is compared, so any other flag left over from the record fails the
            // case.
            EXPECT_EQ(f.flags, vlFontNameZ);
        }
    }
}

// "times" and "Times New" show that case counts and that part of a known name is no match.
TEST(FontSubstitution, OtherFacesStayAsTheyAre) {
    for (const char* name : {"Arial", "times", "Times New", "Courier New", ""}) {
        vlFontInfo f = record(name, true);
        vlFontInfo before = f;
        EXPECT_FALSE(QWsubstituteFaceName(&f)) << name;
        EXPECT_EQ(std::memcmp(&f, &before, sizeof f), 0) << name;
    }
}

TEST(FontSubstitution, DefaultFontFromTheLayout) {
    vlGlobals g{};
    QWsetEngineDefaultFont(&g, "Times", 14, 1 | 4, 48);
    EXPECT_EQ(g.defaultFont.faceName[0], 15);
    EXPECT_EQ(std::string(g.defaultFont.faceName + 1), "Times New Roman");
    EXPECT_EQ(std::string(g.defaultFont.secondName + 1), "Times");
    // The size is held in 65536ths, so 14 is stored as 917504.
    EXPECT_EQ(g.defaultStyle.size, 14 << 16);
    // Style 1 | 4 sets bits 0 and 2, giving -1 in attr[0] and attr[2]; the clear bit 1 gives 0.
    EXPECT_EQ(g.defaultStyle.attr[0], -1);
    EXPECT_EQ(g.defaultStyle.attr[1], 0);
    EXPECT_EQ(g.defaultStyle.attr[2], -1);
    EXPECT_EQ(g.defaultTabInterval, 48);
    EXPECT_EQ(g.defaultPar.defaultTab, 48);
    QWsetEngineDefaultFont(&g, "Arial", 12, 2, 30);
    EXPECT_EQ(std::string(g.defaultFont.faceName + 1), "Arial");
    // Arial is not replaced, so the "Times" left by the first call must be cleared.
    EXPECT_EQ(g.defaultFont.secondName[0], 0);
    EXPECT_EQ(g.defaultStyle.attr[1], -1);
}

}  // namespace
