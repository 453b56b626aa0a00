/*
 * Turns resource objects into readable text and builds them again from it. Both directions drive
 * an object's own transferRecord: TextWriter collects the fields as named texts, and TextReader
 * looks the same names up in a parsed tree. Writing recurses through renderObject. Reading runs
 * the Lexer over the whole text, then the Parser, which makes a tree of Values, and then
 * buildObject, which makes objects from that tree. A fault in the text is thrown as a Failure and
 * ends in QWrscParse as an error message with its line.
 */
#include "resources/QWrscText.h"

#include <cstdio>
#include <set>

#include "system/QWsysText.h"
#include "resources/GkBitMap.h"
#include "resources/GkLibraryClasses.h"
#include "resources/GkNamedCallback.h"
#include "resources/GkRecordIO.h"
#include "resources/GkValues.h"
#include "resources/GkWindow.h"

namespace {

// ============================ writing ============================

std::string pad(int indent) {
    return std::string(static_cast<size_t>(indent) * 4, ' ');
}

// Windows-1252 assigns no character to these five bytes, so quote() writes them as \x escapes
// instead of converting them.
bool undefinedIn1252(uint8_t b) {
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

// Makes the literal that Lexer::stringLiteral reads back to the same bytes. Text above 0x7F is
// shown as UTF-8: the byte 0xE9 becomes the two bytes of é.
std::string quote(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        switch (c) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7F || undefinedIn1252(c)) {
            char buf[8];
            // Two digits, no more and no fewer, because the reader takes just two. Byte 1 followed
            // by the letter a is written \x01a and is not mistaken for a longer number.
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += qwsys::ansiToUtf8(std::string(1, static_cast<char>(c)));
        }
    }
    return out + "\"";
}

std::string hexText(const std::string& bytes, int indent) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    // 64 digits are 32 bytes, which still fit on one line. 33 bytes make 66 digits and so a row of
    // 64 and a row of 2; the reader skips the white space between rows.
    if (hex.size() <= 64) return "<" + hex + ">";
    std::string out = "<\n";
    for (size_t i = 0; i < hex.size(); i += 64) out += pad(indent + 1) + hex.substr(i, 64) + "\n";
    return out + pad(indent) + ">";
}

std::string renderObject(const GkObject* o, const GkClass* expected, int indent);

// The items come rendered already. An item that may span lines must have been rendered for level
// indent + 1, since that is where the long form places it.
std::string renderList(const std::vector<std::string>& items, int indent) {
    if (items.empty()) return "[ ]";
    size_t total = 0;
    bool multi = false;
    for (const std::string& s : items) {
        total += s.size() + 1;
        multi = multi || s.find('\n') != std::string::npos;
    }
    // One item with a line break is enough to force the long form, however short the list is.
    if (!multi && total < 80) {
        std::string out = "[";
        for (const std::string& s : items) out += " " + s;
        return out + " ]";
    }
    std::string out = "[\n";
    for (const std::string& s : items) out += pad(indent + 1) + s + "\n";
    return out + pad(indent) + "]";
}

// One field as it will be printed. Keeping the value as text lets renderObject compare it with a
// default without knowing its type.
struct TextField {
    std::string name;
    std::string text;
};

// Collects an object's fields as text; indent is the level of its field lines.
class TextWriter : public GkRecordIO {
public:
    explicit TextWriter(int indent) : indent_(indent) {}
    std::vector<TextField> fields;

