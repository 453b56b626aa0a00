// qwtool doc export on documents made by `qwtool doc edit` scripts, read
// back by other programs: the RTF (whole, and a fragment framed as a file)
// by LibreOffice, the HTML by Python's html.parser and lxml.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/draw/QWdrawMetafile.h"
#include "system/QWsysText.h"
#include "tests/support/QWtestSupport.h"
#include "richtext/display/vlHtmlExport.h"
#include "richtext/display/vlRtfExport.h"
#include "vlEditToolFixture.h"
#include "vlExportFixture.h"

namespace {

// Our HTML: the tags, their nesting, the attributes and the text as
// html.parser and lxml read them.  One block a file:
//   FILE name / TAG t (each start tag) / ERROR what / ATTR tag name "value" /
//   TEXT ok|got ... / LXML ok|got ...
const char* const kHtmlCheck = R"PY(
import html.parser, json, sys
import lxml.html

ALLOWED = set("html head title body font b i u sub sup s blink a img p br hr table tr td ol ul dl dir menu li "
              "dt dd pre tt blockquote address cite code dfn var h1 h2 h3 h4 h5 h6".split())
VOID = {"br", "hr", "img"}
MAY_STAY_OPEN = {"p", "li", "dt", "dd"}

def squeeze(s):
    return "".join(c for c in s if c not in " \t\r\n")

class Check(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.errors, self.text, self.attrs, self.tags = [], [], [], [], []
    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag not in ALLOWED:
            self.errors.append("tag " + tag)
        for name, value in attrs:
            self.attrs.append((tag, name, value))
        if tag not in VOID:
            self.stack.append(tag)
    def handle_endtag(self, tag):
        while self.stack and self.stack[-1] != tag and self.stack[-1] in MAY_STAY_OPEN:
            self.stack.pop()
        if not self.stack or self.stack[-1] != tag:
            self.errors.append("end %s closes %s" % (tag, self.stack[-1] if self.stack else "nothing"))
            return
        self.stack.pop()
    def handle_data(self, data):
        self.text.append(data)

for line in open(sys.argv[1], encoding="utf-8"):
    path, expected = line.rstrip("\n").split("\t")
    data = open(path, "rb").read().decode("latin-1")
    want = squeeze(open(expected, encoding="utf-8").read())
    c = Check()
    c.feed(data)
    c.close()
    for tag in c.stack:
        if tag not in MAY_STAY_OPEN:
            c.errors.append("unclosed " + tag)
    print("FILE", path.split("/")[-1])
    for tag in sorted(set(c.tags)):
        print("TAG", tag)
    for e in c.errors:
        print("ERROR", e)
    for tag, name, value in c.attrs:
        print("ATTR", tag, name, json.dumps(value))
    got = squeeze("".join(c.text))
    print("TEXT", "ok" if got == want else "got " + json.dumps(got) + " want " + json.dumps(want))
    tree = lxml.html.document_fromstring(data) if data.strip() else None
    got = squeeze("".join(tree.itertext())) if tree is not None else ""
    print("LXML", "ok" if got == want else "got " + json.dumps(got) + " want " + json.dumps(want))
)PY";

// LibreOffice's HTML of our RTF: the bold, italic and underlined runs, the
// tables and the pictures.  One block a file:
//   FILE name / RUN flags "text" / TABLE rows cells / IMG n
const char* const kOfficeCheck = R"PY(
import html.parser, json, sys

class Runs(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.flags = {"b": 0, "i": 0, "u": 0}
        self.runs, self.tables, self.images = [], [], 0
    def handle_starttag(self, tag, attrs):
        tag = {"strong": "b", "em": "i"}.get(tag, tag)
        if tag in self.flags:
            self.flags[tag] += 1
        elif tag == "table":
            self.tables.append([0, 0, 0])
        elif tag == "tr" and self.tables:
            self.tables[-1][0] += 1
            self.tables[-1][2] = 0
        elif tag in ("td", "th") and self.tables:
            self.tables[-1][2] += 1
            self.tables[-1][1] = max(self.tables[-1][1], self.tables[-1][2])
        elif tag == "img":
            self.images += 1
    def handle_endtag(self, tag):
        tag = {"strong": "b", "em": "i"}.get(tag, tag)
        if tag in self.flags and self.flags[tag] > 0:
            self.flags[tag] -= 1
    def handle_data(self, data):
        flags = "".join(k for k in "biu" if self.flags[k])
        if not flags or not data.strip():
            return
        if self.runs and self.runs[-1][0] == flags:
            self.runs[-1][1] += data
        else:
            self.runs.append([flags, data])

for path in sys.argv[1:]:
    r = Runs()
    r.feed(open(path, encoding="utf-8", errors="replace").read())
    print("FILE", path.split("/")[-1])
    for flags, text in r.runs:
        print("RUN", flags, json.dumps(" ".join(text.split())))
    for rows, cells, _ in r.tables:
        print("TABLE", rows, cells)
    print("IMG", r.images)
)PY";

struct Fixture {
    const char* name;
    std::string text;    // the document's text (Windows-1252), stored as data
    std::string script;  // the editing script run on it
    std::string shown;   // the text readers show: objects and nested texts left out
    std::vector<std::string> runs;  // "flags text" of bold, italic and underlined runs
    int tableRows = 0;
    int tableCells = 0;
    int pictures = 0;
};

// The words of a text, split at ASCII white space.
std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Blocks of a checker's output by file name: the lines after "FILE name".
std::map<std::string, std::vector<std::string>> blocksOf(const std::string& out) {
    std::map<std::string, std::vector<std::string>> blocks;
    std::vector<std::string>* current = nullptr;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("FILE ", 0) == 0)
            current = &blocks[line.substr(5)];
        else if (current)
            current->push_back(line);
    }
    return blocks;
}

