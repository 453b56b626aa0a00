// Power cuts and killed processes in the middle of the bank's commands.
// Every write, set-end, flush, file made, deleted or renamed and folder
// flush of a command is recorded (qwsys::fileRecorder); from the record the
// disk states a power cut can leave are built: at each flush and at the
// end, what earlier flushes made lasting, plus none, all, every prefix and
// each single one of the calls not yet flushed, and each write of several
// pages torn after its first.  A killed process leaves every call it made
// before the kill.  Each state is opened for writing (which takes back a
// change the undo log holds), must verify sound and hold the bank exactly
// as before or as after the command; after the command reported success,
// exactly as after.  A reader of each state (which writes nothing) sees
// the bank the open for writing leaves.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bank/QWbankBlocks.h"
#include "bank/QWbankImage.h"
#include "system/QWsysRecorder.h"
#include "tests/bank/QWbankFixture.h"
#include "tests/bank/QWoldBankBuilder.h"

using namespace banktest;
using qwsys::fileRecorder::Call;

namespace {

constexpr size_t kPage = 4096;

// What a folder holds: names to files, files to their bytes.  Files are
// numbered as the replay meets them, so a number the system gives again
// to a new file is a new file here.
struct Disk {
    std::map<std::string, int> names;
    std::map<int, std::string> bytes;
};

// A recorded call on the replay's numbering; a torn write keeps its first page.
struct Step {
    Call call;
    int file = 0;
};

std::string nameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

bool namesOnly(const Call& c) {
    return c.kind == Call::Kind::Create || c.kind == Call::Kind::Delete || c.kind == Call::Kind::Rename;
}

void apply(Disk& disk, const Step& s, bool torn = false) {
    const Call& c = s.call;
    switch (c.kind) {
        case Call::Kind::Create:
            disk.names[nameOf(c.path)] = s.file;
            disk.bytes.try_emplace(s.file);
            break;
        case Call::Kind::Write: {
            std::string& b = disk.bytes[s.file];
            size_t count = c.bytes.size();
            if (torn) count = std::min(count, kPage - size_t(c.offset) % kPage);
            if (b.size() < size_t(c.offset) + count) b.resize(size_t(c.offset) + count, '\0');
            std::memcpy(b.data() + c.offset, c.bytes.data(), count);
            break;
        }
        case Call::Kind::SetEnd: disk.bytes[s.file].resize(size_t(c.offset), '\0'); break;
        case Call::Kind::Delete: disk.names.erase(nameOf(c.path)); break;
        case Call::Kind::Rename:
            if (disk.names.contains(nameOf(c.path))) {
                disk.names[nameOf(c.to)] = disk.names[nameOf(c.path)];
                disk.names.erase(nameOf(c.path));
            }
            break;
        case Call::Kind::Flush:
        case Call::Kind::FolderFlush: break;
    }
}

bool multiPage(const Step& s) {
    return s.call.kind == Call::Kind::Write && size_t(s.call.offset) % kPage + s.call.bytes.size() > kPage;
}

// The folder as the command found it, and its calls numbered.
struct Record {
    Disk start;
    std::vector<Step> steps;
};

// The folder's files before the command, by their system numbers.
struct Start {
    std::map<uint64_t, std::string> names;
    std::map<uint64_t, std::string> bytes;
};

Record numbered(const Start& start, const std::vector<Call>& calls) {
    Record r;
    std::map<uint64_t, int> byInode;
    int next = 0;
    for (const auto& [inode, name] : start.names) {
        byInode[inode] = ++next;
        r.start.names[name] = next;
        r.start.bytes[next] = start.bytes.at(inode);
    }
    for (const Call& c : calls) {
        Step s{c, 0};
        if (c.kind == Call::Kind::Create) byInode[c.file] = ++next;
        if (c.file != 0) s.file = byInode.contains(c.file) ? byInode[c.file] : (byInode[c.file] = ++next);
        r.steps.push_back(std::move(s));
    }
    return r;
}

// Every disk a power cut can leave, at each flush (before it is made) and
// at the end; `atEnd` marks the ones left after the command's last call.
struct State {
    Disk disk;
    bool atEnd = false;
    std::string how;
};

std::vector<State> powerCutStates(const Record& r) {
    std::vector<State> states;
    Disk lasting = r.start;
    std::vector<size_t> pending;
    auto cutHere = [&](size_t at, bool end) {
        auto with = [&](const std::function<int(size_t)>& pick, const std::string& how) {
            State s{lasting, end, how + (end ? " at the end" : " before call " + std::to_string(at))};
            for (size_t i = 0; i < pending.size(); ++i) {
                const int how = pick(i);
                if (how != 0) apply(s.disk, r.steps[pending[i]], how == 2);
            }
            states.push_back(std::move(s));
        };
        with([](size_t) { return 0; }, "none unflushed");
        for (size_t j = 1; j <= pending.size(); ++j)
            with([j](size_t i) { return i < j ? 1 : 0; }, "the first " + std::to_string(j) + " unflushed");
        for (size_t k = 0; k < pending.size(); ++k) {
            with([k](size_t i) { return i == k ? 1 : 0; }, "only unflushed call " + std::to_string(pending[k]));
            if (multiPage(r.steps[pending[k]]))
                with([k](size_t i) { return i < k ? 1 : i == k ? 2 : 0; },
                     "call " + std::to_string(pending[k]) + " torn after its first page");
        }
    };
    for (size_t at = 0; at < r.steps.size(); ++at) {
        const Step& s = r.steps[at];
        if (s.call.kind == Call::Kind::Flush || s.call.kind == Call::Kind::FolderFlush) {
            cutHere(at, false);
            // What the flush makes lasting: the file's bytes, or the folder's names.
            std::vector<size_t> still;
            for (size_t p : pending) {
                const Step& q = r.steps[p];
                const bool made = s.call.kind == Call::Kind::Flush ? !namesOnly(q.call) && q.file == s.file
                                                                   : namesOnly(q.call);
                if (made) apply(lasting, q);
                else still.push_back(p);
            }
            pending = std::move(still);
        } else {
            pending.push_back(at);
        }
    }
    cutHere(r.steps.size(), true);
    return states;
}

// A killed process: every call made before the kill is on the disk.
std::vector<State> killStates(const Record& r) {
    std::vector<State> states;
    Disk disk = r.start;
    for (size_t at = 0; at <= r.steps.size(); ++at) {
        states.push_back({disk, at == r.steps.size(), "killed before call " + std::to_string(at)});
        if (at < r.steps.size()) apply(disk, r.steps[at]);
    }
    return states;
}

std::string hashOf(std::string_view bytes) { return std::to_string(std::hash<std::string_view>{}(bytes)); }

template <class Record>
std::string encoded(const Record& record, size_t size) {
    std::string bytes(size, '\0');
    record.encode(reinterpret_cast<uint8_t*>(bytes.data()));
    return hashOf(bytes);
}

// The bank as the files hold it, every record and body; the header but for
// the chapter last shown.  "no bank" when it cannot be read.
std::string canonical(const std::string& dataPath) {
    QWbankImage image;
    std::string problem;
    if (!QWloadBankImage(dataPath, image, &problem)) return "no bank: " + problem;
    QWbankHeader header = image.header;
    header.currentChapter = 0;
    std::string raw(kBankHeaderSize, '\0');
    QWencodeBankHeader(header, reinterpret_cast<uint8_t*>(raw.data()));
    std::string out = "header " + std::to_string(header.chapterCount) + " chapters, next id " +
                      std::to_string(header.nextChapterId) + ", " + hashOf(raw) + "\n";
    auto body = [&](int32_t first, int32_t count) {
        const size_t at = size_t(first) * kBlockSize, size = size_t(count) * kBlockSize;
        if (at + size > image.data.size()) return std::string("outside");
        return hashOf(std::string_view(reinterpret_cast<const char*>(image.data.data()) + at, size));
    };
    for (const auto& c : image.chapters)
        out += "chapter " + c.key + " " + encoded(c.record, QWchapterRecord::kSize) + "\n";
    for (const auto& q : image.questions)
        out += "question " + std::to_string(q.key) + " " + encoded(q.record, QWquestionIndex::kSize) + " " +
               body(q.record.firstBlock, q.record.blockCount) + "\n";
    for (const auto& f : image.figures)
        out += "figure " + std::to_string(f.key) + " " + encoded(f.record, QWfigureIndex::kBufferSize) + " " +
               body(f.record.firstBlock, f.record.blockCount) + "\n";
    for (const auto& n : image.keyWords) out += "key word " + std::to_string(n.key) + " " + n.text + "\n";
    for (const auto& n : image.difficulties) out += "difficulty " + std::to_string(n.key) + " " + n.text + "\n";
    for (const auto& e : image.bySize) out += "free " + std::to_string(e.first) + "+" + std::to_string(e.count) + "\n";
    for (const auto& e : image.byPlace) out += "placed " + std::to_string(e.first) + "+" + std::to_string(e.count) + "\n";
    return out + "records " + std::to_string(image.extraRecords) + " " + std::to_string(image.statsRecords) + "\n";
}

class PowerLoss : public BankTest {
protected:
    // A bank of two chapters made by the tool, closed.
    void SetUp() override {
        bank = dir.file("bank");
        ASSERT_EQ(qwtest::runQwtool({"bank", "create", bank, "Power"}).exitCode, 0);
        ASSERT_EQ(qwtest::runQwtool({"bank", "fill", bank, "--chapters", "2", "--questions", "6", "--figures", "1",
                                     "--seed", "7"})
                      .exitCode,
                  0);
        data = bank + ".1";
    }

