// The characters of an import file: blocks of 512 bytes, tag lines, bodies
// and the answer and explanation lines that may follow a body.
#include <algorithm>
#include <cstring>

#include "bank/QWbankRecords.h"
#include "content/QWtextImporter.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"

namespace {

constexpr const char* kReadErrorCode = "999";

}  // namespace

bool QWtextImporter::readBlock(int64_t offset, uint8_t* buffer, uint32_t size, uint32_t& got) {
    got = 0;
    return qwsys::fileReadAt(file_.get(), offset, buffer, size, &got);
}

// The next block, cleared first.  A failed read, or a short one before the
// end of the file, asks whether to read it again, naming the system's
// error; given up, the cleared block ends the data and the import stops
// (readStopped_), the question it cut short not stored.
void QWtextImporter::loadBlock() {
    blockAt_ += kBlockSize;
    blockPos_ = 0;
    for (;;) {
        std::memset(block_, 0, sizeof block_);
        uint32_t got = 0;
        const bool ok = readBlock(blockAt_, block_, kBlockSize, got);
        const uint32_t error = ok ? qwsys::kErrNone : qwsys::lastError();
        got = std::min<uint32_t>(got, kBlockSize);
        if (got == kBlockSize) return;
        const int64_t size = qwsys::fileSize(file_.get());
        if (ok && size >= 0 && blockAt_ + got >= size) return;
        // A short read has no error of the system's to name.
        const std::string cause =
            error == qwsys::kErrNone ? kReadErrorCode : std::to_string(error) + " (" + qwsys::errorText(error) + ")";
        if (QWshowMessage(kMsgImportReadError, {cause}, QWbuttons::OkCancel, QWicon::Stop) != kAnswerOk) {
            std::memset(block_, 0, sizeof block_);
            readStopped_ = true;
            diskFailed_ = true;
            return;
        }
    }
}

// LF, CR LF and CR each end a line, read as one CR (as pasted text is); a
// byte 0 (or the cleared rest of the last block) ends the data.
bool QWtextImporter::nextChar() {
    for (;;) {
        if (dataEnded_) return false;
        if (blockPos_ >= kBlockSize) loadBlock();
        uint8_t c = block_[blockPos_++];
        if (c == 0) {
            dataEnded_ = true;
            previous_ = current_;
            current_ = 0;
            return false;
        }
        ++bytesRead_;
        if (!lineEnds_.take(c, '\r')) continue;
        previous_ = current_;
        current_ = c;
        return true;
    }
}

bool QWtextImporter::findFirstTag() {
    while (nextChar())
        if (atTag()) return true;
    return false;
}

void QWtextImporter::readTagLine() {
    std::string line;
    while (nextChar() && current_ != '\r')
        if (line.size() < QWtagLine::kMaxLength) line += static_cast<char>(current_);
    tagLine_.assign(line);
    tagPending_ = true;
}

QWtextImporter::Step QWtextImporter::readBody() {
    body_.clear();
    int breaks = 0;
    bool cut = false;
    while (nextChar() && !atTag()) {
        const bool isBreak = current_ == '\r';
        // Every line end counts, the last one too.  A line end may stand one
        // over the capacity until the next character shows that it is no
        // last line end (which is no part of the text).
        const auto length = static_cast<int32_t>(body_.size());
        if ((isBreak && breaks >= kMaxLineBreaks) || length > capacity_ || (length == capacity_ && !isBreak)) {
            if (QWshowMessage(kMsgImportQuestionTooLarge, {}, QWbuttons::OkCancel, QWicon::Stop) != kAnswerOk)
                return Step::End;
            if (static_cast<int32_t>(body_.size()) > capacity_) body_.pop_back();
            while (nextChar() && !atTag()) {
            }
            cut = true;
            break;
        }
        if (isBreak) ++breaks;
        body_ += current_ == '\t' ? ' ' : static_cast<char>(current_);
    }
    if (readStopped_) return Step::End;
    // The line end before the next tag line (or the file's end) is no part
    // of the body.
    if (!cut && !body_.empty() && body_.back() == '\r') body_.pop_back();
    if (atTag())
        readTagLine();
    else
        tagPending_ = false;
    return Step::Go;
}

void QWtextImporter::skipBody() {
    while (nextChar() && !atTag()) {
    }
    if (atTag())
        readTagLine();
    else
        tagPending_ = false;
}

bool QWtextImporter::isAnswerLine(int type) {
    tagLine_.rewind();
    if (keywords_.code(tagLine_.nextWord()) != QWtagCode::Answer) return false;
    const std::string_view second = tagLine_.nextWord();
    if (second.empty()) return true;
    const QWtagCode code = keywords_.code(second);
    if (code == QWtagCode::UseLineBreaks || code == QWtagCode::RemoveLineBreaks) {
        keepAnswerBreaks_ = code == QWtagCode::UseLineBreaks;
        return true;
    }
    const char c = QWtagUpper(second.substr(0, 1))[0];
    if (type == kTypeTrueFalse) return c != 'T' && c != 'F';
    if (type == kTypeMultipleChoice) return c < 'A' || c > 'O';
    if (type == kTypeMatchingQuestion) return c < 'A' || c > 'Z';
    return false;
}

bool QWtextImporter::isExplanationLine() {
    tagLine_.rewind();
    if (keywords_.code(tagLine_.nextWord()) != QWtagCode::Explanation) return false;
    const std::string_view second = tagLine_.nextWord();
    if (second.empty()) return true;
    if (!tagLine_.nextWord().empty()) return false;
    const QWtagCode code = keywords_.code(second);
    if (code == QWtagCode::UseLineBreaks || code == QWtagCode::RemoveLineBreaks) {
        keepExplanationBreaks_ = code == QWtagCode::UseLineBreaks;
        return true;
    }
    // A single word that is neither a keyword nor a number is passed over.
    return code == QWtagCode::None && !QWtagNumber(second);
}