::testing::AssertionResult has(const std::vector<std::string>& lines, const std::string& line) {
    if (std::find(lines.begin(), lines.end(), line) != lines.end()) return ::testing::AssertionSuccess();
    ::testing::AssertionResult missing = ::testing::AssertionFailure();
    missing << "no line \"" << line << "\" among:";
    for (const std::string& l : lines) missing << "\n" << l;
    return missing;
}

class ExportToolTest : public EditToolFixtureOn<TestFaceEngineTest> {
protected:
    // LibreOffice converts the files to each format (into a folder of the
    // format's name), in two halves each, all at once.
    void convert(const std::vector<std::string>& files, const std::vector<std::string>& formats) {
        std::vector<std::vector<std::string>> commands;
        for (const std::string& format : formats) {
            for (size_t half = 0; half < 2; ++half) {
                std::string profile = dir.file("profile-" + format + std::to_string(half));
                std::vector<std::string> argv{"/usr/bin/soffice", "-env:UserInstallation=file://" + profile,
                                              "--headless", "--infilter=Rich Text Format", "--convert-to", format,
                                              "--outdir", dir.file(format)};
                for (size_t i = half; i < files.size(); i += 2) argv.push_back(files[i]);
                commands.push_back(argv);
            }
        }
        for (const qwtest::ProcessResult& r : qwtest::runProcesses(commands)) ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    std::string python(const char* script, const std::vector<std::string>& args) {
        qwtest::writeFile(dir.file("check.py"), script);
        std::vector<std::string> argv{"/usr/bin/python3", dir.file("check.py")};
        argv.insert(argv.end(), args.begin(), args.end());
        qwtest::ProcessResult r = qwtest::runProcess(argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
    // A document with a nested text, stored.
    std::string nestedDoc() {
        vlDocRef doc = newDoc();
        insert(doc, "outer text");
        addNestedText(doc, 6, "inner");
        return storedForm(doc);
    }
    std::string exported(vlExportFilter&& filter, vlDocRef doc, uint32_t flags) {
        ExportOutput out = runExport(&g, filter, doc, flags);
        EXPECT_EQ(out.code, 0);
        return out.bytes;
    }
};

TEST_F(ExportToolTest, OtherProgramsReadWhatTheFiltersWrite) {
    qwtest::writeFile(dir.file("pic.wmf"), wmfFile());
    qwtest::writeFile(dir.file("pic.bmp"), bmpFile(12, 8, 0, 0, 255));

    std::string high;
    for (int c = 0x80; c <= 0xFF; ++c) {
        // The five bytes Windows-1252 leaves undefined have no character to read back.
        if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) continue;
        high += char(c);
        if (high.size() % 9 == 8) high += ' ';
    }
    const std::string specials = "a<b c>d e&f g\"h i'j k:l m\\n o{p q}r 10:30";
    std::vector<Fixture> fixtures = {
        {"plain", "The teacher writes a question\rabout rivers and their mouths", "",
         "The teacher writes a question\rabout rivers and their mouths", {}},
        {"styles", "plain bold italic under end", "select 6 10\nstyle bold\nselect 11 17\nstyle italic\n"
         "select 18 23\nstyle underline\n", "plain bold italic under end", {"b bold", "i italic", "u under"}},
        {"paragraphs", "left side\rin the centre\ron the right\rindented text",
         "select 10 12\nalign center\nselect 24 26\nalign right\nselect 38 40\nindent 72\n",
         "left side\rin the centre\ron the right\rindented text", {}},
        {"table", "", "table 3 2\ntype a1\\tb1\\ta2\\tb2\\ta3\\tb3\n", "a1\tb1\ra2\tb2\ra3\tb3\r", {}, 3, 2},
        // A formatted first run: later runs keep none of it, and a fragment
        // states it against the receiving file's format.
        {"heading", "Heading plain italic bold end", "select 0 7\nstyle bold\nselect 14 20\nstyle italic\n"
         "select 21 25\nstyle bold\n", "Heading plain italic bold end", {"b Heading", "i italic", "b bold"}},
        // Text before a table keeps its own paragraph.
        {"beforeTable", "Before the table\r", "select 17 17\ntable 2 2\ntype a1\\tb1\\ta2\\tb2\n",
         "Before the table\ra1\tb1\ra2\tb2\r", {}, 2, 2},
        {"links", "see the answer here\rthe answer is four",
         "select 8 14\nlink answer\nselect 24 30\ntarget answer\n", "see the answer here\rthe answer is four", {}},
        {"pictures", "before after", "select 7 7\npicture " + dir.file("pic.wmf") + "\npicture " + dir.file("pic.bmp") +
         "\n", "before after", {}, 0, 0, 2},
        {"nested", "", "", "outer text", {}},
        {"high", high, "", high, {}},
        {"specials", specials, "", specials, {}},
    };

    // The documents, made by the scripts.
    std::vector<std::vector<std::string>> edits;
    for (const Fixture& f : fixtures) {
        std::string name = f.name, doc = dir.file(name + ".doc");
        if (name == "nested") {
            qwtest::writeFile(doc, nestedDoc());
            continue;
        }
        qwtest::writeFile(dir.file(name + ".in"), storedDoc(f.text));
        qwtest::writeFile(dir.file(name + ".script"), f.script);
        edits.push_back({"doc", "edit", dir.file(name + ".in"), doc, dir.file(name + ".script")});
    }
    for (const qwtest::ProcessResult& r : qwtest::runQwtools(edits)) ASSERT_EQ(r.exitCode, 0) << r.err;

    // Whole documents and fragments as the program exports them; the RTF
    // fragment framed as a file by the tool.
    std::vector<std::string> rtfFiles, manifest;
    std::vector<std::vector<std::string>> framing;
    for (const Fixture& f : fixtures) {
        std::string name = f.name;
        vlDocRef doc = readStoredForm(qwtest::readFile(dir.file(name + ".doc")));
        qwtest::writeFile(dir.file(name + "-whole.rtf"), exported(vlRtfExportFilter(), doc, vlExportWholeDocument));
        qwtest::writeFile(dir.file(name + "-whole.htm"), exported(vlHtmlExportFilter(), doc, vlExportWholeDocument));
        qwtest::writeFile(dir.file(name + "-fragment.htm"), exported(vlHtmlExportFilter(), doc, vlExportProgramFlags));
        // Plain text is the document's text, nested texts and their marks left out.
        EXPECT_EQ(exported(vlExportFilter(), doc, vlExportProgramFlags), name == "nested" ? f.shown : textOf(doc));
        framing.push_back(
            {"doc", "export", dir.file(name + ".doc"), "rtf", dir.file(name + "-fragment.rtf"), "--fragment"});
        for (const char* kind : {"-whole", "-fragment"}) {
            std::string base = dir.file(name + kind);
            rtfFiles.push_back(base + ".rtf");
            qwtest::writeFile(base + ".want", qwsys::ansiToUtf8((std::string(kind) == "-whole" ? "Untitled" : "") + f.shown));
            manifest.push_back(base + ".htm\t" + base + ".want");
        }
    }
    for (const qwtest::ProcessResult& r : qwtest::runQwtools(framing)) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out.rfind("result 0\n", 0), 0u) << r.out;
    }