    // The files of the bank's folder as they are now, by their numbers.
    std::map<uint64_t, std::string> inodes() const {
        std::map<uint64_t, std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.is_regular_file()) found[qwsys::fileRecorder::fileIdentity(e.path().string())] = e.path().filename();
        return found;
    }

    // The bank as an open for writing leaves it, from a state's files.
    std::string opened(const Disk& disk, std::vector<std::string>* problems) {
        return opened(disk, problems, target);
    }
    std::string opened(const Disk& disk, std::vector<std::string>* problems, const std::string& name) {
        std::filesystem::remove_all(replay.path());
        std::filesystem::create_directories(replay.path());
        for (const auto& [name, file] : disk.names) qwtest::writeFile(replay.file(name), disk.bytes.at(file));
        const std::string at = replay.file(name + ".1");
        if (!std::filesystem::exists(at)) return "no data file";
        // A reader sees what the next open leaves, but for the header,
        // which only an open for writing matches to the chapters.
        const std::string seen = canonical(at);
        {
            // The program's next open, which takes back what the log holds.
            QWqBank next(&host);
            if (next.open(at, QWbankOpen::Quiet)) next.close();
        }
        *problems = QWverifyBank(at);
        const std::string found = canonical(at);
        auto body = [](const std::string& c) { return c.substr(std::min(c.size(), c.find('\n'))); };
        if (body(seen) != body(found)) problems->push_back("a reader sees another bank:\n" + seen);
        return found;
    }

