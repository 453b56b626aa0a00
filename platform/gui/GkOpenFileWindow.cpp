/*
 * Builds and runs a modal open-file dialog from a caller's table of controls. run builds the
 * window and enters the modal loop, and from then on the control callbacks drive it. A change of
 * folder goes through enterFolder, which sets folder_ and has listFolder refill the lists. A
 * selected row is turned back into a real name by its index in fileNames_, folderNames_ or
 * places_, so each vector must keep the order of its list. Button clicks meet in command, where
 * the caller's hook comes first; acceptName then stores chosen_ and ends the loop with 1.
 */
#include "platform/gui/GkOpenFileWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cstdlib>
#include <charconv>
#include <memory>

#include "platform/gui/GkFont.h"
#include "platform/gui/GkLive.h"
#include "platform/gui/GkQt_p.h"
#include "platform/gui/GkScreen.h"
#include "resources/GkButtons.h"
#include "resources/GkListBoxes.h"
#include "resources/GkMiscControls.h"
#include "resources/GkTextControls.h"
#include "resources/QWmessage.h"
#include "system/QWsysText.h"

namespace {

// A combo box shows one line; the table's height counts its drop-down list.
constexpr int kClosedComboHeight = 12;

// build uses the result without a null test, so a new Kind needs its own case here.
std::unique_ptr<GkWindow> makeControl(GkDialogItem::Kind kind) {
    using Kind = GkDialogItem::Kind;
    switch (kind) {
        case Kind::Text: return std::make_unique<GkTextBox>();
        case Kind::Edit: return std::make_unique<GkEditLine>();
        case Kind::List: return std::make_unique<GkListBox>();
        case Kind::Combo: return std::make_unique<GkComboBox>();
        case Kind::Button:
        case Kind::DefaultButton: return std::make_unique<GkPushButton>();
        case Kind::Radio: return std::make_unique<GkRadioButton>();
        case Kind::Picture: return std::make_unique<GkBitMapView>();
        case Kind::Line: return std::make_unique<GkShadeControl>();
    }
    return nullptr;
}

// Reads a control's id back from its name, which build writes as a decimal number. The whole name
// must be digits: for "12a" from_chars stops at the "a", short of the end, and the result is -1,
// as it is for a number too large for int.
int idOf(const GkObject* sender) {
    const auto* w = dynamic_cast<const GkWindow*>(sender);
    if (w == nullptr || !w->hasName()) return -1;
    const std::string& name = w->name();
    int id = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
    return error == std::errc() && end == name.data() + name.size() ? id : -1;
}

// Whether folder lies in place (or is it).
bool inside(const std::string& folder, const std::string& place) {
    // The root needs its own case: the test below expects a slash right after the place, and in
    // "/home" the character after "/" is "h".
    if (place == "/") return true;
    // The slash test keeps siblings apart: "/media/ab" starts with "/media/a", but its character
    // at index 8 is "b", so it does not lie inside.
    return folder == place || (folder.size() > place.size() && folder.compare(0, place.size(), place) == 0 &&
                               folder[place.size()] == '/');
}

// Paths as the lists show them (path text).
std::vector<std::string> shownPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> shown;
    shown.reserve(paths.size());
    for (const std::string& p : paths) shown.push_back(qwsys::pathToText(p));
    return shown;
}

// Strips spaces only, so tabs stay. For "  a b " first is 2 and the last non-space is 4, which
// gives substr(2, 3), "a b"; a string of nothing but spaces gives an empty one.
std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

// request_ is a reference, so the Request must outlive the window. run meets this because it
// returns only after the modal loop has ended.
GkOpenFileWindow::GkOpenFileWindow(const Request& request) : request_(request) {}

GkOpenFileWindow::Outcome GkOpenFileWindow::run(const Request& request, std::string& path) {
    gk::start();
    GkOpenFileWindow window(request);
    if (!window.build()) return Outcome::Failed;
    gk::runModal(window);
    // acceptName ends the loop with 1 and Cancel ends it with 0. path is written only for Chosen,
    // so the caller's string is untouched otherwise.
    if (window.outcome() != 1 || window.chosen_.empty()) return Outcome::Cancelled;
    path = window.chosen_;
    return Outcome::Chosen;
}