    convert(rtfFiles, {"txt", "html"});
    std::vector<std::string> officeHtml;
    for (const std::string& rtf : rtfFiles)
        officeHtml.push_back(dir.file("html/" + std::filesystem::path(rtf).stem().string() + ".html"));
    auto office = blocksOf(python(kOfficeCheck, officeHtml));
    std::string manifestText;
    for (const std::string& line : manifest) manifestText += line + "\n";
    qwtest::writeFile(dir.file("manifest"), manifestText);
    auto ours = blocksOf(python(kHtmlCheck, {dir.file("manifest")}));

    for (const Fixture& f : fixtures) {
        for (const char* kind : {"-whole", "-fragment"}) {
            std::string base = std::string(f.name) + kind;
            SCOPED_TRACE(base);
            // LibreOffice reads the words in order.
            std::string read = qwtest::readFile(dir.file("txt/" + base + ".txt"));
            if (read.rfind("\xEF\xBB\xBF", 0) == 0) read.erase(0, 3);
            EXPECT_EQ(wordsOf(read), wordsOf(qwsys::ansiToUtf8(f.shown)));
            // and the formats, tables and pictures.
            const std::vector<std::string>& lines = office[base + ".html"];
            for (const std::string& run : f.runs) {
                std::string flags = run.substr(0, run.find(' ')), text = run.substr(run.find(' ') + 1);
                EXPECT_TRUE(has(lines, "RUN " + flags + " \"" + text + "\"")) << run;
            }
            if (f.runs.empty()) {
                for (const std::string& l : lines) EXPECT_NE(l.rfind("RUN", 0), 0u) << l;
            }
            if (f.tableRows) {
                EXPECT_TRUE(has(lines, "TABLE " + std::to_string(f.tableRows) + " " + std::to_string(f.tableCells)));
            }
            EXPECT_TRUE(has(lines, "IMG " + std::to_string(f.pictures)));
            // Our HTML reads back as written.
            const std::vector<std::string>& html = ours[base + ".htm"];
            EXPECT_TRUE(has(html, "TEXT ok")) << ::testing::PrintToString(html);
            EXPECT_TRUE(has(html, "LXML ok")) << ::testing::PrintToString(html);
            for (const std::string& l : html) EXPECT_NE(l.rfind("ERROR", 0), 0u) << l;
        }
    }
    const std::vector<std::string>& links = ours["links-fragment.htm"];
    EXPECT_TRUE(has(links, "ATTR a href \"answer.htm\"")) << ::testing::PrintToString(links);
    EXPECT_TRUE(has(links, "ATTR a name \"answer\"")) << ::testing::PrintToString(links);
    const std::vector<std::string>& styles = ours["styles-fragment.htm"];
    for (const char* tag : {"TAG b", "TAG i", "TAG u", "TAG font"}) EXPECT_TRUE(has(styles, tag)) << tag;
    EXPECT_TRUE(has(ours["table-whole.htm"], "TAG table"));
    EXPECT_TRUE(has(ours["paragraphs-whole.htm"], "ATTR p align \"center\""));
}

}  // namespace

