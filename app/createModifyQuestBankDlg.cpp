#include "app/createModifyQuestBankDlg.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "app/QWwriteFailure.h"
#include "bank/QWbankHeader.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkLive.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkTextControls.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

namespace {

constexpr int kAnswerLocations = 3;
// The rows the program does not offer: the publisher's, and the answer
// location (each printed version chooses its own) with its caption and note.
const char* const kHiddenControls[] = {"NZpubURLtext", "NZpubURLsuffix",    "NZpubCodeText", "NZpubURL",
                                       "NZpubCode",    "answerLocComboBox", "answerLocText", "defExpAnsTbox"};

// The edit box shows CR LF where the bank keeps a single CR.
std::string withLineFeeds(std::string_view stored) {
    std::string out;
    for (char c : stored) {
        out += c;
        if (c == '\r') out += '\n';
    }
    return out;
}

std::array<uint8_t, kBankHeaderSize> headerBytes(const QWbankHeader& header) {
    std::array<uint8_t, kBankHeaderSize> bytes{};
    QWencodeBankHeader(header, bytes.data());
    return bytes;
}

}  // namespace

createModifyQuestBankDlg::createModifyQuestBankDlg(QWqBank& bank, QWcreateOrModify purpose)
    : QWDialog(nullptr), bank_(bank), isNew_(purpose == QWcreateOrModify::kCreate) {
    if (!loadLayoutByName(std::string(QWgetString(kStrCreateModifyTestBankDlog)), nullptr)) return;
    titleLine_ = gkCast<GkEditBox>(findChildByName("qBankEditLine"));
    authorLine_ = gkCast<GkEditBox>(findChildByName("authorEditLine"));
    publisherBox_ = gkCast<GkEditBox>(findChildByName("publisherEditBox"));
    urlLine_ = gkCast<GkEditBox>(findChildByName("NZpubURL"));
    codeLine_ = gkCast<GkEditBox>(findChildByName("NZpubCode"));
    gk::setText(*this, QWgetString(isNew_ ? kStrNewBankTitle : kStrEditBankTitle));

    // A new bank's header (the store closed) holds nothing here, or what was
    // typed before its file could not be made; an open bank's is never the
    // new one's.
    const QWbankHeader& h = bank_.header();
    if (!isNew_ || !bank_.isOpen()) {
        if (titleLine_ != nullptr) gk::setText(*titleLine_, h.bankTitle.view());
        if (authorLine_ != nullptr) gk::setText(*authorLine_, h.bankAuthor.view());
        if (urlLine_ != nullptr) gk::setText(*urlLine_, h.publisherURL.view());
        if (codeLine_ != nullptr) gk::setText(*codeLine_, h.publisherCode.view());
        if (publisherBox_ != nullptr) gk::setText(*publisherBox_, withLineFeeds(h.bankPublisher.view()));
    }
    answerLocCombo_ = gkCast<GkComboBox>(findChildByName("answerLocComboBox"));
    if (answerLocCombo_ != nullptr) {
        for (int i = 0; i < kAnswerLocations; ++i)
            gk::addEntry(*answerLocCombo_, QWgetString(kStrAnswerKeyAutomatic + i));
        fitListHeight(answerLocCombo_);
        gk::select(*answerLocCombo_, h.answerLocation < kAnswerLocations ? h.answerLocation : 0);
    }
    findTextBox("defExpAnsTbox");

    auto* ok = gkCast<GkPushButton>(findChildByName("okButton"));
    if (ok != nullptr) {
        bindClick(ok, GkMember(&createModifyQuestBankDlg::okClicked));
        gk::setDefaultButton(*this, ok);
    }

    for (const char* name : kHiddenControls)
        if (GkWindow* w = findChildByName(name)) gk::hide(*w);
    // The buttons move up under the notes, and the dialog shortens with them.
    GkWindow* okWindow = findChildByName("okButton");
    const int shift = okWindow != nullptr && publisherBox_ != nullptr
                          ? std::max(0, gk::frame(*okWindow).top - (gk::frame(*publisherBox_).bottom + kButtonGap))
                          : 0;
    for (const char* name : {"okButton", "cancelButton"})
        if (GkWindow* w = findChildByName(name)) {
            const GkRectangle r = gk::frame(*w);
            gk::move(*w, r.left, r.top - shift);
        }
    const GkRectangle outer = gk::frame(*this);
    gk::resize(*this, outer.width(), outer.height() - shift);
    markLoaded();
}

bool createModifyQuestBankDlg::okClicked(GkObject*) {
    QWbankHeader copy = bank_.header();
    std::string title = copy.bankTitle.str(), author = copy.bankAuthor.str();
    std::string publisher = withLineFeeds(copy.bankPublisher.view());
    if (!checkTextLength(titleLine_, kTitleLimit, title)) return true;
    if (!checkTextLength(authorLine_, kAuthorLimit, author)) return true;
    if (!checkTextLength(publisherBox_, kPublisherLimit, publisher)) return true;
    std::erase(publisher, '\n');
    // A field is rewritten only when its text changed, so that an unchanged
    // dialog leaves every stored byte as it was.
    if (title != copy.bankTitle.view()) copy.bankTitle.set(title);
    if (author != copy.bankAuthor.view()) copy.bankAuthor.set(author);
    if (publisher != copy.bankPublisher.view()) copy.bankPublisher.set(publisher);
    if (headerBytes(copy) != headerBytes(bank_.header())) {
        if (isNew_) {
            bank_.setHeader(copy);  // a new bank's, for the create that follows
        } else if (const QWbankResult changed = bank_.changeHeader(copy); !changed.ok()) {
            QWreportWriteFailure(changed.status);
        }
    }
    endModal(1);
    return true;
}