// Finds a control by the decimal name build gave it. Controls with id -1 have no name, hence the
// early null.
GkWindow* GkOpenFileWindow::item(int id) const {
    return id == -1 ? nullptr : findChildByName(std::to_string(id));
}

// Multiplies before dividing to keep the precision: 50 units at a unit width of 6 give 300 / 4 =
// 75, while 6 / 4 first would cut to 1 and give 50.
int GkOpenFileWindow::dialogX(int units) const {
    return units * unitWidth_ / 4;
}

int GkOpenFileWindow::dialogY(int units) const {
    return units * unitHeight_ / 8;
}

// The order matters: the window is realized and given its font before text is measured, and the
// measured units must stand before a control can be placed. Returning false at any point makes run
// report Failed.
bool GkOpenFileWindow::build() {
    setName(request_.name);
    setTitle(request_.title);
    // A provisional size; the real one depends on the font and is set near the end.
    frame().set(0, 0, 100, 100);
    if (!gk::realize(*this)) return false;
    gk::setBackground(*this, gk::buttonFaceColor());
    const GkFont font(request_.fontFace, request_.fontPoints);
    gk::setFont(*this, font);
    // The average width of the alphabet's letters, rounded, as dialog units
    // have always been measured: a font's own average is often narrower
    // than its text, and the texts would not fit their places.
    const int letters = gk::textWidth(*this, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Halves the width per letter pair, rounding up: 338 pixels for the 52 letters give 338 / 26 =
    // 13, then 14 / 2 = 7 for an average of 6.5.
    unitWidth_ = (letters / 26 + 1) / 2;
    unitHeight_ = gk::characterHeight(*this);
    if (unitWidth_ <= 0 || unitHeight_ <= 0) return false;

    using Kind = GkDialogItem::Kind;
    for (const GkDialogItem& it : request_.items) {
        std::unique_ptr<GkWindow> made = makeControl(it.kind);
        if (it.id != -1) made->setName(std::to_string(it.id));
        auto* control = gkCast<GkControl>(made.get());
        if (control != nullptr) {
            control->setText(it.text);
            control->setClient(this);
        }
        if (auto* button = gkCast<GkButton>(made.get())) button->clickCallback().set(GkMember(&GkOpenFileWindow::buttonClicked));
        if (auto* text = gkCast<GkTextBox>(made.get())) text->setAlignment(GkTextBox::kLeft);
        // Combo boxes pass this cast too, which is how kTypes and kPlaces get their callbacks
        // here.
        if (auto* list = gkCast<GkListBox>(made.get())) {
            list->setPassesList(true);
            if (it.id == kFiles) {
                list->selectCallback().set(GkMember(&GkOpenFileWindow::fileSelected));
                list->doubleClickCallback().set(GkMember(&GkOpenFileWindow::fileDoubleClicked));
            } else if (it.id == kFolders) {
                list->doubleClickCallback().set(GkMember(&GkOpenFileWindow::folderDoubleClicked));
            } else if (it.id == kTypes) {
                list->selectCallback().set(GkMember(&GkOpenFileWindow::typeSelected));
            } else if (it.id == kPlaces) {
                list->selectCallback().set(GkMember(&GkOpenFileWindow::placeSelected));
            }
        }
        if (it.kind == Kind::List) made->setStyle(GkWindow::kBorder | GkWindow::kVerticalScroll);
        if (it.kind == Kind::Edit) made->setStyle(GkWindow::kBorder);
        // made is empty once the child is handed over, so the steps below work through w.
        GkWindow* w = addChild(std::move(made));
        if (!gk::realize(*w)) return false;
        gk::setFont(*w, font);
        // A combo with 60 units in the table is placed 12 high; one with 10 keeps its 10.
        const int height = it.kind == Kind::Combo ? std::min(it.height, kClosedComboHeight) : it.height;
        gk::setFrame(*w, GkRectangle::fromSize(dialogX(it.x), dialogY(it.y), dialogX(it.width), dialogY(height)));
        if (it.hidden) {
            w->setHidden(true);
            gk::hide(*w);
        }
        // The cast holds because makeControl creates a GkPushButton for DefaultButton.
        if (it.kind == Kind::DefaultButton) gk::setDefaultButton(*this, static_cast<GkPushButton*>(w));
    }

    // The window's own parts must stand in the table, each of its kind.
    auto* name = gkCast<GkEditLine>(item(kName));
    auto* files = gkCast<GkListBox>(item(kFiles));
    auto* folders = gkCast<GkListBox>(item(kFolders));
    auto* types = gkCast<GkComboBox>(item(kTypes));
    auto* places = gkCast<GkComboBox>(item(kPlaces));
    // Since a combo also passes as a GkListBox, the file and folder lists are tested for not being
    // one. The handlers and listFolder use these parts without null tests and rely on this check.
    // An empty filter list is refused because the clamp below would get an upper bound of -1 and
    // listFolder would have no pattern to index.
    if (name == nullptr || files == nullptr || gkCast<GkComboBox>(files) != nullptr || folders == nullptr ||
        gkCast<GkComboBox>(folders) != nullptr || types == nullptr || places == nullptr ||
        gkCast<GkTextBox>(item(kFolder)) == nullptr || gkCast<GkPushButton>(item(kOk)) == nullptr ||
        gkCast<GkPushButton>(item(kCancel)) == nullptr || request_.filters.empty())
        return false;

    std::vector<std::string> typeNames;
    for (const Filter& f : request_.filters) typeNames.push_back(f.name);
    gk::setEntries(*types, typeNames);
    // Out-of-range indexes are pulled in: with three filters, 5 becomes 2 and -1 becomes 0.
    filter_ = std::clamp(request_.filterIndex, 0, static_cast<int>(request_.filters.size()) - 1);
    gk::select(*types, filter_);

    // The combo's rows follow the order of places_, which placeSelected indexes; nothing changes
    // the vector after build.
    places_.push_back(qwgui::pathFromQt(QDir::cleanPath(QDir::homePath())));
    places_.push_back("/");
    // The volumes a user mounts, removable drives among them.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = QDir::cleanPath(volume.rootPath());
        if (!volume.isValid() || !volume.isReady()) continue;
        // Only volumes below these mount points are offered; others, such as a separate /boot, are
        // passed over.
        if (!root.startsWith("/media/") && !root.startsWith("/mnt/") && !root.startsWith("/run/media/")) continue;
        places_.push_back(qwgui::pathFromQt(root));
    }
    gk::setEntries(*places, shownPaths(places_));

    // The current directory goes first as a fallback: enterFolder leaves everything as it is when
    // a folder does not exist, so a missing request_.folder still leaves filled lists.
    enterFolder(qwgui::pathFromQt(QDir::currentPath()));
    if (!request_.folder.empty()) enterFolder(request_.folder);

    const int width = dialogX(request_.width), height = dialogY(request_.height);
    gk::resize(*this, width, height);
    const GkRectangle outer = gk::frame(*this);
    // Centred across, with a quarter of the spare height above: a window 600 high on a screen of
    // 1000 starts at 100.
    gk::move(*this, (GkScreen::width() - outer.width()) / 2, (GkScreen::height() - outer.height()) / 4);
    // The hook's result is ignored for Init. The lists are filled and the window is placed by now,
    // so the hook can change either; the focus is set afterwards and goes to the name field
    // whatever the hook did.
    if (request_.hook) request_.hook(*this, Event::Init, 0);
    gk::setFocus(*name);
    return true;
}