    bool reading() const override { return false; }
    bool ok() const override { return true; }
    void invalid(const char*) override {}
    // Writing does not stop here; the class name shows up in the output as a field.
    void notArchivable(const char* cls) override { add("notArchivable", quote(cls)); }
    // The text carries no version number, and TextReader passes over the version likewise.
    void version(int) override {}
    void i32(const char* n, int32_t& v) override { add(n, std::to_string(v)); }
    void i16(const char* n, int16_t& v) override { add(n, std::to_string(v)); }
    void bits16(const char* n, uint16_t& v) override {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%04x", v);
        add(n, buf);
    }
    void byte(const char* n, uint8_t& v) override { add(n, std::to_string(v)); }
    void flag(const char* n, bool& v) override { add(n, v ? "1" : "0"); }
    void colour(const char* n, GkColour& c) override {
        add(n, std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue));
    }
    void string(const char* n, std::string& s) override { add(n, quote(s)); }
    void callback(const char* n, GkCallback& cb, GkObject*) override {
        std::string cls = cb.className, method = cb.methodName;
        // A callback without names is looked up by its member, since names are what the text can
        // hold.
        if (!cb.named()) GkCallbackList::instance().findNames(cb.member, &cls, &method);
        add(n, quote(cls) + " " + quote(method));
    }
    GkWindow* findClient(const std::string&) override { return nullptr; }
    // The object's own class is passed as the expected one, so its name is left out;
    // TextReader::value knows the class from the member it fills.
    void value(const char* n, GkObject& o, GkStored) override { add(n, renderObject(&o, &o.classRecord(), indent_)); }
    void object(const char* n, std::unique_ptr<GkObject>& o, const GkClass* expected, GkStored) override {
        add(n, renderObject(o.get(), expected, indent_));
    }
    void objects(const char* n, std::vector<std::unique_ptr<GkObject>>& list, bool (*)(const GkObject&)) override {
        std::vector<std::string> items;
        // No class is expected in a mixed list, so an item in braces names its own.
        for (auto& o : list) items.push_back(renderObject(o.get(), nullptr, indent_ + 1));
        add(n, renderList(items, indent_));
    }
    void ints(const char* n, std::vector<int32_t>& list) override {
        std::vector<std::string> items;
        for (int32_t v : list) items.push_back(std::to_string(v));
        add(n, renderList(items, indent_));
    }
    void points(const char* n, std::vector<GkPoint>& points) override {
        std::vector<std::string> items;
        // A point is one item of two numbers here. The reader sees a flat run of numbers and pairs
        // them again.
        for (const GkPoint& p : points) items.push_back(std::to_string(p.x) + " " + std::to_string(p.y));
        add(n, renderList(items, indent_));
    }
    void elements(const char* n, int32_t& count, int32_t& elementSize, std::string& bytes) override {
        add("count", std::to_string(count));
        add("elementSize", std::to_string(elementSize));
        add(n, hexText(bytes, indent_));
    }
    void image(const char* n, GkDib& dib) override { add(n, dib.empty() ? "null" : hexText(dib.bmpFile(), indent_)); }
    void attachments(std::array<GkAttachment, 4>& sides) override {
        static const char* names[4] = {"attachTop", "attachBottom", "attachLeft", "attachRight"};
        for (int i = 0; i < 4; ++i) {
            const GkAttachment& a = sides[static_cast<size_t>(i)];
            add(names[i],
                std::to_string(a.kind) + " " + std::to_string(a.offset) + " " + std::to_string(a.siblingIndex));
        }
    }
    void children(GkWindow& w) override {
        add("focus", std::to_string(w.storedFocusIndex()));
        if (!w.tabOrder().empty()) {
            // ints() takes a reference that is not const, so the order needs a variable of its
            // own. An empty order writes no field, and the reader then sets an empty one.
            std::vector<int32_t> order = w.storedOrder();
            ints("tabOrder", order);
        }
        std::vector<std::string> items;
        for (GkWindow* c : w.archivedChildren()) items.push_back(renderObject(c, nullptr, indent_ + 1));
        add("children", renderList(items, indent_));
    }

private:
    void add(const char* name, std::string text) {
        // A value without a name is left out. TextReader::find finds nothing for a null name
        // either, so the object keeps what it had.
        if (name) fields.push_back({name, std::move(text)});
    }
    int indent_;
};