namespace {

// A fragment states its runs against the format the file gives it, which
// the frame states first as Test to Disk does: a run in the default font
// (Arial) of a document that lists another face first shows in Arial, not
// in the file's default font.
TEST_F(ExportToolTest, AFramedFragmentStatesTheFormatItIsWrittenAgainst) {
    const std::string text = "Heading then serif words";
    vlDocRef doc = newDoc();
    insert(doc, text);
    {
        // The document's first font, which the file start makes the file's
        // default, is Times New Roman.
        vlUsing<vlDoc> d(doc);
        vlUsing<vlFontInfo> fonts(d->fonts);
        fonts[0] = fontNamed("Times New Roman");
    }
    setFace(doc, 0, 7, "Arial");
    qwtest::writeFile(dir.file("faces.doc"), storedForm(doc));
    for (const qwtest::ProcessResult& r :
         qwtest::runQwtools({{"doc", "export", dir.file("faces.doc"), "rtf", dir.file("faces.rtf"), "--fragment"},
                             {"doc", "export", dir.file("faces.doc"), "rtf", dir.file("faces-whole.rtf")}}))
        ASSERT_EQ(r.exitCode, 0) << r.err;
    // The whole document beside it: the conversion takes the files in halves.
    convert({dir.file("faces.rtf"), dir.file("faces-whole.rtf")}, {"html"});
    const std::string html = qwtest::readFile(dir.file("html/faces.html"));
    const size_t heading = html.find("Heading");
    ASSERT_NE(heading, std::string::npos) << html;
    const size_t face = html.rfind("face=\"", heading);
    ASSERT_NE(face, std::string::npos) << html;
    EXPECT_EQ(html.substr(face + 6, 5), "Arial") << qwtest::readFile(dir.file("faces.rtf"));
}

TEST_F(ExportToolTest, TheToolPrintsTheResultBytesWritesAndReports) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "word ";
    {
        vlDocRef doc = newDoc();
        insert(doc, text);
        setFace(doc, 0, int32_t(text.size()), "Zapf Dingbats");
        qwtest::writeFile(dir.file("long.doc"), storedForm(doc));
    }
    qwtest::writeFile(dir.file("lines.doc"), storedDoc("one\rtwo"));
    qwtest::writeFile(dir.file("damaged.doc"), "not a document");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;    // printed lines (bytes and writes checked apart)
        std::string bytes;  // the file written, when given
    } cases[] = {
        {{"long.doc", "text", "out.txt"}, 0, "result 0\nbytes 10000\nwrites 3\n", text},
        {{"long.doc", "html", "out.htm", "--fragment"}, 0, "result 0\nbytes 10041\nwrites 3\nreport 12 \"Zapf Dingbats\"\n", ""},
        {{"lines.doc", "text", "crlf.txt", "--crlf"}, 0, "result 0\nbytes 8\nwrites 1\n", "one\r\ntwo"},
        {{"lines.doc", "rtf", "frag.rtf", "--fragment"}, 0, "", ""},
        {{"damaged.doc", "rtf", "no.rtf"}, 1, "", ""},
        {{"lines.doc", "pdf", "no.pdf"}, 2, "", ""},
        {{"lines.doc", "rtf", "no.rtf", "--bold"}, 2, "", ""},
    };
    std::vector<std::vector<std::string>> commands;
    for (const Case& c : cases) {
        std::vector<std::string> args{"doc", "export", dir.file(c.args[0]), c.args[1], dir.file(c.args[2])};
        args.insert(args.end(), c.args.begin() + 3, c.args.end());
        commands.push_back(args);
    }
    std::vector<qwtest::ProcessResult> results = qwtest::runQwtools(commands);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(results[i].exitCode, c.exitCode) << results[i].err;
        if (!c.out.empty()) {
            EXPECT_EQ(results[i].out, c.out);
        }
        if (!c.bytes.empty()) {
            EXPECT_EQ(qwtest::readFile(dir.file(c.args[2])), c.bytes);
        }
        if (c.exitCode != 0) {
            EXPECT_FALSE(std::filesystem::exists(dir.file(c.args[2])));
        }
    }
    // A fragment framed as a file: the file start, the format the fragment
    // is written against, the fragment, the end.
    EXPECT_EQ(qwtest::readFile(dir.file("frag.rtf")),
              "{\\rtf1\\ansi\\deff0 {\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\plain\\f0\\fs24{one\\line\r\ntwo}\r\n}");
}

}  // namespace