// Ignores an id that is not a picture control. A null bitmap is passed on to the view, but the
// view's size stays. A bitmap's height may be negative, so its absolute value is used for the
// size.
void GkOpenFileWindow::setPicture(int id, const GkBitMap* bitmap) {
    auto* view = gkCast<GkBitMapView>(item(id));
    if (view == nullptr) return;
    gk::setViewBitmap(*view, bitmap);
    // A picture control takes its picture's size, as the system's always
    // have: its place in dialog units, rounded, cut the picture or left a
    // bare strip beside it.
    if (bitmap != nullptr && bitmap->hasImage())
        gk::resize(*view, bitmap->width(), std::abs(bitmap->height()));
}

// Going through command lets the hook keep the window open by returning true for kCancel.
void GkOpenFileWindow::closeAsCancel() {
    command(kCancel);
}

bool GkOpenFileWindow::closeRequested() {
    closeAsCancel();
    return true;
}

bool GkOpenFileWindow::buttonClicked(GkObject* sender) {
    const int id = idOf(sender);
    if (id != -1) command(id);
    return true;
}

// A hook that returns true replaces the window's own action, even for OK. Ids other than kOk and
// kCancel have no effect beyond the hook.
void GkOpenFileWindow::command(int id) {
    if (request_.hook && request_.hook(*this, Event::Command, id)) return;
    if (id == kOk)
        acceptName();
    else if (id == kCancel)
        endModal(0);
}