// indent is the level of the line on which the object starts.
std::string renderObject(const GkObject* o, const GkClass* expected, int indent) {
    if (!o) return "null";
    // An object of exactly this class is written as a bare quoted string, which buildObject turns
    // back into a GkString. A class derived from it takes the long way with its name.
    if (&o->classRecord() == &GkString::staticClass()) return quote(static_cast<const GkString*>(o)->text());

    TextWriter w(indent + 1);
    // transferRecord serves reading as well and so is not const. The cast relies on TextWriter
    // assigning nothing through the references it is given.
    const_cast<GkObject*>(o)->transferRecord(w);
    TextWriter d(indent + 1);
    // A fresh object of the same class shows the defaults. Fields equal to them are left out, and
    // on reading they keep what create() gave them. Changing a default in a class therefore
    // changes the meaning of texts already written. When create() gives null, nothing counts as a
    // default.
    std::unique_ptr<GkObject> plain = o->classRecord().create();
    if (plain) plain->transferRecord(d);

    std::vector<TextField> kept;
    for (const TextField& f : w.fields) {
        // A field the fresh object did not write at all, such as a tab order, stays false here and
        // is kept.
        bool isDefault = false;
        for (const TextField& g : d.fields)
            if (g.name == f.name) isDefault = g.text == f.text;
        if (!isDefault) kept.push_back(f);
    }
    // The class name may be left out only when the class is exactly the expected one, since the
    // reader then creates the expected class. A derived class has to be named.
    std::string head = expected == &o->classRecord() ? "{" : std::string(o->className()) + " {";
    if (kept.empty()) return head + " }";
    size_t total = head.size();
    bool multi = false;
    for (const TextField& f : kept) {
        // The 4 counts the space before the name and the " = " after it.
        total += f.name.size() + f.text.size() + 4;
        multi = multi || f.text.find('\n') != std::string::npos;
    }
    // The 100 columns include the indentation, so a deeper object breaks into lines sooner. The
    // closing brace is not counted.
    if (!multi && total + static_cast<size_t>(indent) * 4 < 100) {
        std::string out = head;
        for (const TextField& f : kept) out += " " + f.name + " = " + f.text;
        return out + " }";
    }
    std::string out = head + "\n";
    for (const TextField& f : kept) out += pad(indent + 1) + f.name + " = " + f.text + "\n";
    return out + pad(indent) + "}";
}

// ============================ reading ============================

struct Token {
    // A fresh token is an end token, which the Lexer uses as the mark after the last real one.
    enum Kind { kEnd, kLBrace, kRBrace, kLBracket, kRBracket, kEquals, kString, kNumber, kIdent, kHex } kind = kEnd;
    std::string text;  // string bytes, identifier, hex bytes
    // Wider than any field, so that a number too large for its field arrives whole and can be
    // refused by the range check.
    int64_t number = 0;
    int line = 0;
};

// Value and Field contain each other through vectors, so both names have to be known before either
// is defined.
struct Value;
struct Field;

struct Value {
    enum Kind { kScalars, kObject, kNull, kList, kHex } kind = kNull;
    int line = 0;
    // A value outside a list may hold several, as a colour does: 255 0 0 is one value with three
    // scalars.
    std::vector<Token> scalars;
    // Empty when the text gives no class; the class then comes from the field that holds the
    // object.
    std::string className;
    std::vector<Field> fields;
    std::vector<Value> items;
    std::string bytes;
};

struct Field {
    std::string name;
    Value value;
};

// Carries a fault from any depth of lexing, parsing or building to QWrscParse. It does not derive
// from std::exception, so a handler for that would not catch it.
class Failure {
public:
    Failure(int line, std::string what) : line_(line), what_(std::move(what)) {}
    std::string message() const { return "line " + std::to_string(line_) + ": " + what_; }

private:
    int line_;
    std::string what_;
};

class Lexer {
public:
    // Keeps a view and no copy, so the text must outlive the Lexer.
    explicit Lexer(std::string_view text) : s_(text) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        for (;;) {
            skipBlanks();
            Token t;
            // Taken before the token is read, so byte data that spans lines is reported at its
            // first line.
            t.line = line_;
            if (i_ >= s_.size()) {
                // The list always closes with an end token; the Parser relies on it to look ahead
                // without testing bounds.
                out.push_back(t);
                return out;
            }
            char c = s_[i_];
            if (c == '{' || c == '}' || c == '[' || c == ']' || c == '=') {
                ++i_;
                t.kind = c == '{'   ? Token::kLBrace
                         : c == '}' ? Token::kRBrace
                         : c == '[' ? Token::kLBracket
                         : c == ']' ? Token::kRBracket
                                    : Token::kEquals;
            } else if (c == '"') {
                t.kind = Token::kString;
                t.text = stringLiteral();
            } else if (c == '<') {
                t.kind = Token::kHex;
                t.text = hexLiteral();
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                t.kind = Token::kNumber;
                t.number = number();
            } else if (isIdentStart(c)) {
                t.kind = Token::kIdent;
                while (i_ < s_.size() && (isIdentStart(s_[i_]) || (s_[i_] >= '0' && s_[i_] <= '9'))) t.text += s_[i_++];
            } else {
                throw Failure(line_, std::string("unexpected character '") + c + "'");
            }
            out.push_back(t);
        }
    }

