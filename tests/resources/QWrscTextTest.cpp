/*
 * Checks the text form of resources in both directions: QWrscParse turns source into objects and
 * QWrscToText writes an object back as source. parse and parseError wrap the parser, one insisting
 * on success and the other on failure, so a test body deals only with the objects or the message.
 * Fields left out of the source take the class defaults, and the writer leaves those same defaults
 * out again.
 */
#include <gtest/gtest.h>

#include "resources/GkButtons.h"
#include "resources/GkMenus.h"
#include "resources/GkViews.h"
#include "resources/QWrscText.h"

namespace {

std::vector<QWrscResource> parse(const std::string& text) {
    std::vector<QWrscResource> out;
    std::string error;
    EXPECT_TRUE(QWrscParse(text, out, &error)) << error;
    return out;
}

std::string parseError(const std::string& text) {
    std::vector<QWrscResource> out;
    std::string error;
    EXPECT_FALSE(QWrscParse(text, out, &error)) << text;
    return error;
}

}  // namespace

TEST(ResourceText, FieldsDefaultsAndShorthands) {
    // The raw string hands backslashes to the parser untouched, so QWrscParse itself has to decode
    // \t, \x01 and the escaped quotes. In the comparison that ends this test the C++ compiler
    // decodes them.
    auto r = parse(R"(# comment
        resource "dlg" GkDialog {
            name = "dlg"          # a GkString written as its text
            frame = { x = 1 y = -2 width = 0x10 height = 20 }
            style = 0x8001
            children = [ GkPushButton { text = "OK" default = 1 } ]
        }
        resource "s" "plain \"text\"\t\x01\\"
    )");
    ASSERT_EQ(r.size(), 2u);
    auto* d = gkCast<GkDialog>(r[0].object.get());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name(), "dlg");
    EXPECT_EQ(d->frame().y(), -2);
    EXPECT_EQ(d->frame().width(), 16);
    EXPECT_EQ(d->frame().kind(), GkFrame::kPositionAndSize) << "fields not given keep their defaults";
    EXPECT_EQ(d->style(), 0x8001);
    EXPECT_TRUE(d->enabled());
    ASSERT_EQ(d->children().size(), 1u);
    EXPECT_EQ(gkCast<GkPushButton>(d->children()[0].get())->text(), "OK");
    // Parsing also links a child to its parent, which the source text does not state.
    EXPECT_EQ(d->children()[0]->parent(), d);
    EXPECT_EQ(gkCast<GkString>(r[1].object.get())->text(), "plain \"text\"\t\x01\\");
}

// Only fields changed from their defaults appear, so an untouched object comes out as an empty
// pair of braces.
TEST(ResourceText, WriterLeavesOutDefaults) {
    GkPushButton b;
    b.setName("b");
    b.setDefault(true);
    EXPECT_EQ(QWrscToText("x", b), "resource \"x\" GkPushButton { name = \"b\" default = 1 }\n");
    GkMenuItem empty;
    EXPECT_EQ(QWrscToText("x", empty), "resource \"x\" GkMenuItem { }\n");
}

TEST(ResourceText, TextIsWindows1252) {
    // The length 9 counts bytes: three letters, 0xe9, a space, 0x80, a space, 0x81 and a newline.
    // In Windows-1252 0xe9 is an e with an acute accent and 0x80 the euro sign, which become
    // UTF-8; 0x81 has no character there and is written as an escape.
    GkString s(std::string("caf\xe9 \x80 \x81\n", 9));
    std::string text = QWrscToText("n", s);
    EXPECT_EQ(text, "resource \"n\" \"caf\xc3\xa9 \xe2\x82\xac \\x81\\n\"\n")
        << "UTF-8 in the source, escapes for the rest";
    auto r = parse(text);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(gkCast<GkString>(r[0].object.get())->text(), s.text());
    // These three bytes are one valid UTF-8 character that Windows-1252 lacks, so the parser
    // refuses it instead of putting something else in its place.
    EXPECT_NE(parseError("resource \"n\" \"\xe4\xb8\xad\"").find("Windows-1252"), std::string::npos);
}

TEST(ResourceText, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"resource \"a\" GkDialog { nmae = \"x\" }", "line 1: unknown field nmae in GkDialog"},
        {"\nresource \"a\" NoClass { }", "line 2: unknown class NoClass"},
        {"resource \"a\" GkDialog { style = 0x10000 }", "line 1: style: number out of range"},
        {"resource \"a\" GkDialog { enabled = 2 }", "line 1: enabled: number out of range"},
        {"resource \"a\" GkDialog { name = 5 }", "line 1: name needs an object"},
        {"resource \"a\" GkDialog { children = [ GkString { } ] }", "line 1: GkString cannot stand for GkWindow"},
        {"resource \"a\" GkMenu { entries = [ GkDialog { } ] }", "line 1: GkDialog does not belong in entries"},
        {"resource \"a\" GkDialog {\n frame = { x = 1 x = 2 } }", "line 2: field x given twice"},
        {"resource \"a\" GkDialog { name = \"open }", "line 1: unterminated string"},
        {"resource \"a\" \"bad \\q\"", "line 1: unknown escape \\q"},
        {"resource a GkDialog { }", "line 1: expected the resource name in quotes"},
        {"thing \"a\" GkDialog { }", "line 1: expected 'resource'"},
        {"resource \"a\" GkBitMap { image = <424d0> }", "line 1: odd number of hex digits"},
        {"resource \"a\" GkBitMap { image = <424d00> }", "line 1: image: truncated file header"},
        {"resource \"a\" GkContainer { elementSize = 2 elements = <010203> }",
         "line 1: bad value of count in GkContainer"},
        {"resource \"a\" GkDialog { children = [ null ] }", "line 1: a child cannot be null"},
        {"resource \"a\" null", "line 1: a resource cannot be null"},
        {"resource \"a\" GkDialog { callback = 1 }", "line 1: unknown field callback in GkDialog"},
        {"resource \"a\" GkPushButton { click = \"A\" }", "line 1: click needs 2 string(s)"},
        {"resource \"a\" GkDialog { frame = GkString { } }", "line 1: frame must be a GkFrame"},
    };
    for (const Case& c : cases) EXPECT_EQ(parseError(c.text), c.error) << c.text;
}
