// The base of every dialog of the program: its layout is loaded by name from
// the resource file, placed and styled; OK and Cancel are wired; and the
// checks read numbers and texts out of the fields, reporting bad input with
// a message and the field selected.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/gui/GkFont.h"
#include "resources/GkNamedCallback.h"
#include "resources/GkWindowEvents.h"
#include "resources/GkViews.h"
#include "resources/QWEditLine.h"
#include "resources/QWstringTable.h"

class GkButton;
class GkComboBox;
class GkEditLine;
class GkGroup;
class GkListBox;
class GkTextBox;
class QWappContext;

class QWDialog : public GkDialog, public GkWindowEvents, public QWeditFieldOwner {
    GK_CLASS(QWDialog)
public:
    // Takes the context of the window that opens it (the application's;
    // null where there is none: the tools, the tests) and shows the wait
    // cursor until the layout is loaded.
    explicit QWDialog(QWappContext* context);
    // An empty dialog for the class registry.
    QWDialog();
    ~QWDialog() override;

    QWappContext* application() const { return app_; }
    QWEditLine* currentEditField() const { return currentEdit_; }
    const GkFont& textBoxFont() const { return textBoxFont_; }

    // Reads the layout into this dialog and puts it on screen (hidden until
    // the modal run); false after message 198 when it cannot be had.
    bool loadLayoutByName(const std::string& name, GkWindow* parent);
    bool loadLayout(int group, int index, GkWindow* parent);
    // The same by the string id of the layout's name.
    bool loadLayout(int nameId, GkWindow* parent) { return loadLayout(kStringIdGroup, nameId, parent); }
    // "ButtonOK" ends the dialog with 1, "ButtonCancel" with 0.
    void bindOkCancel();
    // A button's clicks (a list's choices) run the handler on this dialog;
    // nothing for a control that was not found.
    void bindClick(GkButton* button, const GkMember& handler);
    void bindChoice(GkListBox* list, const GkMember& handler);
    // Whether the dialog is ready to run: its constructor loaded the layout
    // and set it up (a failure there has been shown).
    bool loaded() const { return loaded_; }
    // Runs the dialog modally; its outcome (0, and nothing shown, when it
    // is not loaded).
    int run();

    // A child found by the name held in the string table.
    GkWindow* findChild(int group, int index) const;
    GkWindow* findChild(int nameId) const { return findChild(kStringIdGroup, nameId); }

    // ---- field checks ----
    // Each reads a control's text into out and returns true when it is
    // good; otherwise it shows the message, leaves out as it was and
    // returns false.
    // A number of thousandths with at most that many decimals, min..max.
    bool checkThousandths(GkWindow* control, int32_t& out, int32_t min, int32_t max, int decimals);
    bool checkThousandthsShort(GkWindow* control, int16_t& out, int32_t min, int32_t max);
    // A whole number in min..max.
    bool checkShortRange(GkWindow* control, int16_t& out, int32_t min, int32_t max);
    // A text of at most max characters (else message 259 and the excess
    // selected); a changed text is copied into out, NUL-terminated in a
    // field (which must hold max + 1 bytes).
    bool checkTextLength(GkWindow* control, int max, std::span<char> out);
    bool checkTextLength(GkWindow* control, int max, std::string& out);
    void selectField(GkWindow* control, int first, int last);

    // ---- helpers ----
    void setControlDisabled(GkWindow* control, bool disabled);
    void setGroupItemDisabled(GkGroup* group, bool disabled, int index);
    void fitListHeight(GkListBox* box);
    GkComboBox* fillComboBox(int group, int index, int first, int last);
    GkTextBox* findTextBox(const std::string& name);
    void layoutChanged();

    // ---- events ----
    bool givenFocus() override;
    void editFieldFocused(QWEditLine* field) override;

    // The text shown in a control (Windows-1252).
    static std::string controlText(const GkWindow* control);

protected:
    // The constructor's last step: the dialog is set up and may run.
    void markLoaded() { loaded_ = true; }
    // Binds stored OK and Cancel callbacks that found no client while the
    // layout was read to this dialog.
    void bindStoredDialogCallbacks(GkWindow& window);

private:
    void place();
    void badNumber(GkWindow* control, const std::string& min, const std::string& max, const std::string& text);

    QWappContext* app_ = nullptr;
    QWEditLine* currentEdit_ = nullptr;
    GkFont textBoxFont_{"MS Sans Serif", 9};
    GkFont fieldFont_{"MS Sans Serif", 8, GkFont::kBold};
    bool waiting_ = false;
    bool loaded_ = false;

protected:
    std::string scratch_;
    std::string second_;
};