private:
    static bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

    // Skips white space and comments, which run from # to the end of the line. A comment stops in
    // front of its line break, so the next turn of the loop counts that line.
    void skipBlanks() {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == '\n') {
                ++line_;
                ++i_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++i_;
            } else if (c == '#') {
                while (i_ < s_.size() && s_[i_] != '\n') ++i_;
            } else {
                break;
            }
        }
    }

    // Gives -1 for a character that is no hex digit; callers use this as their end or error test.
    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // UTF-8 text between escapes becomes Windows-1252.
    void flushText(std::string& utf8, std::string& out) {
        if (utf8.empty()) return;
        std::string ansi = qwsys::utf8ToAnsi(utf8);
        // Converting back must give the same text. A character Windows-1252 lacks, such as a Greek
        // alpha, cannot pass this test and is reported instead of being replaced.
        if (qwsys::ansiToUtf8(ansi) != utf8) throw Failure(line_, "text not in Windows-1252");
        out += ansi;
        utf8.clear();
    }

    // Plain characters gather in utf8 and are converted together, since one character may take
    // several bytes. Escaped bytes go straight to out: they are Windows-1252 or raw already and
    // would not be valid UTF-8.
    std::string stringLiteral() {
        ++i_;
        std::string out, utf8;
        for (;;) {
            // A string may not run over the end of its line, so line_ needs no counting in here.
            if (i_ >= s_.size() || s_[i_] == '\n') throw Failure(line_, "unterminated string");
            char c = s_[i_++];
            if (c == '"') break;
            if (c != '\\') {
                utf8 += c;
                continue;
            }
            if (i_ >= s_.size()) throw Failure(line_, "unterminated string");
            char e = s_[i_++];
            char raw;
            switch (e) {
                case 'n':
                    raw = '\n';
                    break;
                case 'r':
                    raw = '\r';
                    break;
                case 't':
                    raw = '\t';
                    break;
                case '"':
                    raw = '"';
                    break;
                case '\\':
                    raw = '\\';
                    break;
                case 'x': {
                    // Both digits must lie inside the text before either is read. \xe9 gives 14 *
                    // 16 + 9 = 233.
                    int h = i_ + 1 < s_.size() ? hexDigit(s_[i_]) : -1;
                    int l = h >= 0 ? hexDigit(s_[i_ + 1]) : -1;
                    if (l < 0) throw Failure(line_, "bad \\x escape");
                    raw = static_cast<char>(h * 16 + l);
                    i_ += 2;
                    break;
                }
                default:
                    throw Failure(line_, std::string("unknown escape \\") + e);
            }
            // The text gathered before the escape goes out first, which keeps the bytes in order.
            flushText(utf8, out);
            out += raw;
        }
        flushText(utf8, out);
        return out;
    }

    std::string hexLiteral() {
        ++i_;
        std::string out;
        // Holds the first digit of a pair, or -1 between pairs. White space and line breaks may
        // fall inside a pair.
        int high = -1;
        for (;;) {
            if (i_ >= s_.size()) throw Failure(line_, "unterminated byte data");
            char c = s_[i_++];
            if (c == '>') break;
            if (c == '\n') {
                // skipBlanks does not run inside byte data, so its line breaks are counted here to
                // keep later messages right.
                ++line_;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r') continue;
            int d = hexDigit(c);
            if (d < 0) throw Failure(line_, "bad character in byte data");
            if (high < 0) {
                high = d;
            } else {
                out += static_cast<char>(high * 16 + d);
                high = -1;
            }
        }
        if (high >= 0) throw Failure(line_, "odd number of hex digits");
        return out;
    }

    // Reads a decimal number or one with 0x, either with a minus sign. The range of the field is
    // checked later, by TextReader::numbers.
    int64_t number() {
        bool negative = s_[i_] == '-';
        if (negative) ++i_;
        int64_t v = 0;
        int digits = 0;
        if (i_ + 1 < s_.size() && s_[i_] == '0' && (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X')) {
            // The prefix does not count as digits, so "0x" alone fails below as a bad number.
            i_ += 2;
            for (int d; i_ < s_.size() && (d = hexDigit(s_[i_])) >= 0; ++i_, ++digits) {
                v = v * 16 + d;
                // Testing after each digit keeps v far from overflow: at most 2^40 is multiplied
                // by 16 before the next test.
                if (v > (int64_t(1) << 40)) throw Failure(line_, "number too large");
            }
        } else {
            for (; i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9'; ++i_, ++digits) {
                v = v * 10 + (s_[i_] - '0');
                if (v > (int64_t(1) << 40)) throw Failure(line_, "number too large");
            }
        }
        if (digits == 0) throw Failure(line_, "bad number");
        // A letter right after the digits is an error; otherwise 12ab would fall apart into a
        // number and a name.
        if (i_ < s_.size() && isIdentStart(s_[i_])) throw Failure(line_, "bad number");
        return negative ? -v : v;
    }

    std::string_view s_;
    size_t i_ = 0;
    int line_ = 1;
};

// Recursive descent with one token of lookahead. The token list does not change after
// construction, so references from peek() and next() stay valid through nested values.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    std::vector<std::pair<std::string, Value>> file() {
        std::vector<std::pair<std::string, Value>> out;
        while (peek().kind != Token::kEnd) {
            const Token& kw = next();
            if (kw.kind != Token::kIdent || kw.text != "resource") throw Failure(kw.line, "expected 'resource'");
            const Token& name = next();
            if (name.kind != Token::kString) throw Failure(name.line, "expected the resource name in quotes");
            Value v = value(false);
            out.emplace_back(name.text, std::move(v));
        }
        return out;
    }

