// The log's bytes as the next open reads them: a log of this version
// counts only the segments that check, and a change whose commit segment
// is whole is written into the index again whatever of it the index lost;
// logs of earlier versions (segments of old images under a head "IXUJ";
// a 16-byte head and images without segments, never flushed) are still
// taken back, but the oldest's head alone cuts nothing.
#include <cstring>
#include <string>

#include "bank/index/ixUndoLog.h"
#include "tests/bank/index/ixTestHelpers.h"

using namespace ixtest;

namespace {

void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char(v >> (24 - 8 * i)));
}

uint32_t fnv(uint32_t h, const std::string& bytes) {
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    return h;
}

// An image of the block as earlier versions and this one write it.
std::string image(uint32_t change, int32_t block, const std::string& bytes) {
    std::string numbers;
    put32(numbers, change);
    put32(numbers, uint32_t(block));
    std::string out = "IXUI";
    put32(out, change);
    put32(out, uint32_t(block));
    put32(out, fnv(fnv(2166136261u, numbers), bytes));
    return out + bytes;
}

// A head of this version (or, by its magic, of the version before), running or not.
std::string head(uint32_t change, bool running, uint32_t blocks, const char* magic = "IXRJ") {
    std::string h = magic;
    put32(h, change);
    put32(h, running ? 1 : 0);
    put32(h, blocks);
    h.resize(28, '\0');
    put32(h, fnv(2166136261u, h));
    return h;
}

std::string oldHead(uint32_t change, uint32_t blocks) {
    std::string head = "IXUL";
    put32(head, change);
    put32(head, 1);
    put32(head, blocks);
    return head;
}

class UndoLogFormat : public IndexTest {
protected:
    void SetUp() override {
        create();
        ASSERT_EQ(ixSetWriteMode(&f, kIxWriteBatch), kIxOk);
        for (int32_t key = 0; f.core->header.highWater < 4; ++key) ASSERT_EQ(add(key, dataFor(key, 60)), kIxOk);
        ASSERT_EQ(ixClose(&f), kIxOk);
        before = bytes();
    }
    std::string block(int n) const { return before.substr(size_t(n) * kIxBlockSize, kIxBlockSize); }
    // Node 1's block (block 2) overwritten with other bytes, as a change left it.
    void damageNode() {
        std::string changed = before;
        for (size_t i = 2 * kIxBlockSize; i < 3 * kIxBlockSize; ++i) changed[i] = char(0x5A);
        qwtest::writeFile(path, changed);
    }
    // A change of every record's data, flushed: the index as it left it,
    // and its log as a power cut right after the flush can leave it (the
    // change committed, its head running).
    void commitChange(std::string* after, std::string* runningLog) {
        reopen();
        ixKeepUndoLog(&f, log);
        ASSERT_EQ(ixSetWriteMode(&f, kIxWriteDeferred), kIxOk);
        for (int32_t key = 0; find(key) == kIxOtherRecord; ++key) {
            const std::string data = dataFor(key + 1, 60);
            ASSERT_EQ(ixUpdateCurrent(&f, 2, data.data(), int32_t(data.size())), kIxOk) << key;
        }
        ASSERT_EQ(ixFlush(&f), kIxOk);
        *after = bytes();
        *runningLog = qwtest::readFile(log);
        ASSERT_GT(runningLog->size(), 32u);
        ASSERT_EQ(runningLog->compare(32, 4, "IXUC"), 0) << "one segment commits the change";
        const std::string started = runningLog->substr(0, 32);
        ASSERT_EQ(started, head(get32(started, 4), true, get32(started, 12)));
        // The close's own change is no part of it.
        ASSERT_EQ(ixClose(&f), kIxOk);
        qwtest::writeFile(path, *after);
    }
    static uint32_t get32(const std::string& s, size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = v << 8 | uint8_t(s[at + i]);
        return v;
    }
    std::string log = dir.file("bank.j");
    std::string before;
};

