/*
 * Runs a dialog of numbered steps, leaving their content to a derived class. That class calls load
 * first, then setStep for each step; runWindow shows step 0 and starts the modal loop. Step
 * buttons all lead to buttonClicked, which hands the sender to stepClicked and then rereads the
 * state through isStepDone and updateStatus. The done flag kept in each step feeds the painted
 * check marks, and the same answer enables Next. current_ is negative until the first goToStep,
 * and several methods depend on that.
 */
#include <algorithm>

#include "app/QWAppView.h"
#include "app/QWassistant.h"
#include "app/QWquickWindow.h"
#include "bank/QWqBank.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkPort.h"
#include "resources/GkBitMap.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkRscArchiver.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "resources/QWprogramResources.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

GK_DEFINE_CLASS(assistantDlgParent, QWDialog)

namespace {

constexpr int kStrStepLabels[assistantDlgParent::kSteps] = {kStrStep1TB, kStrStep2TB, kStrStep3TB, kStrStep4TB,
                                                            kStrStep5TB};
// Row k's mark starts at 83 + 35 * k, so step 2 has its mark at 153. markStep invalidates by these
// numbers and paint draws by them, so both must keep using the same ones.
constexpr int kMarkLeft = 12, kMarkTop = 83, kMarkPitch = 35, kMarkWidth = 26;
// goToStep clears a square of this size, but paint draws a picture at its own size; a picture
// larger than 32 by 32 would leave its edges behind.
constexpr int kPictureLeft = 456, kPictureTop = 30, kPictureSize = 32;
constexpr int kButtonsTop = 334;
constexpr int kStepButtonGap = 2;
constexpr GkColor kCurrentText = GkRgb(0x7F, 0x00, 0x7F);
constexpr unsigned kGrey = 0xC0C0C0;

std::string assistantString(int id) {
    return std::string(QWgetString(id));
}

}  // namespace

assistantDlgParent::assistantDlgParent() = default;

// bankWasOpen_ records the state before any step can open a bank; nextClicked needs it at the end.
assistantDlgParent::assistantDlgParent(QWAppView& app)
    : QWDialog(&app), app_(&app), bankWasOpen_(app.bank().isOpen()) {}

assistantDlgParent::~assistantDlgParent() = default;

// With this default no step is ever done, so Next stays disabled until a derived class answers for
// its steps.
bool assistantDlgParent::isStepDone(int) {
    return false;
}
void assistantDlgParent::stepClicked(GkObject*) {}
void assistantDlgParent::updateStatus() {}

GkWindow* assistantDlgParent::named(int nameString) const {
    return findChildByName(assistantString(nameString));
}

// Every button bound here shares one handler, and the recorded tag is what tells them apart later.
// A control missing from the layout gives null and records nothing.
GkPushButton* assistantDlgParent::button(int nameString, int tag) {
    auto* b = gkCast<GkPushButton>(named(nameString));
    if (b == nullptr) return nullptr;
    bindClick(b, GkMember(&assistantDlgParent::buttonClicked));
    tags_.emplace_back(b, tag);
    return b;
}

// An unregistered sender gives -1, so no button should be given that tag.
int assistantDlgParent::tagOf(const GkObject* button) const {
    for (const auto& [b, tag] : tags_)
        if (b == button) return tag;
    return -1;
}

// Fails only if the layout cannot be loaded. A single missing control just leaves its pointer
// null, which is why the other methods test these pointers before use.
bool assistantDlgParent::load(int layoutString, int leftInstructions) {
    if (!loadLayoutByName(assistantString(layoutString), nullptr)) return false;
    back_ = gkCast<GkPushButton>(named(kStrBackBtn));
    next_ = gkCast<GkPushButton>(named(kStrNextBtn));
    cancel_ = gkCast<GkPushButton>(named(kStrCancelButton));
    status_ = gkCast<GkTextBox>(named(kStrLeftStatusTB));
    heading_ = gkCast<GkTextBox>(named(kStrStepNTB));
    instructions_ = gkCast<GkTextBox>(named(kStrRightInstructionsTB));
    chapterCombo_ = gkCast<GkComboBox>(named(kStrGenericChapCB));
    stepButton_ = button(kStrGenericPB, kTagStep);
    helpButton_ = button(kStrGenericHelpPB, kTagHelp);
    if (back_ != nullptr) {
        bindClick(back_, GkMember(&assistantDlgParent::backClicked));
        gk::move(*back_, 365, kButtonsTop);
    }
    if (next_ != nullptr) {
        bindClick(next_, GkMember(&assistantDlgParent::nextClicked));
        gk::move(*next_, 446, kButtonsTop);
    }
    if (cancel_ != nullptr) {
        bindClick(cancel_, GkMember(&assistantDlgParent::cancelClicked));
        gk::move(*cancel_, 550, kButtonsTop);
    }
    if (chapterCombo_ != nullptr) bindChoice(chapterCombo_, GkMember(&assistantDlgParent::chapterChosen));
    if (auto* left = gkCast<GkTextBox>(named(kStrLeftInstructionsTB)))
        gk::setText(*left, assistantString(leftInstructions));
    // The heading borrows a slot of its own in steps_, so highlightStep can colour it like a step
    // label.
    steps_[kHeading].label = heading_;
    GkRscArchiver ar;
    // Without the resource file check_ is not set, and paint then leaves out the marks while the
    // steps still work.
    if (openResourceFile(ar, GkArchiver::kRead)) {
        check_ = gkCast<GkBitMap>(ar.getResource(assistantString(kStrCheckBM), &GkBitMap::staticClass()));
        ar.close();
    }
    return true;
}