private:
    const Token& peek() const { return t_[pos_]; }
    const Token& next() {
        const Token& t = t_[pos_];
        // The end token is never passed. Reading on at the end returns it again, and the caller's
        // test of the kind then fails with a message.
        if (t.kind != Token::kEnd) ++pos_;
        return t;
    }

    // inList: scalars stand alone as items.
    Value value(bool inList) {
        const Token& t = peek();
        Value v;
        v.line = t.line;
        switch (t.kind) {
            case Token::kIdent:
                // The word null is taken before class names are considered, so no class of that
                // name could be written.
                if (t.text == "null") {
                    next();
                    v.kind = Value::kNull;
                    return v;
                }
                v.className = next().text;
                if (peek().kind != Token::kLBrace) throw Failure(peek().line, "expected '{' after " + v.className);
                [[fallthrough]];
            case Token::kLBrace:
                next();
                v.kind = Value::kObject;
                while (peek().kind != Token::kRBrace) {
                    // When the closing brace is missing, this returns the end token and the next
                    // test ends the loop with a Failure.
                    const Token& f = next();
                    if (f.kind != Token::kIdent) throw Failure(f.line, "expected a field name");
                    if (next().kind != Token::kEquals) throw Failure(f.line, "expected '=' after " + f.text);
                    // A repeated name is refused because TextReader::find stops at the first match
                    // and would pass over the second.
                    for (const Field& g : v.fields)
                        if (g.name == f.text) throw Failure(f.line, "field " + f.text + " given twice");
                    v.fields.push_back(Field{f.text, value(false)});
                }
                next();
                return v;
            case Token::kLBracket:
                next();
                v.kind = Value::kList;
                while (peek().kind != Token::kRBracket) {
                    // Gives a clearer message than value() would on meeting the end.
                    if (peek().kind == Token::kEnd) throw Failure(peek().line, "unterminated list");
                    v.items.push_back(value(true));
                }
                next();
                return v;
            case Token::kHex:
                v.kind = Value::kHex;
                v.bytes = next().text;
                return v;
            case Token::kString:
            case Token::kNumber:
                v.kind = Value::kScalars;
                do {
                    // Outside a list the run goes on until a token that is neither string nor
                    // number, usually the next field's name. Inside a list "1 2 3" makes three
                    // values.
                    v.scalars.push_back(next());
                } while (!inList && (peek().kind == Token::kString || peek().kind == Token::kNumber));
                return v;
            default:
                throw Failure(t.line, "expected a value");
        }
    }

    std::vector<Token> t_;
    size_t pos_ = 0;
};

// Building recurses: a reader that meets a nested object calls these again, and they start a
// reader for that object.
std::unique_ptr<GkObject> buildObject(const Value& v, const GkClass* expected, const char* field);
void readInto(GkObject& o, const Value& v);

// Fills an object's fields from its text.
class TextReader : public GkRecordIO {
public:
    // Keeps a reference and a pointer, so the node and the class name must outlive the reader.
    explicit TextReader(const Value& node, const char* className) : node_(node), className_(className) {}

    // To be called after transferRecord. A field that was never asked for is an error, which
    // catches misspelled names that would otherwise silently leave a default in place.
    void finish() {
        for (const Field& f : node_.fields)
            if (!used_.count(f.name))
                throw Failure(f.value.line, std::string("unknown field ") + f.name + " in " + className_);
    }

