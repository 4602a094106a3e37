// The key map of the code edit box and what each of its commands does to the text (see CodeEditKeys.h).
#include "views/CodeEditKeys.h"

#include <Qsci/qsciscintillabase.h>

#include <QKeyEvent>

namespace {

using S = QsciScintillaBase;
constexpr int32_t kNorm = S::SCMOD_NORM, kShift = S::SCMOD_SHIFT, kCtrl = S::SCMOD_CTRL, kAlt = S::SCMOD_ALT;
constexpr int32_t kCtrlShift = kCtrl | kShift, kAltShift = kAlt | kShift;

constexpr CodeEditKey kKeyMap[] = {
    {S::SCK_DOWN, kNorm, S::SCI_LINEDOWN},
    {S::SCK_DOWN, kShift, S::SCI_LINEDOWNEXTEND},
    {S::SCK_DOWN, kCtrl, S::SCI_LINESCROLLDOWN},
    {S::SCK_DOWN, kAltShift, S::SCI_LINEDOWNRECTEXTEND},
    {S::SCK_UP, kNorm, S::SCI_LINEUP},
    {S::SCK_UP, kShift, S::SCI_LINEUPEXTEND},
    {S::SCK_UP, kCtrl, S::SCI_LINESCROLLUP},
    {S::SCK_UP, kAltShift, S::SCI_LINEUPRECTEXTEND},
    {'[', kCtrl, S::SCI_PARAUP},
    {'[', kCtrlShift, S::SCI_PARAUPEXTEND},
    {']', kCtrl, S::SCI_PARADOWN},
    {']', kCtrlShift, S::SCI_PARADOWNEXTEND},
    {S::SCK_LEFT, kNorm, S::SCI_CHARLEFT},
    {S::SCK_LEFT, kShift, S::SCI_CHARLEFTEXTEND},
    {S::SCK_LEFT, kCtrl, S::SCI_WORDLEFT},
    {S::SCK_LEFT, kCtrlShift, S::SCI_WORDLEFTEXTEND},
    {S::SCK_LEFT, kAltShift, S::SCI_CHARLEFTRECTEXTEND},
    {S::SCK_RIGHT, kNorm, S::SCI_CHARRIGHT},
    {S::SCK_RIGHT, kShift, S::SCI_CHARRIGHTEXTEND},
    {S::SCK_RIGHT, kCtrl, S::SCI_WORDRIGHT},
    {S::SCK_RIGHT, kCtrlShift, S::SCI_WORDRIGHTEXTEND},
    {S::SCK_RIGHT, kAltShift, S::SCI_CHARRIGHTRECTEXTEND},
    {'/', kCtrl, S::SCI_WORDPARTLEFT},
    {'/', kCtrlShift, S::SCI_WORDPARTLEFTEXTEND},
    {'\\', kCtrl, S::SCI_WORDPARTRIGHT},
    {'\\', kCtrlShift, S::SCI_WORDPARTRIGHTEXTEND},
    {S::SCK_HOME, kNorm, S::SCI_VCHOME},
    {S::SCK_HOME, kShift, S::SCI_VCHOMEEXTEND},
    {S::SCK_HOME, kCtrl, S::SCI_DOCUMENTSTART},
    {S::SCK_HOME, kCtrlShift, S::SCI_DOCUMENTSTARTEXTEND},
    {S::SCK_HOME, kAlt, S::SCI_HOMEDISPLAY},
    {S::SCK_HOME, kAltShift, S::SCI_VCHOMERECTEXTEND},
    {S::SCK_END, kNorm, S::SCI_LINEEND},
    {S::SCK_END, kShift, S::SCI_LINEENDEXTEND},
    {S::SCK_END, kCtrl, S::SCI_DOCUMENTEND},
    {S::SCK_END, kCtrlShift, S::SCI_DOCUMENTENDEXTEND},
    {S::SCK_END, kAlt, S::SCI_LINEENDDISPLAY},
    {S::SCK_END, kAltShift, S::SCI_LINEENDRECTEXTEND},
    {S::SCK_PRIOR, kNorm, S::SCI_PAGEUP},
    {S::SCK_PRIOR, kShift, S::SCI_PAGEUPEXTEND},
    {S::SCK_PRIOR, kAltShift, S::SCI_PAGEUPRECTEXTEND},
    {S::SCK_NEXT, kNorm, S::SCI_PAGEDOWN},
    {S::SCK_NEXT, kShift, S::SCI_PAGEDOWNEXTEND},
    {S::SCK_NEXT, kAltShift, S::SCI_PAGEDOWNRECTEXTEND},
    {S::SCK_DELETE, kNorm, S::SCI_CLEAR},
    {S::SCK_DELETE, kShift, S::SCI_CUT},
    {S::SCK_DELETE, kCtrl, S::SCI_DELWORDRIGHT},
    {S::SCK_DELETE, kCtrlShift, S::SCI_DELLINERIGHT},
    {S::SCK_INSERT, kNorm, S::SCI_EDITTOGGLEOVERTYPE},
    {S::SCK_INSERT, kShift, S::SCI_PASTE},
    {S::SCK_INSERT, kCtrl, S::SCI_COPY},
    {S::SCK_ESCAPE, kNorm, S::SCI_CANCEL},
    {S::SCK_BACK, kNorm, S::SCI_DELETEBACK},
    {S::SCK_BACK, kShift, S::SCI_DELETEBACK},
    {S::SCK_BACK, kCtrl, S::SCI_DELWORDLEFT},
    {S::SCK_BACK, kAlt, S::SCI_UNDO},
    {S::SCK_BACK, kCtrlShift, S::SCI_DELLINELEFT},
    {'Z', kCtrl, S::SCI_UNDO},
    {'Y', kCtrl, S::SCI_REDO},
    {'X', kCtrl, S::SCI_CUT},
    {'C', kCtrl, S::SCI_COPY},
    {'V', kCtrl, S::SCI_PASTE},
    {'A', kCtrl, S::SCI_SELECTALL},
    {S::SCK_TAB, kNorm, S::SCI_TAB},
    {S::SCK_TAB, kShift, S::SCI_BACKTAB},
    {S::SCK_RETURN, kNorm, S::SCI_NEWLINE},
    {S::SCK_RETURN, kShift, S::SCI_NEWLINE},
    // The editor gets '+', '-' and '/' of the number pad as the main keyboard's: Ctrl with '+'
    // (Shift with '=' on most layouts) or '=' zooms in, with '-' out, with the number pad's '/' back
    // to the size the text has.
    {'+', kCtrl, S::SCI_ZOOMIN},
    {'+', kCtrlShift, S::SCI_ZOOMIN},
    {'=', kCtrl, S::SCI_ZOOMIN},
    {'-', kCtrl, S::SCI_ZOOMOUT},
    {'/', kCtrl, S::SCI_SETZOOM, true},
    {'L', kCtrl, S::SCI_LINECUT},
    {'L', kCtrlShift, S::SCI_LINEDELETE},
    {'T', kCtrlShift, S::SCI_LINECOPY},
    {'T', kCtrl, S::SCI_LINETRANSPOSE},
    {'D', kCtrl, S::SCI_SELECTIONDUPLICATE},
    {'U', kCtrl, S::SCI_LOWERCASE},
    {'U', kCtrlShift, S::SCI_UPPERCASE},
};

}  // namespace