TEST_F(UndoLogFormat, ACommittedChangeOverTheIndexItLeftChangesNothing) {
    std::string after, runningLog;
    commitChange(&after, &runningLog);
    ASSERT_FALSE(after == before);
    qwtest::writeFile(log, runningLog);
    EXPECT_TRUE(ixUndoLogPending(log));
    int restored = -1;
    ASSERT_EQ(ixRollBackUndoLog(path, log, &restored), kIxOk);
    EXPECT_TRUE(bytes() == after) << "a change reported done stays done";
    EXPECT_FALSE(qwsys::fileExists(log));
}

TEST_F(UndoLogFormat, ACommittedChangeTheIndexLostIsWrittenAgain) {
    std::string after, runningLog;
    commitChange(&after, &runningLog);
    // Each block the change wrote, in turn: never written (its old bytes),
    // or torn (its first half new, the rest old); and the file's end cut
    // where the change had made it longer.
    for (size_t block = 0; block * kIxBlockSize < after.size(); ++block) {
        const size_t at = block * kIxBlockSize;
        if (at + kIxBlockSize > before.size() || after.compare(at, kIxBlockSize, before, at, kIxBlockSize) == 0) continue;
        for (const size_t kept : {size_t(0), size_t(kIxBlockSize / 2)}) {
            SCOPED_TRACE(testing::Message() << "block " << block << ", " << kept << " new bytes");
            std::string state = after;
            state.replace(at + kept, kIxBlockSize - kept, before, at + kept, kIxBlockSize - kept);
            if (state == after) continue;  // the block's new bytes all in its first half
            qwtest::writeFile(path, state);
            qwtest::writeFile(log, runningLog);
            int restored = 0;
            ASSERT_EQ(ixRollBackUndoLog(path, log, &restored), kIxOk);
            EXPECT_GT(restored, 0);
            EXPECT_TRUE(bytes() == after);
        }
    }
    if (after.size() > before.size()) {
        qwtest::writeFile(path, after.substr(0, before.size()));
        qwtest::writeFile(log, runningLog);
        int restored = 0;
        ASSERT_EQ(ixRollBackUndoLog(path, log, &restored), kIxOk);
        EXPECT_TRUE(bytes() == after);
    }
}

TEST_F(UndoLogFormat, AChangeWhoseCommitIsNotWholeChangesNothing) {
    std::string after, runningLog;
    commitChange(&after, &runningLog);
    // The index is written only after the commit's flush: a commit torn
    // anywhere (a byte of its new images, its last byte, its end cut)
    // leaves the index as the change found it.
    // The commit's bytes: its head, its old images, its new ones (zeros
    // follow them where the log grew by a step).
    const size_t table = 32 + 16 + size_t(get32(runningLog, 40)) * 1040;
    const size_t used = table + 12 + size_t(get32(runningLog, table)) * 1028;
    ASSERT_LE(used, runningLog.size());
    for (const size_t at : {used / 2, used - 1}) {
        std::string torn = runningLog;
        torn[at] ^= 1;
        qwtest::writeFile(path, before);
        qwtest::writeFile(log, torn);
        EXPECT_FALSE(ixUndoLogPending(log));
        int restored = -1;
        ASSERT_EQ(ixRollBackUndoLog(path, log, &restored), kIxOk);
        EXPECT_EQ(restored, 0);
        EXPECT_TRUE(bytes() == before) << at;
    }
    qwtest::writeFile(path, before);
    qwtest::writeFile(log, runningLog.substr(0, used - 1));
    int restored = -1;
    ASSERT_EQ(ixRollBackUndoLog(path, log, &restored), kIxOk);
    EXPECT_TRUE(bytes() == before);
}

