// The Welcome window: the controls of its template, its hook and the
// choice of what OK does.
#include <memory>
#include <string_view>

#include "app/QWAppView.h"
#include "app/QWprogramImages.h"
#include "app/QWwelcome.h"
#include "platform/gui/GkFileSelect.h"
#include "platform/gui/GkLive.h"
#include "resources/GkBitMap.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/QWmessage.h"
#include "resources/QWstringIds.h"
#include "resources/QWstringTable.h"

namespace {

// The static is built on first use and shared by every QWwelcomeDialog, so the file type kept from
// one window is still there when the next one opens.
QWwelcomeState& welcomeState() {
    static QWwelcomeState state;
    return state;
}

using Kind = GkDialogItem::Kind;

// Template 1545, in dialog units of its font.
const std::vector<GkDialogItem>& welcomeTemplate() {
    // The ids tie the template to the code. Radios 1041 to 1043 and pictures 1048 to 1050 have to
    // stay consecutive, because selectChoice and hookProc walk them as ranges. The label 1044
    // starts empty and the OK button's text is provisional: selectChoice sets both while the
    // window initialises.
    static const std::vector<GkDialogItem> items = {
        {1090, Kind::Text, "File &Name:", 7, 189, 76, 9, false},
        {1152, Kind::Edit, "", 7, 199, 90, 12, false},
        {1120, Kind::List, "", 7, 215, 90, 76, false},
        // Above the current folder, as File Name stands above its field.
        {-1, Kind::Text, "&Folders:", 111, 189, 92, 9, false},
        {1088, Kind::Text, "", 111, 201, 92, 9, false},
        {1121, Kind::List, "", 111, 215, 92, 76, false},
        {1089, Kind::Text, "List Files of &Type:", 7, 292, 90, 9, true},
        {1136, Kind::Combo, "", 7, 302, 90, 57, true},
        {1091, Kind::Text, "Dri&ves:", 111, 292, 92, 9, false},
        {1137, Kind::Combo, "", 111, 302, 92, 57, false},
        {1, Kind::DefaultButton, " &Open Bank", 223, 200, 50, 14, false},
        {1040, Kind::Button, "New &Bank", 223, 145, 50, 14, false},
        {1039, Kind::Button, "E&xit Program", 223, 241, 50, 14, false},
        {2, Kind::Button, "Cancel", 223, 220, 50, 14, false},
        {1041, Kind::Radio, "Create a Test", 8, 134, 80, 12, false},
        {1042, Kind::Radio, "Open Existing Test", 8, 146, 100, 12, false},
        {1043, Kind::Radio, "Open Existing Question Bank", 8, 158, 130, 12, false},
        {1044, Kind::Text, "", 20, 172, 155, 12, false},
        {1046, Kind::Button, "Create a Test...", 8, 52, 89, 14, false},
        {-1, Kind::Text,
         "Quick Start guides you step-by-step through the process of creating a new Test or Question Bank.", 107, 28,
         164, 19, false},
        {-1, Kind::Line, "", 5, 114, 275, 1, false},
        {-1, Kind::Line, "", 5, 25, 276, 1, false},
        {1047, Kind::Button, "Create a Question Bank...", 8, 90, 89, 14, false},
        {-1, Kind::Text,
         "If you're new to Quizwright, choose this option to guide you step-by-step through the process of creating "
         "a new Test from an existing Question Bank.",
         106, 47, 169, 36, false},
        {-1, Kind::Text,
         "If you're new to Quizwright, choose this option to guide you step-by-step through the process of creating "
         "a new Question Bank.",
         106, 84, 169, 28, false},
        {-1, Kind::Text, "Begin using Quizwright by selecting one of the options below.", 9, 4, 195, 20, false},
        {1048, Kind::Picture, "", 206, 2, 15, 13, false},
        {1049, Kind::Picture, "", 9, 29, 15, 13, false},
        {1050, Kind::Picture, "", 9, 118, 15, 13, false},
    };
    return items;
}

// The three-dimensional greys of a picture take the system's colours: its
// light grey becomes the button face it stands on.
void mapButtonFace(GkDib& dib) {
    const unsigned face = gk::buttonFaceColor();  // 0x00BBGGRR
    // Red is the lowest byte: a face colour of 0x00C8D0D4 gives r = 0xD4, g = 0xD0 and b = 0xC8.
    // The shift binds tighter than the mask, so each byte is moved down before it is cut out.
    const auto r = static_cast<char>(face & 0xFF), g = static_cast<char>(face >> 8 & 0xFF),
               b = static_cast<char>(face >> 16 & 0xFF);
    // The cast matters where char is signed: 192 then becomes -64, just as the table's bytes do,
    // while a comparison with the plain int 192 would not match.
    const auto grey = static_cast<char>(192);
    // Above 8 bits a pixel holds its colour itself and not an index into a table, so changing
    // table entries would not recolour the picture.
    if (dib.bitCount() > 8) return;
    // The colour table: blue, green, red, reserved.
    for (size_t at = 0; at + 4 <= dib.colours.size(); at += 4) {
        // The loop condition admits whole four-byte entries only; a shorter remainder at the end
        // of the table is left alone.
        char* quad = dib.colours.data() + at;
        // Only the exact grey 192, 192, 192 is replaced. Darker and lighter greys keep their
        // values, and the reserved fourth byte is not written.
        if (quad[0] == grey && quad[1] == grey && quad[2] == grey) {
            quad[0] = b;
            quad[1] = g;
            quad[2] = r;
        }
    }
}

// The image is looked up by its id in decimal, such as "1048". Null means that there are no bytes
// for it or that they do not decode as a bitmap; the window then opens without that picture's
// image.
std::unique_ptr<GkBitMap> programPicture(int id) {
    GkDib dib;
    const std::string_view bytes = QWprogramImageBytes(std::to_string(id));
    if (bytes.empty() || !GkDib::fromBmpFile(bytes, dib)) return nullptr;
    // The colours are mapped while the image is still held here, because setImage below takes it
    // over by move.
    mapButtonFace(dib);
    auto bitmap = std::make_unique<GkBitMap>();
    bitmap->setImage(std::move(dib));
    return bitmap;
}

}  // namespace