std::span<const CodeEditKey> CodeEditKeyMap() {
    return kKeyMap;
}

KeyEffect CodeEditKeyEffect(uint32_t command) {
    switch (command) {
        // With a selection each of these deletes it (a line cut: the lines it spans), then puts in
        // nothing, or a line break; with the whole text selected that is a whole change.
        case S::SCI_CLEAR:
        case S::SCI_CUT:
        case S::SCI_DELETEBACK:
        case S::SCI_LINECUT:
        case S::SCI_NEWLINE:
            return KeyEffect::Replaces;
        // These change words, lines, indents or the case around the caret or the selection, or copy
        // or move text that is in the box. A line deletion takes the caret's line, whatever is
        // selected.
        case S::SCI_LINEDELETE:
        case S::SCI_DELWORDRIGHT:
        case S::SCI_DELLINERIGHT:
        case S::SCI_DELWORDLEFT:
        case S::SCI_DELLINELEFT:
        case S::SCI_TAB:
        case S::SCI_BACKTAB:
        case S::SCI_LINETRANSPOSE:
        case S::SCI_SELECTIONDUPLICATE:
        case S::SCI_LOWERCASE:
        case S::SCI_UPPERCASE:
            return KeyEffect::Changes;
        case S::SCI_UNDO:
            return KeyEffect::Undo;
        case S::SCI_REDO:
            return KeyEffect::Redo;
        case S::SCI_PASTE:
            return KeyEffect::Paste;
        default:
            return KeyEffect::None;
    }
}

namespace {

// The editor's key code and modifiers of a key event, as the editor widget finds them.
CodeEditKey KeyOf(const QKeyEvent& event) {
    int modifiers = 0;
    if (event.modifiers() & Qt::ShiftModifier) modifiers |= S::SCMOD_SHIFT;
    if (event.modifiers() & Qt::ControlModifier) modifiers |= S::SCMOD_CTRL;
    if (event.modifiers() & Qt::AltModifier) modifiers |= S::SCMOD_ALT;
    if (event.modifiers() & Qt::MetaModifier) modifiers |= S::SCMOD_META;
    const int key = S::commandKey(event.key(), modifiers);
    return {key, modifiers, 0};
}

}  // namespace

const CodeEditKey* CodeEditKeyOf(const QKeyEvent& event) {
    const CodeEditKey key = KeyOf(event);
    if (key.key == 0) return nullptr;
    // A key of the number pad that has a binding of its own takes it; any other goes as its
    // main-keyboard twin.
    const bool keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
    const CodeEditKey* found = nullptr;
    for (const CodeEditKey& k : kKeyMap)
        if (k.key == key.key && k.modifiers == key.modifiers && (!k.keypad || keypad) && (!found || k.keypad)) found = &k;
    return found;
}

uint32_t CodeEditKeyCommand(const QKeyEvent& event) {
    const CodeEditKey* key = CodeEditKeyOf(event);
    return key ? key->command : 0;
}

bool CodeEditKeyTypes(const QKeyEvent& event) {
    const QString text = event.text();
    if (CodeEditKeyCommand(event) != 0 || text.isEmpty()) return false;
    // By the character, not its first code unit: a character outside the Basic Multilingual Plane
    // (an emoji) is a surrogate pair.
    const char32_t first = text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate()
                               ? QChar::surrogateToUcs4(text[0], text[1])
                               : text[0].unicode();
    return QChar::isPrint(first);
}
