/*
 * Translates between Qt's key events and Windows key codes. An incoming event is split in two:
 * keyCode gives the virtual key with its modifier bits, keyChar the typed byte. In the other
 * direction a code is taken apart by qtKey and qtModifiers, which are needed together because
 * neither result carries the whole code. The modifiers held at the moment are the keyboard's
 * joined with a process-wide value set by scripts.
 */
#include "platform/gui/GkKeys.h"

#include <QGuiApplication>

#include "platform/gui/GkKeys_p.h"
#include "system/QWsysText.h"

namespace qwgui {
namespace {

struct Pair {
    int qt;
    int vk;
};

// Both directions search this table from the top and take the first match, so the order matters
// where several Qt keys share one virtual key. The plain key stands first: kVkTab gives back
// Key_Tab, not Key_Backtab, and kVkOemPlus gives Key_Equal, not Key_Plus.
constexpr Pair kKeys[] = {
    {Qt::Key_Backspace, kVkBack},
    {Qt::Key_Tab, kVkTab},
    {Qt::Key_Backtab, kVkTab},
    {Qt::Key_Return, kVkReturn},
    {Qt::Key_Enter, kVkReturn},
    {Qt::Key_Shift, kVkShift},
    {Qt::Key_Control, kVkControl},
    {Qt::Key_Alt, kVkMenu},
    {Qt::Key_Pause, kVkPause},
    {Qt::Key_CapsLock, kVkCapital},
    {Qt::Key_Escape, kVkEscape},
    {Qt::Key_Space, kVkSpace},
    {Qt::Key_PageUp, kVkPrior},
    {Qt::Key_PageDown, kVkNext},
    {Qt::Key_End, kVkEnd},
    {Qt::Key_Home, kVkHome},
    {Qt::Key_Left, kVkLeft},
    {Qt::Key_Up, kVkUp},
    {Qt::Key_Right, kVkRight},
    {Qt::Key_Down, kVkDown},
    {Qt::Key_Insert, kVkInsert},
    {Qt::Key_Delete, kVkDelete},
    {Qt::Key_NumLock, kVkNumLock},
    {Qt::Key_ScrollLock, kVkScroll},
    {Qt::Key_Semicolon, kVkOemSemicolon},
    {Qt::Key_Colon, kVkOemSemicolon},
    {Qt::Key_Equal, kVkOemPlus},
    {Qt::Key_Plus, kVkOemPlus},
    {Qt::Key_Comma, kVkOemComma},
    {Qt::Key_Less, kVkOemComma},
    {Qt::Key_Minus, kVkOemMinus},
    {Qt::Key_Underscore, kVkOemMinus},
    {Qt::Key_Period, kVkOemPeriod},
    {Qt::Key_Greater, kVkOemPeriod},
    {Qt::Key_Slash, kVkOemSlash},
    {Qt::Key_Question, kVkOemSlash},
    {Qt::Key_QuoteLeft, kVkOemTilde},
    {Qt::Key_AsciiTilde, kVkOemTilde},
    {Qt::Key_BracketLeft, kVkOemOpenBracket},
    {Qt::Key_BraceLeft, kVkOemOpenBracket},
    {Qt::Key_Backslash, kVkOemBackslash},
    {Qt::Key_Bar, kVkOemBackslash},
    {Qt::Key_BracketRight, kVkOemCloseBracket},
    {Qt::Key_BraceRight, kVkOemCloseBracket},
    {Qt::Key_Apostrophe, kVkOemQuote},
    {Qt::Key_QuoteDbl, kVkOemQuote},
};

// Shifted digits on a US keyboard give their digit key.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

}  // namespace

int virtualKey(int qt, bool keypad) {
    // The keypad comes first because Qt uses the same key values for both blocks: 5 is 96 + 5 =
    // 101 here but 48 + 5 = 53 below, and plus is 107 rather than 187. Other keypad keys, such as
    // Enter, fall through to the common rules.
    if (keypad) {
        if (qt >= Qt::Key_0 && qt <= Qt::Key_9) return kVkNumpad0 + (qt - Qt::Key_0);
        switch (qt) {
            case Qt::Key_Asterisk:
                return kVkMultiply;
            case Qt::Key_Plus:
                return kVkAdd;
            case Qt::Key_Minus:
                return kVkSubtract;
            case Qt::Key_Period:
                return kVkDecimal;
            case Qt::Key_Slash:
                return kVkDivide;
            default:
                break;
        }
    }
    if (qt >= Qt::Key_A && qt <= Qt::Key_Z) return kVkA + (qt - Qt::Key_A);
    if (qt >= Qt::Key_0 && qt <= Qt::Key_9) return kVk0 + (qt - Qt::Key_0);
    if (qt >= Qt::Key_F1 && qt <= Qt::Key_F24) return kVkF1 + (qt - Qt::Key_F1);
    // The position in the string is the digit: '@' stands at 2 and gives 48 + 2 = 50. Qt's values
    // for these keys equal their ASCII codes.
    for (int i = 0; kShiftedDigits[i]; ++i)
        if (qt == kShiftedDigits[i]) return kVk0 + i;
    for (const Pair& p : kKeys)
        if (p.qt == qt) return p.vk;
    return 0;
}

// The modifier bits lie above kKeyCodeMask, so they cannot disturb the key: Ctrl+Shift+A is 0x41 |
// 0x1000 | 0x4000 = 0x5041. A key without a virtual key still returns its modifier bits, so the
// result may be nonzero.
int keyCode(const QKeyEvent& e) {
    int vk = virtualKey(e.key(), e.modifiers() & Qt::KeypadModifier);
    Qt::KeyboardModifiers m = e.modifiers();
    if (m & Qt::ShiftModifier) vk |= kKeyShift;
    if (m & Qt::ControlModifier) vk |= kKeyControl;
    if (m & Qt::AltModifier) vk |= kKeyAlt;
    return vk;
}

int keyChar(const QKeyEvent& e) {
    // These keys are decided by key, not by text, which could not be relied on to tell Enter from
    // Return.
    if (e.key() == Qt::Key_Enter) return 3;
    if (e.key() == Qt::Key_Return) return 13;
    if (e.key() == Qt::Key_Backspace) return 8;
    if (e.key() == Qt::Key_Tab || e.key() == Qt::Key_Backtab) return 9;
    if (e.key() == Qt::Key_Escape) return 27;
    QString t = e.text();
    if (t.isEmpty()) return 0;
    std::string typed = t.toStdString();
    std::string a = qwsys::utf8ToAnsi(typed);
    // A character the single-byte text cannot hold is dropped, not typed
    // as the converter's stand-in.
    if (a.size() != 1 || qwsys::ansiToUtf8(a) != typed) return 0;
    // The cast keeps bytes above 127 positive: 0xE9 returns 233, not -23.
    return static_cast<unsigned char>(a[0]);
}

int qtKey(int code) {
    int vk = code & kKeyCodeMask;
    if (vk >= kVkA && vk < kVkA + 26) return Qt::Key_A + (vk - kVkA);
    if (vk >= kVk0 && vk < kVk0 + 10) return Qt::Key_0 + (vk - kVk0);
    // Keypad digits come back as ordinary digit keys; the KeypadModifier from qtModifiers is what
    // tells them apart.
    if (vk >= kVkNumpad0 && vk < kVkNumpad0 + 10) return Qt::Key_0 + (vk - kVkNumpad0);
    if (vk >= kVkF1 && vk <= kVkF24) return Qt::Key_F1 + (vk - kVkF1);
    for (const Pair& p : kKeys)
        if (p.vk == vk) return p.qt;
    return 0;
}

Qt::KeyboardModifiers qtModifiers(int code) {
    Qt::KeyboardModifiers m;
    if (code & kKeyShift) m |= Qt::ShiftModifier;
    if (code & kKeyControl) m |= Qt::ControlModifier;
    if (code & kKeyAlt) m |= Qt::AltModifier;
    int vk = code & kKeyCodeMask;
    if (vk >= kVkNumpad0 && vk <= kVkDivide) m |= Qt::KeypadModifier;
    return m;
}

int mouseModifiers(Qt::KeyboardModifiers m) {
    int r = 0;
    if (m & Qt::ShiftModifier) r |= kMouseShift;
    if (m & Qt::ControlModifier) r |= kMouseControl;
    if (m & Qt::AltModifier) r |= kMouseAlt;
    return r;
}

}  // namespace qwgui

namespace {
// Key-code bits (kKeyShift and so on), not Qt's flags, so they can be or-ed straight into the
// result below.
int gScriptHeld = 0;
}  // namespace

int gkHeldModifiers() {
    // Asks for the keyboard's state now, rather than the state at the last event Qt delivered.
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    int bits = gScriptHeld;
    if (m & Qt::ShiftModifier) bits |= kKeyShift;
    if (m & Qt::ControlModifier) bits |= kKeyControl;
    if (m & Qt::AltModifier) bits |= kKeyAlt;
    return bits;
}

// Replaces the held set rather than adding to it: Shift and then Alt leaves only Alt held.
void gkHoldModifiers(int bits) { gScriptHeld = bits; }