bool GkOpenFileWindow::fileSelected(GkObject*) {
    auto* files = gkCast<GkListBox>(item(kFiles));
    const int i = gk::selection(*files);
    if (i >= 0 && i < static_cast<int>(fileNames_.size())) {
        GkWindow* name = item(kName);
        // The field receives the displayed form of the name; acceptName converts it back before
        // looking for the file.
        gk::setText(*name, qwsys::pathToText(fileNames_[static_cast<size_t>(i)]));
    }
    return true;
}

bool GkOpenFileWindow::fileDoubleClicked(GkObject* sender) {
    // The name field must be filled first, because acceptName reads the field and not the list.
    fileSelected(sender);
    command(kOk);
    return true;
}

bool GkOpenFileWindow::folderDoubleClicked(GkObject*) {
    auto* folders = gkCast<GkListBox>(item(kFolders));
    const int i = gk::selection(*folders);
    if (i < 0) return true;
    if (i >= static_cast<int>(folderNames_.size())) return true;
    const QDir here(qwgui::pathToQt(folder_));
    // The ".." row needs no special case: from "/home/a" it makes "/home/a/..", which cleanPath
    // reduces to "/home". The argument is a new string, so listFolder may clear folderNames_
    // during the call.
    enterFolder(qwgui::pathFromQt(
        QDir::cleanPath(here.absoluteFilePath(qwgui::pathToQt(folderNames_[static_cast<size_t>(i)])))));
    return true;
}

bool GkOpenFileWindow::typeSelected(GkObject*) {
    const int i = gk::selection(*gkCast<GkListBox>(item(kTypes)));
    if (i >= 0 && i < static_cast<int>(request_.filters.size())) filter_ = i;
    listFolder();
    return true;
}

bool GkOpenFileWindow::placeSelected(GkObject*) {
    const int i = gk::selection(*gkCast<GkListBox>(item(kPlaces)));
    if (i >= 0 && i < static_cast<int>(places_.size())) enterFolder(places_[static_cast<size_t>(i)]);
    return true;
}