TEST_F(UndoLogFormat, ALogOfTheVersionBeforeIsReadAsItWas) {
    // Its head "IXUJ" and a finishing segment "IXUF" holding node 1's old
    // block and the check of the bytes the change left there: an index that
    // matches it keeps the change, one that does not is taken back.
    damageNode();
    const std::string changed = bytes();
    auto check64 = [](const std::string& block) {
        uint64_t h = 14695981039346656037ull;
        for (size_t at = 0; at < block.size(); at += 8) {
            uint64_t word = 0;
            for (int i = 7; i >= 0; --i) word = word << 8 | uint8_t(block[at + size_t(i)]);
            h = (h ^ word) * 1099511628211ull;
        }
        return h;
    };
    auto put64 = [](std::string& s, uint64_t v) {
        put32(s, uint32_t(v >> 32));
        put32(s, uint32_t(v));
    };
    const std::string h = head(5, true, uint32_t(before.size() / kIxBlockSize), "IXUJ");
    const std::string img = image(5, 2, block(2));
    std::string table;
    put32(table, 1);
    put64(table, changed.size());
    put32(table, 2);
    put64(table, check64(changed.substr(2 * kIxBlockSize, kIxBlockSize)));
    std::string segment = "IXUF";
    put32(segment, 5);
    put32(segment, 1);
    put32(segment, fnv(fnv(fnv(2166136261u, segment), img.substr(12, 4)), table));
    const std::string oldLog = h + segment + img + table;
    qwtest::writeFile(log, oldLog);
    EXPECT_TRUE(ixUndoLogPending(log));
    int restored = -1;
    ASSERT_EQ(ixRollBackUndoLog(path, log, &restored), kIxOk);
    EXPECT_EQ(restored, 0);
    EXPECT_TRUE(bytes() == changed) << "the change reached the index whole";
    // Node 1's block torn: its old bytes come back.
    std::string torn = changed;
    torn.replace(2 * kIxBlockSize + 512, 512, before, 2 * kIxBlockSize + 512, 512);
    qwtest::writeFile(path, torn);
    qwtest::writeFile(log, oldLog);
    ASSERT_EQ(ixRollBackUndoLog(path, log, &restored), kIxOk);
    EXPECT_EQ(restored, 1);
    EXPECT_TRUE(bytes() == before);
}

TEST_F(UndoLogFormat, ALogOfAnEarlierVersionIsStillTakenBack) {
    damageNode();
    qwtest::writeFile(log, oldHead(3, uint32_t(before.size() / kIxBlockSize)) + image(3, 2, block(2)));
    int restored = 0;
    ASSERT_EQ(ixRollBackUndoLog(path, log, &restored), kIxOk);
    EXPECT_EQ(restored, 1);
    EXPECT_TRUE(bytes() == before);
    EXPECT_FALSE(qwsys::fileExists(log));
}

TEST_F(UndoLogFormat, TheHeadAloneOfAnEarlierLogCutsNothing) {
    // A head that says the file was one block long when the change began:
    // all that a power cut kept of a change that ended long after.
    qwtest::writeFile(log, oldHead(3, 1));
    int restored = 0;
    ASSERT_EQ(ixRollBackUndoLog(path, log, &restored), kIxOk);
    EXPECT_EQ(restored, 0);
    EXPECT_TRUE(bytes() == before) << "a sound file is not cut short";
    EXPECT_FALSE(qwsys::fileExists(log));
}

TEST_F(UndoLogFormat, OnlyTheSegmentsThatCheckAreTakenBack) {
    // A log of the version before: two segments of a change; the second
    // never reached the disk whole (one byte of its image is off), so none
    // of its writes followed it.
    std::string logHead = head(7, true, uint32_t(before.size() / kIxBlockSize), "IXUJ");
    auto segment = [](uint32_t change, const std::string& img) {
        std::string s = "IXUS";
        put32(s, change);
        put32(s, 1);
        put32(s, fnv(fnv(2166136261u, s), img.substr(12, 4)));
        return s + img;
    };
    damageNode();
    std::string second = segment(7, image(7, 3, std::string(kIxBlockSize, 'x')));
    second[40] ^= 1;
    qwtest::writeFile(log, logHead + segment(7, image(7, 2, block(2))) + second);
    int restored = 0;
    ASSERT_EQ(ixRollBackUndoLog(path, log, &restored), kIxOk);
    EXPECT_EQ(restored, 1);
    EXPECT_TRUE(bytes() == before);
    // A head that does not check undoes nothing.
    damageNode();
    logHead[5] ^= 1;
    qwtest::writeFile(log, logHead + segment(7, image(7, 2, block(2))));
    ASSERT_EQ(ixRollBackUndoLog(path, log, &restored), kIxOk);
    EXPECT_EQ(restored, 0);
}

}  // namespace