    // The bank at each point where a change of the command ended on the
    // disk (the log's flush after its segment that commits the change, the
    // index flushed after the undo log's segment that finishes the change,
    // or the log's head rewritten and flushed): a pass that checkpoints
    // (QWbankBatch::checkpoint) may stop at any of them.
    std::set<std::string> checkpoints(const Record& r) {
        std::set<std::string> found;
        Disk disk = r.start;
        bool finishing = false, committing = false;
        for (size_t at = 0; at < r.steps.size(); ++at) {
            apply(disk, r.steps[at]);
            const Call& c = r.steps[at].call;
            const Call* before = at > 0 ? &r.steps[at - 1].call : nullptr;
            const bool log = c.path.ends_with(".j"), index = c.path.ends_with(".i");
            if (log && c.kind == Call::Kind::Write && c.bytes.size() > 32) {
                const size_t segment = c.offset == 0 ? 32 : 0;
                finishing = c.bytes.compare(segment, 4, "IXUF") == 0;
                committing = c.bytes.compare(segment, 4, "IXUC") == 0;
            }
            const bool indexEnds = index && c.kind == Call::Kind::Flush && finishing;
            if (indexEnds) finishing = false;
            const bool commits = log && c.kind == Call::Kind::Flush && committing;
            if (commits) committing = false;
            if (indexEnds || commits ||
                (c.kind == Call::Kind::Flush && before != nullptr && before->kind == Call::Kind::Write &&
                              before->offset == 0 && before->bytes.size() == 32 &&
                              r.steps[at - 1].file == r.steps[at].file)) {
                std::vector<std::string> unused;
                found.insert(opened(disk, &unused));
            }
        }
        return found;
    }

    // Runs the command recorded, then checks every state it can leave: as
    // before or as after it, or, for a pass that checkpoints, as at one of
    // its checkpoints.
    enum class Stops { Never, AtCheckpoints };
    void check(const std::function<bool()>& command, const char* what, Stops stops = Stops::Never) {
        SCOPED_TRACE(what);
        Start start;
        start.names = inodes();
        for (const auto& [inode, name] : start.names) start.bytes[inode] = qwtest::readFile(dir.file(name));
        qwsys::fileRecorder::start(dir.path());
        const bool done = command();
        const Record record = numbered(start, qwsys::fileRecorder::stop());
        std::vector<std::string> unused;
        const std::string was = opened(record.start, &unused);
        Disk end = record.start;
        for (const Step& s : record.steps) apply(end, s);
        const std::string now = opened(end, &unused);
        ASSERT_NE(was, now) << "the command changed nothing";
        std::set<std::string> allowed{was, now};
        if (stops == Stops::AtCheckpoints) allowed.merge(checkpoints(record));
        if (std::getenv("QW_SHOW_CALLS") != nullptr) {
            std::printf("before:\n%s\nafter:\n%s\n", was.c_str(), now.c_str());
            for (size_t i = 0; i < record.steps.size(); ++i)
                std::printf("%zu: kind %d file %d %s at %lld, %zu bytes\n", i, int(record.steps[i].call.kind),
                            record.steps[i].file, nameOf(record.steps[i].call.path).c_str(),
                            static_cast<long long>(record.steps[i].call.offset), record.steps[i].call.bytes.size());
        }
        int checked = 0;
        for (const auto& states : {powerCutStates(record), killStates(record)}) {
            std::set<std::string> seen;
            for (const State& s : states) {
                std::string key;
                for (const auto& [name, file] : s.disk.names) key += name + ":" + hashOf(s.disk.bytes.at(file)) + ";";
                if (!seen.insert(key + (s.atEnd ? "end" : "")).second) continue;
                std::vector<std::string> problems;
                const std::string found = opened(s.disk, &problems);
                ++checked;
                EXPECT_EQ(problems, std::vector<std::string>{}) << s.how;
                if (done && s.atEnd) EXPECT_EQ(found, now) << s.how << ": the finished command is lost";
                else EXPECT_TRUE(allowed.contains(found)) << s.how << ":\n" << found;
                if (!allowed.contains(found) && std::getenv("QW_KEEP_STATE") != nullptr) {
                    std::filesystem::create_directories(std::getenv("QW_KEEP_STATE"));
                    for (const auto& [name, file] : s.disk.names)
                        qwtest::writeFile(std::string(std::getenv("QW_KEEP_STATE")) + "/" + name, s.disk.bytes.at(file));
                    return;
                }
            }
        }
        EXPECT_GT(checked, 0);
        std::printf("%s: %zu calls, %d disk states\n", what, record.steps.size(), checked);
    }