    bool reading() const override { return true; }
    // Always true, since faults leave by exception and no failed state can remain.
    bool ok() const override { return true; }
    void invalid(const char* name) override {
        throw Failure(node_.line,
                      std::string("bad value") + (name ? std::string(" of ") + name : "") + " in " + className_);
    }
    void notArchivable(const char* cls) override {
        throw Failure(node_.line, std::string("class ") + cls + " cannot be stored");
    }
    void version(int) override {}
    void i32(const char* n, int32_t& v) override {
        // A field missing from the text leaves the variable untouched, so the object keeps its
        // default. The other readers of single values do the same.
        if (const Value* x = find(n)) v = static_cast<int32_t>(number(*x, n, INT32_MIN, INT32_MAX));
    }
    void i16(const char* n, int16_t& v) override {
        if (const Value* x = find(n)) v = static_cast<int16_t>(number(*x, n, INT16_MIN, INT16_MAX));
    }
    void bits16(const char* n, uint16_t& v) override {
        // Accepts the signed and the unsigned spelling of 16 bits: -1 and 0xffff both store
        // 0xFFFF.
        if (const Value* x = find(n)) v = static_cast<uint16_t>(number(*x, n, INT16_MIN, 0xFFFF));
    }
    void byte(const char* n, uint8_t& v) override {
        if (const Value* x = find(n)) v = static_cast<uint8_t>(number(*x, n, 0, 255));
    }
    void flag(const char* n, bool& v) override {
        if (const Value* x = find(n)) v = number(*x, n, 0, 1) != 0;
    }
    void colour(const char* n, GkColour& c) override {
        const Value* x = find(n);
        if (!x) return;
        std::vector<int64_t> v = numbers(*x, n, 3, 0, 255);
        c = GkColour{static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2])};
    }
    void string(const char* n, std::string& s) override {
        if (const Value* x = find(n)) s = strings(*x, n, 1)[0];
    }
    void callback(const char* n, GkCallback& cb, GkObject*) override {
        const Value* x = find(n);
        if (!x) return;
        std::vector<std::string> s = strings(*x, n, 2);
        // Just the two names are stored; the member of the callback is left as it was.
        cb.className = s[0];
        cb.methodName = s[1];
    }
    GkWindow* findClient(const std::string&) override { return nullptr; }
    void value(const char* n, GkObject& o, GkStored) override {
        const Value* x = find(n);
        if (!x) return;
        // Undoes the short form in which renderObject writes a GkString.
        if (x->kind == Value::kScalars && &o.classRecord() == &GkString::staticClass()) {
            static_cast<GkString&>(o).setText(strings(*x, n, 1)[0]);
            return;
        }
        // The object already exists inside its owner and is filled in place, so a class given in
        // the text must be its own; a derived one cannot take its place.
        if (x->kind != Value::kObject || (!x->className.empty() && x->className != o.className()))
            throw Failure(x->line, std::string(n) + " must be a " + o.className());
        readInto(o, *x);
    }
    void object(const char* n, std::unique_ptr<GkObject>& o, const GkClass* expected, GkStored) override {
        // A field given as null empties the pointer, while a missing field leaves the object that
        // was there.
        if (const Value* x = find(n)) o = buildObject(*x, expected, n);
    }
    void objects(const char* n, std::vector<std::unique_ptr<GkObject>>& list,
                 bool (*accept)(const GkObject&)) override {
        const Value* x = find(n);
        if (!x) return;
        // Cleared only once the field is known to be present: "[ ]" empties the list, and no field
        // keeps it.
        list.clear();
        for (const Value& item : listOf(*x, n)) {
            std::unique_ptr<GkObject> o = buildObject(item, nullptr, n);
            // A null item is kept as a null entry, without asking accept.
            if (o && accept && !accept(*o))
                throw Failure(item.line, std::string(o->className()) + " does not belong in " + n);
            list.push_back(std::move(o));
        }
    }
    void ints(const char* n, std::vector<int32_t>& list) override {
        const Value* x = find(n);
        if (!x) return;
        list.clear();
        for (const Value& item : listOf(*x, n))
            list.push_back(static_cast<int32_t>(number(item, n, INT32_MIN, INT32_MAX)));
    }
    void points(const char* n, std::vector<GkPoint>& points) override {
        std::vector<int32_t> v;
        // Read as one flat list and paired below: [ 10 20 30 40 ] gives (10, 20) and (30, 40). An
        // odd count is an error.
        ints(n, v);
        if (!find(n)) return;
        if (v.size() % 2) throw Failure(find(n)->line, std::string(n) + " needs x y pairs");
        points.clear();
        for (size_t i = 0; i < v.size(); i += 2) points.push_back(GkPoint{v[i], v[i + 1]});
    }
    void elements(const char* n, int32_t& count, int32_t& elementSize, std::string& bytes) override {
        // The element size comes first because the count is worked out from it.
        i32("elementSize", elementSize);
        const Value* data = find(n);
        if (data) bytes = hexOf(*data, n);
        if (elementSize < 0) invalid("elementSize");
        // The count may be left out: 12 bytes of size 4 give 3. A count in the text replaces the
        // derived one and must pass the same test below.
        count = elementSize > 0 ? static_cast<int32_t>(bytes.size() / static_cast<size_t>(elementSize)) : 0;
        i32("count", count);
        // The elements must cover the bytes exactly: 10 bytes of size 4 derive a count of 2, and 8
        // is not 10, so they are refused. The product is taken in 64 bits, where it cannot wrap.
        if (count < 0 || static_cast<uint64_t>(count) * static_cast<uint64_t>(elementSize) != bytes.size())
            invalid("count");
    }
    void image(const char* n, GkDib& dib) override {
        const Value* x = find(n);
        if (!x) return;
        // The writer puts null for an empty picture, so null makes one again here.
        if (x->kind == Value::kNull) {
            dib = GkDib();
            return;
        }
        std::string why;
        if (!GkDib::fromBmpFile(hexOf(*x, n), dib, &why)) throw Failure(x->line, std::string(n) + ": " + why);
    }
    void attachments(std::array<GkAttachment, 4>& sides) override {
        static const char* names[4] = {"attachTop", "attachBottom", "attachLeft", "attachRight"};
        for (int i = 0; i < 4; ++i) {
            const Value* x = find(names[i]);
            if (!x) continue;
            std::vector<int64_t> v = numbers(*x, names[i], 3, INT32_MIN, INT32_MAX);
            GkAttachment& a = sides[static_cast<size_t>(i)];
            a.kind = static_cast<int32_t>(v[0]);
            a.offset = static_cast<int32_t>(v[1]);
            a.siblingIndex = static_cast<int32_t>(v[2]);
            // The text knows a sibling by index alone; a pointer from before need not fit the new
            // index.
            a.sibling = nullptr;
        }
    }
    void children(GkWindow& w) override {
        // Unlike other fields, a missing focus or tabOrder does not keep the window's own value: 0
        // and an empty order are set.
        int32_t focus = 0;
        i32("focus", focus);
        std::vector<int32_t> order;
        ints("tabOrder", order);
        const Value* x = find("children");
        if (x) {
            for (const Value& item : listOf(*x, "children")) {
                // With GkWindow expected, buildObject refuses other classes, and the static_cast
                // below depends on that.
                std::unique_ptr<GkObject> o = buildObject(item, &GkWindow::staticClass(), "children");
                if (!o) throw Failure(item.line, "a child cannot be null");
                // release() hands the object over to the new pointer, so it has one owner all the
                // way into the window.
                w.adoptChild(std::unique_ptr<GkWindow>(static_cast<GkWindow*>(o.release())));
            }
        }
        // Set after the children have been adopted, so that the window already holds them.
        w.setStoredFocusIndex(focus);
        w.setTabOrder(std::move(order));
    }