// This is a reference to the live state and not a snapshot, so a caller that keeps it sees the
// changes of later windows.
const QWwelcomeState& QWwelcomeStateNow() {
    return welcomeState();
}

// The state is assigned in place, so references handed out earlier stay valid and read the
// defaults afterwards.
void QWforgetWelcomeState() { welcomeState() = QWwelcomeState{}; }

// Constructor and destructor are defined here because the header only declares GkBitMap, and
// destroying the unique_ptr members needs the complete type.
QWwelcomeDialog::QWwelcomeDialog() = default;
QWwelcomeDialog::~QWwelcomeDialog() = default;

int QWwelcomeDialog::show() {
    GkOpenFileWindow::Request request;
    request.name = "welcome";
    request.title = "Welcome to Quizwright!";
    request.width = 286;
    request.height = 321;
    request.items = welcomeTemplate();
    // The order is tied to selectChoice, which uses 0 for banks and 1 for tests as the index to
    // select.
    request.filters = {{"Bank", "*.1"}, {"Test", "*.tst"}};
    request.filterIndex = 0;
    request.defaultExtension = "1";
    request.notFoundMessage = kMsgFileNotFound;
    // The folder of the bank or test last worked on (Open Question Bank
    // closed it just now), as the other choosers open in.
    request.folder = GkFileSelect::workFolder();
    // The hook captures this dialog by pointer. The request is local to show, so the dialog
    // outlives it.
    request.hook = [this](GkOpenFileWindow& window, GkOpenFileWindow::Event event, int id) {
        return hookProc(window, event, id);
    };
    QWwelcomeState& state = welcomeState();
    // The state outlives each window, so the previous result has to be cleared before the run;
    // otherwise a window that never initialised could report it again.
    state.result = kWelcomeNotShown;
    fileName_.clear();
    const GkOpenFileWindow::Outcome outcome = GkOpenFileWindow::run(request, fileName_);
    // A failure overrides whatever result the hook has set by then.
    if (outcome == GkOpenFileWindow::Outcome::Failed) {
        QWshowMessage(kMsgWelcomeFailed, {"1"}, QWbuttons::Ok, QWicon::Stop);
        state.result = kWelcomeFailed;
    }
    // The window was given raw pointers to these pictures, so they are released only after run has
    // returned.
    for (auto& p : pictures_) p.reset();
    return state.result;
}