// Tries the typed name as a folder, then as a file, then with the default extension. The loop ends
// only for a file that exists; every other way out leaves the window open.
void GkOpenFileWindow::acceptName() {
    auto* name = gkCast<GkEditBox>(item(kName));
    // Path text: a name typed in any script is looked for as typed.
    const std::string typed = trimmed(gk::pathText(*name));
    if (typed.empty()) {
        gk::setFocus(*name);
        return;
    }
    const QDir here(qwgui::pathToQt(folder_));
    // A relative name is resolved against folder_, not the process's directory: "b.1" in "/home/a"
    // becomes "/home/a/b.1". An absolute name is kept as typed.
    const QString full = QDir::cleanPath(here.absoluteFilePath(qwgui::pathToQt(qwsys::textToUtf8(typed))));
    const QFileInfo info(full);
    if (info.isDir()) {
        enterFolder(qwgui::pathFromQt(full));
        gk::setText(*name, "");
        return;
    }
    QString found;
    if (info.isFile()) {
        found = full;
    } else if (info.suffix().isEmpty() && !request_.defaultExtension.empty()) {
        // With the default extension "1", "song" is tried as "song.1"; "song.x" already has a
        // suffix and is not extended.
        const QString withExtension = full + "." + qwgui::toQt(request_.defaultExtension);
        if (QFileInfo(withExtension).isFile()) found = withExtension;
    }
    if (found.isEmpty()) {
        QWshowMessage(request_.notFoundMessage, {typed}, QWbuttons::Ok, QWicon::Warning);
        gk::setFocus(*name);
        gk::selectText(*name, 0, static_cast<int>(typed.size()) + 1);
        return;
    }
    // Must be set before the loop ends, because run treats an empty chosen_ as cancelled.
    chosen_ = qwgui::pathFromQt(found);
    endModal(1);
}

void GkOpenFileWindow::enterFolder(const std::string& folder) {
    const QDir dir(qwgui::pathToQt(folder));
    if (!dir.exists()) return;
    // Keeps folder_ absolute and clean, without a trailing slash except for the root; inside
    // depends on that form when it compares places.
    folder_ = qwgui::pathFromQt(QDir::cleanPath(dir.absolutePath()));
    listFolder();
}

namespace {

// The folder as its label shows it: whole when it fits, else its last parts
// after "..." (the last part alone when nothing more fits).
std::string shownFolder(const GkWindow& label, const std::string& folder) {
    const int room = gk::clientWidth(label);
    if (gk::textWidth(label, folder) <= room) return folder;
    std::string tail = folder;
    // Searching from index 1 skips the leading slash; from 0 the tail would never get shorter.
    // "/a/b/c" is tried as ".../b/c", then as ".../c".
    for (size_t slash = tail.find('/', 1); slash != std::string::npos; slash = tail.find('/', 1)) {
        tail = tail.substr(slash);
        if (gk::textWidth(label, "..." + tail) <= room) break;
    }
    return "..." + tail;
}

}  // namespace

// Refills both lists from folder_ and filter_, so either must be set before the call.
void GkOpenFileWindow::listFolder() {
    const QDir dir(qwgui::pathToQt(folder_));
    gk::setText(*item(kFolder), shownFolder(*item(kFolder), qwsys::pathToText(folder_)));

    // Hidden files stay out: QDir lists them only when asked to.
    const QString pattern = qwgui::toQt(request_.filters[static_cast<size_t>(filter_)].pattern);
    fileNames_.clear();
    // The pattern is passed as a single wildcard, so one Filter cannot hold several separated by
    // spaces.
    for (const QString& f : dir.entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        fileNames_.push_back(qwgui::pathFromQt(f));
    gk::setEntries(*gkCast<GkListBox>(item(kFiles)), shownPaths(fileNames_));

    folderNames_.clear();
    // QDir's own dot entries are left out below, so this row appears exactly when there is a
    // parent to go to. The type filter does not apply to folders.
    if (!dir.isRoot()) folderNames_.push_back("..");
    for (const QString& f : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        folderNames_.push_back(qwgui::pathFromQt(f));
    gk::setEntries(*gkCast<GkListBox>(item(kFolders)), shownPaths(folderNames_));

    // The place the folder lies in, the innermost when several hold it.
    int best = -1;
    // For "/media/usb/x" both "/" (length 1) and "/media/usb" (length 10) match, and the longer
    // wins. On equal lengths the earlier place stays. Since build always adds "/", an absolute
    // folder finds a match.
    size_t bestLength = 0;
    for (size_t i = 0; i < places_.size(); ++i)
        if (inside(folder_, places_[i]) && (best < 0 || places_[i].size() > bestLength)) {
            best = static_cast<int>(i);
            bestLength = places_[i].size();
        }
    gk::select(*gkCast<GkListBox>(item(kPlaces)), best);
}