private:
    // Also marks the field as used, which finish() relies on. A method that reads a field must
    // therefore come through here.
    const Value* find(const char* name) {
        if (!name) return nullptr;
        for (const Field& f : node_.fields) {
            if (f.name == name) {
                used_.insert(f.name);
                return &f.value;
            }
        }
        return nullptr;
    }
    // Demands exactly count numbers, each from lo to hi. The test is made on 64-bit values, so the
    // narrowing casts in the callers lose nothing.
    std::vector<int64_t> numbers(const Value& v, const char* n, size_t count, int64_t lo, int64_t hi) {
        if (v.kind != Value::kScalars || v.scalars.size() != count)
            throw Failure(v.line, std::string(n) + " needs " + std::to_string(count) + " number(s)");
        std::vector<int64_t> out;
        for (const Token& t : v.scalars) {
            if (t.kind != Token::kNumber || t.number < lo || t.number > hi)
                throw Failure(v.line, std::string(n) + ": number out of range");
            out.push_back(t.number);
        }
        return out;
    }
    int64_t number(const Value& v, const char* n, int64_t lo, int64_t hi) { return numbers(v, n, 1, lo, hi)[0]; }
    std::vector<std::string> strings(const Value& v, const char* n, size_t count) {
        if (v.kind != Value::kScalars || v.scalars.size() != count)
            throw Failure(v.line, std::string(n) + " needs " + std::to_string(count) + " string(s)");
        std::vector<std::string> out;
        for (const Token& t : v.scalars) {
            if (t.kind != Token::kString) throw Failure(v.line, std::string(n) + " needs strings in quotes");
            out.push_back(t.text);
        }
        return out;
    }
    // The reference points into the parsed tree, which outlives the reader.
    const std::vector<Value>& listOf(const Value& v, const char* n) {
        if (v.kind != Value::kList) throw Failure(v.line, std::string(n) + " needs a list in [ ]");
        return v.items;
    }
    std::string hexOf(const Value& v, const char* n) {
        if (v.kind != Value::kHex) throw Failure(v.line, std::string(n) + " needs byte data in < >");
        return v.bytes;
    }

    const Value& node_;
    const char* className_;
    std::set<std::string> used_;
};