bool QWwelcomeDialog::hookProc(GkOpenFileWindow& window, GkOpenFileWindow::Event event, int id) {
    QWwelcomeState& state = welcomeState();
    if (event == GkOpenFileWindow::Event::Init) {
        // Marks a window that is open with nothing decided yet; the Cancel case below relies on
        // this value.
        state.result = kWelcomeShowing;
        // Each window starts on the question bank choice, whatever an earlier one ended with. If
        // the kept file type was tests, this call also brings it back to banks.
        selectChoice(window, kWelcomeOpenBankChoice);
        for (int i = 0; i < 3; ++i) {
            // The array keeps ownership while the window gets the plain pointer, which is null
            // when the picture could not be made.
            pictures_[static_cast<size_t>(i)] = programPicture(kWelcomeLogo + i);
            window.setPicture(kWelcomeLogo + i, pictures_[static_cast<size_t>(i)].get());
        }
        return true;
    }
    switch (id) {
        case kWelcomeOk:
            // The window goes on: it checks that the file is there.
            state.result = state.okCode;
            return false;
        // After an OK whose file the window did not accept, the result still holds an OK code such
        // as kWelcomeOpenBank, so Cancel has to replace those three codes as well as
        // kWelcomeShowing. A button's result, such as kWelcomeNewBank, is not on the list and
        // survives.
        case kWelcomeCancel:
            // A result a button below set stays.
            if (state.result == kWelcomeShowing || state.result == kWelcomeOpenBank ||
                state.result == kWelcomeTestFromBank || state.result == kWelcomeOpenTest)
                state.result = kWelcomeCancelled;
            return false;
        case kWelcomeExitButton:
        case kWelcomeNewBankButton:
        case kWelcomeQuickStartTestButton:
        case kWelcomeQuickStartBankButton:
            state.result = id == kWelcomeExitButton      ? kWelcomeExit
                           : id == kWelcomeNewBankButton ? kWelcomeNewBank
                           : id == kWelcomeQuickStartTestButton ? kWelcomeQuickStartTest
                                                                : kWelcomeQuickStartBank;
            // The result is set before the window closes, so a Cancel event raised by the closing
            // finds the button's code and keeps it.
            window.closeAsCancel();
            return true;
        case kWelcomeCreateTestChoice:
        case kWelcomeOpenTestChoice:
        case kWelcomeOpenBankChoice:
            selectChoice(window, id);
            return true;
        default:
            return false;
    }
}

void QWwelcomeDialog::selectChoice(GkOpenFileWindow& window, int choice) {
    QWwelcomeState& state = welcomeState();
    // The choice first: the others of its group are let go after it.
    if (auto* radio = gkCast<GkRadioButton>(window.item(choice))) gk::setChecked(*radio, 1);
    // The loop covers ids 1041 to 1043 and skips both the chosen radio and any control that is not
    // there.
    for (int c = kWelcomeCreateTestChoice; c <= kWelcomeOpenBankChoice; ++c)
        if (auto* radio = gkCast<GkRadioButton>(window.item(c)); radio != nullptr && c != choice)
            gk::setChecked(*radio, 0);
    // Create a Test shares the bank wording because the file picked for it is a question bank;
    // only Open Existing Test picks a test file.
    if (GkWindow* ok = window.item(kWelcomeOk))
        gk::setText(*ok, QWgetString(choice == kWelcomeOpenTestChoice ? kStrWelcomeOpenTest : kStrWelcomeOpenBank));
    // The starting values are those of Open Existing Question Bank. Create a Test changes the
    // label and the code (7) but keeps filter 0; Open Existing Test gives code 9 and filter 1.
    int label = kStrWelcomeOpenBankLabel, code = kWelcomeOpenBank, filter = 0;
    if (choice == kWelcomeCreateTestChoice) {
        label = kStrWelcomeCreateTestLabel;
        code = kWelcomeTestFromBank;
    } else if (choice == kWelcomeOpenTestChoice) {
        label = kStrWelcomeOpenTestLabel;
        code = kWelcomeOpenTest;
        filter = 1;
    }
    if (GkWindow* text = window.item(kWelcomeChoiceLabel)) gk::setText(*text, QWgetString(label));
    state.choice = choice;
    state.okCode = code;
    // Moving between Create a Test and Open Existing Question Bank keeps filter 0, so the type
    // list is left alone. Only a move to or from Open Existing Test selects another entry.
    if (filter != state.filter) {
        state.filter = filter;
        // The window lists the other kind of file as the user's choice of
        // type would make it.
        if (auto* types = gkCast<GkComboBox>(window.item(GkOpenFileWindow::kTypes))) gk::chooseEntry(*types, filter);
    }
}

int runWelcomeWindow(QWAppView&, std::string& path) {
    path.clear();
    QWwelcomeDialog dialog;
    const int result = dialog.show();
    // After Exit or Cancel the path stays empty even if fileName_ holds a name. Otherwise the name
    // is copied out, since the dialog ends with this function.
    if (result != kWelcomeExit && result != kWelcomeCancelled) path = dialog.fileName();
    return result;
}