    bool tool(const std::vector<std::string>& args) { return qwtest::runQwtool(args).exitCode == 0; }

    std::string bank, data;
    std::string target = "bank";  // the bank the command makes or changes
    qwtest::TempDir replay;
};

TEST_F(PowerLoss, QuestionDelete) {
    check([&] { return tool({"bank", "delete", bank, "1", "question", "3"}); }, "question delete");
}

TEST_F(PowerLoss, ChapterDelete) {
    check([&] { return tool({"bank", "delete", bank, "1"}); }, "chapter delete");
}

TEST_F(PowerLoss, Renumbering) {
    check([&] { return tool({"bank", "renumber", bank, "1", "1=9", "2=10", "3=11"}); }, "renumbering");
}

TEST_F(PowerLoss, BankFill) {
    check([&] { return tool({"bank", "fill", bank, "--chapters", "1", "--questions", "4", "--seed", "9"}); },
          "bank fill");
}

TEST_F(PowerLoss, QuestionStored) {
    check(
        [&] {
            QWqBank b(&host);
            if (!b.open(data, QWbankOpen::Quiet) || !b.loadChapterList()) return false;
            b.readChapter(0);
            const bool stored = storeQuestion(b, 2, kTypeEssay, std::string(600, 'n'), QWnumberUse::Existing);
            b.close();
            return stored && !b.statusWord().failed();
        },
        "a question stored");
}

TEST_F(PowerLoss, ChapterImport) {
    qwtest::TempDir other;
    const std::string source = other.file("other");
    ASSERT_TRUE(tool({"bank", "create", source, "Other"}));
    ASSERT_TRUE(tool({"bank", "fill", source, "--chapters", "2", "--questions", "5", "--figures", "1", "--seed", "3"}));
    check([&] { return tool({"bank", "import-chapters", bank, source, "1=5", "2=6"}); }, "chapter import");
}

TEST_F(PowerLoss, ChapterImportOverSeveralIndexNodes) {
    // Enough questions that the change splits nodes and writes several:
    // a power cut can leave some of them written and not others.
    qwtest::TempDir other;
    const std::string source = other.file("other");
    ASSERT_TRUE(tool({"bank", "create", source, "Other"}));
    ASSERT_TRUE(tool({"bank", "fill", source, "--chapters", "1", "--questions", "60", "--seed", "5"}));
    check([&] { return tool({"bank", "import-chapters", bank, source, "1=5"}); }, "chapter import over nodes");
}

TEST_F(PowerLoss, TextImport) {
    qwtest::TempDir other;
    const std::string file = other.file("questions.txt");
    qwtest::writeFile(file, "\\ES\r\nFirst imported question.\r\n\\ES\r\nSecond imported question.\r\n");
    check([&] { return tool({"bank", "import", bank, file}); }, "text import");
}

TEST_F(PowerLoss, FontReplacement) {
    // The pass keeps what it replaced chapter by chapter.
    check([&] { return tool({"bank", "replace-font", bank, "Times New Roman", "12", "Arial", "14"}); },
          "font replacement", Stops::AtCheckpoints);
}

TEST_F(PowerLoss, OldBankConversion) {
    const std::string old = dir.file("old.1");
    oldbank::write(old, oldbank::sampleBank(14));
    // The old bank stays as it is; the new one is there whole or not at all.
    target = "new";
    check([&] { return tool({"bank", "convert", old, dir.file("new")}); }, "old-bank conversion");
}

}  // namespace
