// The readers of outside input, each as one function of a byte string that
// libFuzzer drives (the fuzz programs) and that the replay test runs over
// every kept input.  A target returns 0; it aborts when the reader breaks a
// promise it makes (a file it must leave alone was changed, a result it
// must make sound is not), and the sanitizers catch everything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QWAppView;
class QWclipboard;

namespace qwfuzz {

using TargetProc = int (*)(const uint8_t* data, size_t size);

struct Target {
    const char* name;  // also the folder of its inputs under fuzz/corpus and fuzz/regressions
    TargetProc run;
};

const std::vector<Target>& targets();
const Target* findTarget(std::string_view name);

// LZW expand, then compress and expand the result again.
int lzwExpand(const uint8_t* data, size_t size);
// The stored-document reader: read, write back (all keys and the end
// record), read again.
int storedDocument(const uint8_t* data, size_t size);
// A stored document read, then exported through the plain-text, RTF and
// HTML filters, whole and as fragments.
int documentExport(const uint8_t* data, size_t size);
// A resource file: list and read every object; the file stays as it was.
int resourceFile(const uint8_t* data, size_t size);
// An index file opened with its own key list: walk, verify, add and delete,
// verify again.
int indexFile(const uint8_t* data, size_t size);
// A bank (data and index file, see splitPair): check, open, read every
// chapter, question and figure, expand and read every piece.
int bankPair(const uint8_t* data, size_t size);
// Chapter > Import of every chapter of a bank (a pair as above) into a
// small sound bank, which stays sound; the other bank stays as it was.
int chapterImport(const uint8_t* data, size_t size);
// An old bank (a pair as above) converted: the old files stay as they were
// and a finished conversion passes the bank check.
int oldBankConverter(const uint8_t* data, size_t size);
// A BMP file read and made a device bitmap.
int bmpFile(const uint8_t* data, size_t size);
// A metafile picture on the clipboard (its clipboard form) fetched, pasted
// into a picture item, drawn, rendered and prepared for storing.
int pastedMetafile(const uint8_t* data, size_t size);
// A shortcut (.lnk) file parsed and resolved.
int shortcutFile(const uint8_t* data, size_t size);
// Tagged import text imported into a small bank, which stays sound.
int textImport(const uint8_t* data, size_t size);

// A test file opened on its bank as given and in the other byte order,
// every header block read, every version's order computed, saved and
// opened again, and used as a template.
int testFile(const uint8_t* data, size_t size);
// A test file opened by the program's frame (File > Open Test) with the
// bank it names and its windows, then closed with its bank.
int appTestFile(const uint8_t* data, size_t size);
// A metafile (or the clipboard's picture form of one) checked, walked,
// copied and played.
int metafile(const uint8_t* data, size_t size);
// A question (or figure) body of a bank loaded, laid out, written as text,
// drawn and validated.
int questionBody(const uint8_t* data, size_t size);
// A stored document read, laid out, drawn, copied and pasted into itself.
int documentUse(const uint8_t* data, size_t size);
// Clipboard content from other programs taken as an item, rich text and a
// picture.
int clipboardContent(const uint8_t* data, size_t size);
// Clipboard content as other programs put it (text, an image, a placeable
// metafile) taken as the paste commands take it: rich text, a picture item.
int otherProgramClipboard(const uint8_t* data, size_t size);
// A bank (a pair as above) opened by the program's frame with its windows,
// then closed.
int appBank(const uint8_t* data, size_t size);
// The help file parsed and searched.
int helpFile(const uint8_t* data, size_t size);

// A body (element table, then pieces) stored as question or figure 1 of a
// bank of one chapter, loaded, laid out, written as text, drawn and
// validated.
void useBody(std::string_view body, bool figure);

// A test file with its header and its blocks' tables in the other byte
// order (little-endian and the Macintosh's big-endian); bytes that hold no
// header come back as they were.
std::string otherByteOrder(std::string bytes);
// A test of two questions with header blocks, made on the sample bank, in
// both byte orders.
std::vector<std::string> testFileSeeds();

// Clipboard input of formats, each chosen by its number in the list the
// clipboard target reads: 0 item body, 1 information record, 2 rich text,
// 3 PICT, 4 plain text, 5 DIB, 6 metafile picture, 7 bitmap.
std::string clipboardInput(const std::vector<std::pair<int, std::string>>& formats);

// The frame needs the program's resource file: beside the program, or
// where the build puts it (the fuzz and test programs are one folder down).
void findResourceFile();

// The program's frame, shown, made once and kept for the run as a teacher
// keeps it across banks and tests: making one reads the resource file and
// builds every menu, which costs more than most inputs.  A target leaves it
// with nothing open.
QWAppView& sharedFrame();

// The picture a clipboard fetched pasted over a picture item, drawn,
// rendered and prepared for storing.
void pasteIntoPictureItem(QWclipboard& clipboard);

// Two files in one input: a 4-byte little-endian length, the first file's
// bytes (as many as are there), then the second file's.
void splitPair(const uint8_t* data, size_t size, std::string& first, std::string& second);
std::string joinPair(std::string_view first, std::string_view second);

// Writes small inputs for every target, made by the program's own writers,
// to dir/<target>/seed-<n>.  False with the problem.
bool writeSeeds(const std::string& dir, std::string* problem);

}  // namespace qwfuzz