// Needs a loaded layout, since it looks up the label and controls by name. k counts from 0 but the
// label shows k + 1, so step 0 reads as 1. The string ids are stored in 16 bits and must fit.
void assistantDlgParent::setStep(int k, int title, int firstPart, int secondPart, int caption, int help,
                                 std::initializer_list<int> controls) {
    QWassistantStep& s = steps_[static_cast<size_t>(k)];
    s.title = static_cast<int16_t>(title);
    s.firstPart = static_cast<int16_t>(firstPart);
    s.secondPart = static_cast<int16_t>(secondPart);
    s.caption = static_cast<int16_t>(caption);
    s.help = static_cast<int16_t>(help);
    s.label = gkCast<GkTextBox>(named(kStrStepLabels[k]));
    if (s.label != nullptr)
        gk::setText(*s.label,
                    QWfillPlaceholders(QWgetString(kStrStepLabel),
                                       {std::to_string(k + 1), assistantString(title), std::string(), std::string()}));
    for (int name : controls) addControl(k, named(name));
}

void assistantDlgParent::addControl(int k, GkWindow* control) {
    QWassistantStep& s = steps_[static_cast<size_t>(k)];
    // A null control, or one beyond kMaxControls, is dropped silently. Steps then never show or
    // hide it, so raise the limit before listing more.
    if (control != nullptr && s.controls.size() < QWassistantStep::kMaxControls) s.controls.push_back(control);
}

void assistantDlgParent::fillChapterCombo() {
    if (chapterCombo_ == nullptr) return;
    // Clearing first keeps a refill from doubling the entries, and leaves the list empty when no
    // bank is open. Entries go in bank order, so an entry's index is the chapter's position, which
    // chapterChosen relies on.
    gk::clearEntries(*chapterCombo_);
    const QWqBank& bank = app_->bank();
    if (bank.isOpen()) {
        for (const QWchapterEntry& chapter : bank.chapters())
            gk::addEntry(*chapterCombo_, QWchapterLine(chapter));
        gk::select(*chapterCombo_, bank.currentChapterPosition());
    }
    fitListHeight(chapterCombo_);
}

bool assistantDlgParent::chapterChosen(GkObject*) {
    // A negative selection means nothing is chosen, and the bank then stays at its chapter.
    const int chosen = chapterCombo_ != nullptr ? gk::selection(*chapterCombo_) : -1;
    if (chosen >= 0) app_->goToChapter(chosen, QWchapterRefresh::kAllViews);
    return true;
}

void assistantDlgParent::highlightStep(int k, bool on) {
    GkTextBox* label = steps_[static_cast<size_t>(k)].label;
    if (label == nullptr) return;
    // The label shows in purple on light grey while its step is current.
    gk::setTextColor(*label, on ? static_cast<unsigned>(kCurrentText) : 0u);
    gk::setBackground(*label, on ? kGrey : gk::buttonFaceColor());
}

// Moves from current_ to n, which must be a valid step because it is not checked here. The first
// call has no step to leave, so it hides the controls of all steps; later calls hide only those of
// the step being left.
void assistantDlgParent::goToStep(int n) {
    if (current_ < 0) {
        for (const QWassistantStep& s : steps_)
            for (GkWindow* w : s.controls) gk::hide(*w);
        highlightStep(kHeading, true);
    } else {
        highlightStep(current_, false);
        for (GkWindow* w : steps_[static_cast<size_t>(current_)].controls) gk::hide(*w);
        const GkRectangle picture = GkRectangle::fromSize(kPictureLeft, kPictureTop, kPictureSize, kPictureSize);
        gk::invalidate(*this, &picture);
    }
    const QWassistantStep& s = steps_[static_cast<size_t>(n)];
    highlightStep(n, true);
    for (GkWindow* w : s.controls) {
        gk::show(*w);
        gk::refresh(*w);
    }
    if (heading_ != nullptr)
        gk::setText(*heading_,
                    QWfillPlaceholders(QWgetString(kStrStepHeading), {std::to_string(n + 1), assistantString(s.title),
                                                                      std::string(), std::string()}));
    if (instructions_ != nullptr)
        gk::setText(*instructions_,
                    assistantString(s.firstPart) + (s.secondPart != 0 ? assistantString(s.secondPart) : std::string()));
    if (stepButton_ != nullptr && s.caption != 0) gk::setText(*stepButton_, assistantString(s.caption));
    // Has to follow the new instruction text, because the text's height decides the size of its
    // box.
    placeStepControls(s);
    if (back_ != nullptr) gk::enable(*back_, n != 0);
    // Set only now, since the code above needed the old step to undo it, while updateNextButton
    // below works on the new one.
    current_ = n;
    updateStatus();
    updateNextButton();
    if (next_ != nullptr) gk::setDefaultButton(*this, next_);
    if (s.focus != nullptr) gk::setFocus(*s.focus);
}

