// An open-file window laid out from a table of controls, as a program's own
// dialog template extends the system's open-file dialog.  The window's own
// parts are the table's entries with the ids below; every other entry is the
// caller's, and its clicks go to the caller's hook, which also sees OK and
// Cancel before the window acts on them.
//
// The window lists the files of the chosen type in its current folder
// (sorted, hidden files left out) and the folders there; a double click on a
// file is OK, on a folder enters it; OK on a folder's name enters it; OK
// needs an existing file (the default extension is tried when the name has
// none), else a message names what was typed and the window stays.  The
// path chosen is absolute; the process's current directory never changes.
// Places: the home folder, "/" and the mounted volumes.
//
// Places in the table are dialog units of the window's font: x times its
// average character width / 4, y times its line height / 8.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "resources/GkViews.h"
#include "resources/GkWindowEvents.h"

class GkBitMap;

// One control of the table.
struct GkDialogItem {
    enum class Kind { Text, Edit, List, Combo, Button, DefaultButton, Radio, Picture, Line };
    int id = -1;  // -1: a control nobody addresses (it gets no name)
    Kind kind = Kind::Text;
    std::string text;  // Windows-1252, "&" marks a mnemonic
    int x = 0, y = 0, width = 0, height = 0;
    bool hidden = false;
};

class GkOpenFileWindow : public GkDialog, public GkWindowEvents {
public:
    // The ids of the window's own parts.
    enum Part : int {
        kOk = 1,
        kCancel = 2,
        kFolder = 1088,      // static text: the current folder
        kTypesLabel = 1089,
        kNameLabel = 1090,
        kPlacesLabel = 1091,
        kFiles = 1120,       // list: the files of the type chosen
        kFolders = 1121,     // list: ".." and the folders of the current one
        kTypes = 1136,       // combo: the file types
        kPlaces = 1137,      // combo: home, "/", mounted volumes
        kName = 1152,        // edit: the file name
    };
    enum class Event { Init, Command };
    // Init comes once, after the controls stand and before the window
    // shows; Command with the id of a button clicked (OK and Cancel
    // included).  True: the hook handled it and the window does nothing.
    using Hook = std::function<bool(GkOpenFileWindow& window, Event event, int id)>;

    struct Filter {
        std::string name;     // "Bank"
        std::string pattern;  // "*.1"
    };
    struct Request {
        std::string name;  // the window's name (scripts address it by it)
        std::string title;
        std::string fontFace = "Helv";
        int fontPoints = 8;
        int width = 0, height = 0;  // the client area, dialog units
        std::vector<GkDialogItem> items;
        std::vector<Filter> filters;
        int filterIndex = 0;
        std::string defaultExtension;  // without the dot
        int notFoundMessage = 0;       // string id; ^0 the name typed
        // The folder the window lists first (absolute, as GkFileSelect's
        // paths); empty or gone: the process's current directory.
        std::string folder;
        Hook hook;
    };
    enum class Outcome { Chosen, Cancelled, Failed };

    // Runs the window modally; path receives the file chosen (absolute,
    // the system's UTF-8).  Failed: the window could not be made (an own part is
    // missing from the table or of the wrong kind, or the system refused
    // it); nothing was shown.
    static Outcome run(const Request& request, std::string& path);

    // The control of an id, null when the table has none.
    GkWindow* item(int id) const;
    // As the close box does: Cancel, the hook seeing it first.
    void closeAsCancel();
    // The current folder (absolute) and the file chosen once OK succeeded.
    const std::string& folder() const { return folder_; }
    const std::string& chosenPath() const { return chosen_; }
    // Shows the picture in a picture control, sized to it (the window does
    // not own it).
    void setPicture(int id, const GkBitMap* bitmap);

    // ---- handlers of the controls ----
    bool buttonClicked(GkObject* sender);
    bool fileSelected(GkObject* sender);
    bool fileDoubleClicked(GkObject* sender);
    bool folderDoubleClicked(GkObject* sender);
    bool typeSelected(GkObject* sender);
    bool placeSelected(GkObject* sender);
    bool closeRequested() override;

private:
    explicit GkOpenFileWindow(const Request& request);
    bool build();
    void command(int id);
    // The window's own OK: enters a folder, accepts a file, or says that
    // the file is not there.
    void acceptName();
    void enterFolder(const std::string& folder);
    void listFolder();
    int dialogX(int units) const;
    int dialogY(int units) const;

    const Request& request_;
    int filter_ = 0;
    int unitWidth_ = 0, unitHeight_ = 0;
    std::string folder_;
    std::string chosen_;
    std::vector<std::string> places_;
    // The lists' entries as the system names them (the lists show path text).
    std::vector<std::string> fileNames_;
    std::vector<std::string> folderNames_;
};
