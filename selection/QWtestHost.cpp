/*
 * Supplies the default behaviour of a test host and a complete host for running without windows.
 * The defaults pass recounting, menu building and sectioning straight to the test, so a derived
 * host can add its windows' part around them. The windowless host owns one bank, opens and
 * navigates it directly, and sends messages and questions on to the shared message functions.
 */
#include "selection/QWtestHost.h"

#include "bank/QWbankMessages.h"
#include "bank/QWqBank.h"
#include "resources/GkMenus.h"
#include "resources/GkRscArchiver.h"
#include "resources/QWprogramResources.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"
#include "selection/QWtest.h"
#include "selection/QWtestMessages.h"

std::unique_ptr<GkMenu> QWtestHost::loadTestMenu() {
    GkRscArchiver ar;
    if (!openResourceFile(ar, GkArchiver::kRead)) return nullptr;
    auto menu = gkCast<GkMenu>(ar.getResource(std::string(QWgetString(kStrTestMenu)), &GkMenu::staticClass()));
    ar.close();
    // A resource that is missing or no GkMenu leaves menu null, and that null is returned as the
    // failure.
    if (menu) QWnumberTestMenu(*menu);
    return menu;
}

void QWtestHost::recount(QWtest& test, QWviewChapters chapters) {
    test.recount(chapters);
}

void QWtestHost::buildSectionMenu(QWtest& test) { test.buildSectionMenu(); }

GkPopupMenu* QWtestHost::testItemsMenu(GkMenu& testMenu) { return testMenu.popup(0); }

// The print dialog's sections by type replace the sections without asking.
void QWtestHost::makeSectionsByType(QWtest& test) {
    if (test.header().sectionCount > 1) test.resetSections();
    test.makeSectionsByType();
}

// The bank host is declared first, so its pointer is valid when the bank is built, and it is
// destroyed after the bank.
QWwindowlessTestHost::QWwindowlessTestHost()
    : bankHost_(std::make_unique<QWwindowlessBankHost>()), bank_(std::make_unique<QWqBank>(bankHost_.get())) {}
// Defined here because unique_ptr needs the complete bank types to delete them, and the header
// only declares them.
QWwindowlessTestHost::~QWwindowlessTestHost() = default;

bool QWwindowlessTestHost::openBank(const std::string& path) {
    if (bank_->openAndCheck(path, readOnly_ ? QWbankOpen::ReadOnly : QWbankOpen::Quiet)) {
        QWreportOpened(*bank_);
        return true;
    }
    QWreportOpenFailure(*bank_);
    return false;
}

void QWwindowlessTestHost::tell(const QWbankMessage& message) { QWshowBankMessage(message); }
bool QWwindowlessTestHost::confirmReplaceTest(const std::string& path) { return QWaskReplaceFile(path); }
bool QWwindowlessTestHost::confirmMacintoshConversion() { return QWaskConvertMacintoshTest(); }
bool QWwindowlessTestHost::confirmDropMissingQuestions(const std::string& bankPath) {
    return QWaskDropMissingQuestions(bankPath);
}
QWsaveChoice QWwindowlessTestHost::askSaveTestChanges(const std::string& path) { return QWaskSaveTestChanges(path); }

void QWwindowlessTestHost::goToChapter(int position, QWchapterRefresh) {
    // kCurrentChapter is let through before the range check; any other position outside the list
    // is ignored without a message.
    if (position == kCurrentChapter || (position >= 0 && position < bank_->chapterCount())) bank_->readChapter(position);
}

std::unique_ptr<GkMenu> QWwindowlessTestHost::loadTestMenu() { return std::make_unique<GkMenu>(); }