void readInto(GkObject& o, const Value& v) {
    TextReader r(v, o.className());
    o.transferRecord(r);
    // Unknown fields can be told only after transferRecord has asked for all it wants. recordRead
    // comes last and is reached only when the whole text of the object was accepted.
    r.finish();
    o.recordRead();
}

// Makes the object a value describes, or null for the word null; callers that need an object test
// for that. The field name serves the messages alone.
std::unique_ptr<GkObject> buildObject(const Value& v, const GkClass* expected, const char* field) {
    if (v.kind == Value::kNull) return nullptr;
    if (v.kind == Value::kScalars) {
        // A single quoted string stands for a GkString, but only where nothing special is expected
        // or a GkString may stand for the expected class.
        if (v.scalars.size() == 1 && v.scalars[0].kind == Token::kString &&
            (!expected || isa(&GkString::staticClass(), expected)))
            return std::make_unique<GkString>(v.scalars[0].text);
        throw Failure(v.line, std::string(field) + " needs an object");
    }
    if (v.kind != Value::kObject) throw Failure(v.line, std::string(field) + " needs an object");
    // The class named in the text wins; without a name the expected class is made. With neither,
    // as for a whole resource, the text is refused.
    const GkClass* cls = v.className.empty() ? expected : GkClass::find(v.className.c_str());
    if (!cls)
        throw Failure(v.line, v.className.empty() ? "the class of " + std::string(field) + " must be named"
                                                  : "unknown class " + v.className);
    // Tested before anything is created, so that callers may cast the result to the expected
    // class.
    if (expected && !isa(cls, expected))
        throw Failure(v.line, std::string(cls->name()) + " cannot stand for " + expected->name());
    std::unique_ptr<GkObject> o = cls->create();
    if (!o) throw Failure(v.line, "cannot make a " + std::string(cls->name()));
    readInto(*o, v);
    return o;
}

}  // namespace

// No class is expected at the top, so the text names it, except for a GkString, which is written
// as its quoted text alone.
std::string QWrscToText(const std::string& name, const GkObject& object) {
    GkRegisterLibraryClasses();
    return "resource " + quote(name) + " " + renderObject(&object, nullptr, 0) + "\n";
}

bool QWrscParse(std::string_view text, std::vector<QWrscResource>& out, std::string* error) {
    GkRegisterLibraryClasses();
    try {
        Parser p(Lexer(text).run());
        // The whole text is parsed before the first object is built, so a syntax error anywhere
        // leaves out as it was. The tree lives until the loop ends, as the readers need.
        for (auto& [name, value] : p.file()) {
            if (name.empty()) throw Failure(value.line, "a resource needs a name");
            std::unique_ptr<GkObject> o = buildObject(value, nullptr, "resource");
            if (!o) throw Failure(value.line, "a resource cannot be null");
            // Resources are appended, and out is not cleared first. When a later one cannot be
            // built, those before it remain in out although the result is false.
            out.push_back(QWrscResource{name, std::move(o)});
        }
        return true;
    } catch (const Failure& f) {
        if (error) *error = f.message();
        return false;
    }
}