void assistantDlgParent::placeStepControls(const QWassistantStep& s) {
    if (instructions_ != nullptr) {
        // A short text leaves the room below it to the step's own controls.
        const GkRectangle r = gk::frame(*instructions_);
        const int needed = gk::textHeight(*instructions_, r.width());
        // The height is kept between 1 and the box's own frame height: with a frame of 200, a
        // needed height of 0 gives 1 and 400 gives 200. std::clamp requires that frame height to
        // be at least 1.
        gk::resize(*instructions_, r.width(), std::clamp(needed, 1, instructions_->frame().height()));
    }
    // The value -1 means the step has no anchor, and the buttons then take the y of their own
    // frame. With an anchor ending at 180 they go to 182, keeping their left edge.
    const int below = s.buttonBelow != nullptr ? gk::frame(*s.buttonBelow).bottom + kStepButtonGap : -1;
    for (GkPushButton* b : {stepButton_, helpButton_})
        if (b != nullptr) gk::move(*b, gk::frame(*b).left, below >= 0 ? below : b->frame().y());
}

void assistantDlgParent::updateNextButton() {
    if (next_ == nullptr || current_ < 0) return;
    // Only the last step, 4, is above 3. Next doubles as the finishing button there and still
    // needs its step done.
    gk::setText(*next_, current_ > 3 ? "Finished" : "Next");
    gk::enable(*next_, markStep(current_));
}

bool assistantDlgParent::markStep(int k) {
    const bool done = isStepDone(k);
    QWassistantStep& s = steps_[static_cast<size_t>(k)];
    // Repaints the mark's row only when the answer changed, so repeated calls cause no flicker.
    // For step 2 that is the strip from 153 to 188.
    if (static_cast<bool>(s.done) != done) {
        s.done = done ? 1 : 0;
        const GkRectangle area = GkRectangle::fromSize(kMarkLeft, kMarkTop + kMarkPitch * k, kMarkWidth, kMarkPitch);
        gk::invalidate(*this, &area);
    }
    return done;
}

void assistantDlgParent::afterAction() {
    if (current_ >= 0) markStep(current_);
    updateStatus();
    updateNextButton();
}

void assistantDlgParent::showHelp(int text) {
    QWshowMessage(text, {}, QWbuttons::Ok, QWicon::Information);
}

bool assistantDlgParent::backClicked(GkObject*) {
    if (current_ > 0) goToStep(current_ - 1);
    return true;
}

bool assistantDlgParent::nextClicked(GkObject*) {
    if (current_ < kSteps - 1) {
        goToStep(current_ + 1);
        return true;
    }
    // Finishing ends the modal loop with 1 and cancelling with 0.
    endModal(1);
    static_cast<void>(isStepDone(kHeading));  // run for what it stores; a write failure was shown there
    // The windows are reopened only if no bank was open at the start, and cancelClicked leaves
    // this out.
    if (!bankWasOpen_) app_->reopenBankWindows();
    return true;
}

bool assistantDlgParent::cancelClicked(GkObject*) {
    endModal(0);
    return true;
}

bool assistantDlgParent::buttonClicked(GkObject* sender) {
    // The action must run before afterAction, which reads the state the action has just changed.
    stepClicked(sender);
    afterAction();
    return true;
}

int assistantDlgParent::runWindow() {
    // Prepares the first step before the loop starts, so the dialog does not appear with the
    // controls of every step showing.
    goToStep(0);
    return run();
}

// Draws from the stored done flags and does not ask isStepDone, so a change shows only after
// markStep has run for that step. Marks and pictures are drawn at their bitmaps' own sizes.
bool assistantDlgParent::paint(const GkRectangle&) {
    GkPort port;
    if (!port.openOn(*this)) return false;
    for (int k = 0; k < kSteps; ++k)
        if (steps_[static_cast<size_t>(k)].done != 0 && check_ && check_->hasImage())
            port.stretchBitmap(*check_, GkRectangle::fromSize(kMarkLeft, kMarkTop + kMarkPitch * k, check_->width(),
                                                              check_->height()));
    if (current_ >= 0)
        if (const GkBitMap* picture = steps_[static_cast<size_t>(current_)].picture;
            picture != nullptr && picture->hasImage())
            port.stretchBitmap(*picture,
                               GkRectangle::fromSize(kPictureLeft, kPictureTop, picture->width(), picture->height()));
    port.close();
    return true;
}
