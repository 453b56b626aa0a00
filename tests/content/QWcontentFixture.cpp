/*
 * Starts the text engine for each test on the shared vlMainMemGlobals and vlMainGlobals, and
 * copies bytes between std::string and the engine's documents and memory blocks. The engine runs
 * on the memory manager, so memory starts first and stops last, and the bank is closed before
 * either stops. A bank must be open before compressed or loadPiece, which use its codec and data
 * file.
 */
#include "tests/content/QWcontentFixture.h"

#include <cstring>

#include "system/QWsysFile.h"
#include "richtext/core/vlError.h"
#include "richtext/core/vlGlobals.h"
#include "richtext/core/vlText.h"
#include "richtext/display/vlDisplayServices.h"
#include "richtext/display/vlTextInsert.h"

void ContentTest::SetUp() {
    vlInstallDisplayServices();
    vlMemoryStartup(&vlMainMemGlobals, 0);
    vlStartup(&vlMainGlobals, &vlMainMemGlobals);
}

void ContentTest::TearDown() {
    // A test that made no bank leaves the pointer null.
    if (bank) bank->close();
    bank.reset();
    vlShutdown(&vlMainGlobals);
    vlMemoryShutdown(&vlMainMemGlobals);
}

QWqBank& ContentTest::newBank() {
    bank = std::make_unique<QWqBank>(nullptr);
    path = dir.file("bank.1");
    // A new bank each time: one left by an earlier call is not replaced
    // without a host to say so.
    for (const char* file : {"bank.1", "bank.i"}) qwsys::fileDelete(dir.file(file));
    bank->setDefaults();
    EXPECT_TRUE(bank->create(path));
    EXPECT_TRUE(bank->open(path, QWbankOpen::Quiet));
    EXPECT_TRUE(bank->loadChapterList());
    int position = bank->findChapterByName("1");
    if (position < 0) position = bank->addChapter(1, "", "Cells");
    bank->readChapter(position);
    return *bank;
}

vlDocRef ContentTest::docWith(const std::string& text) {
    vlDocRef d = vlNewDefaultDoc(&vlMainGlobals);
    vlUsing<vlDoc> doc(d);
    vlInsertData(doc.get(), reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()), 0);
    return d;
}

std::string ContentTest::textOf(vlDocRef d) {
    vlUsing<vlDoc> doc(d);
    std::string s(static_cast<size_t>(doc->textSize), '\0');
    vlCopyTextBytes(doc.get(), 0, doc->textSize, reinterpret_cast<uint8_t*>(s.data()));
    return s;
}

vlMemRef ContentTest::bytes(std::string_view s) {
    vlMemRef r = vlNewMemory(&vlMainMemGlobals, 1, static_cast<int32_t>(s.size()), 512, 0);
    if (!s.empty()) std::memcpy(vlUseMemory(r), s.data(), s.size());
    vlUnuseMemory(r);
    return r;
}

std::string ContentTest::contents(vlMemRef r) {
    // The length comes from the block's count, so zero bytes inside are kept, and the copy is
    // complete before the block is let go.
    std::string s(static_cast<const char*>(vlUseMemory(r)), static_cast<size_t>(vlGetMemoryCount(r)));
    vlUnuseMemory(r);
    return s;
}

std::string ContentTest::compressed(const std::string& b) {
    vlMemRef in = bytes(b);
    vlMemRef out = vlNewMemory(&vlMainMemGlobals, 1, 0, 512, 0);
    EXPECT_EQ(bank->codec().compress(in, out), 0);
    std::string s = contents(out);
    vlDisposeMemory(in);
    vlDisposeMemory(out);
    return s;
}

bool ContentTest::loadPiece(QWqItem& item, const QWelementTable& table, int32_t at, int entry, void* measuring) {
    QWstoredBody body;
    body.table = table;
    body.stored = true;
    // The table is in the body before the read, and a failed read returns before the item is
    // touched. The entry is not range-checked, so it must index a piece that was read.
    if (!QWreadBodyPieces(bank->dataFile(), bank->codec(), at, body)) return false;
    return item.load(body.pieces[static_cast<size_t>(entry)], table, entry, measuring);
}
