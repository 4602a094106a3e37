// The code edit box's key map: every key the editor binds to a command, as the editor binds them by
// default, and what each command does to the text. The box sets this map on its editor itself (so the
// table is the map), but for undo and redo, whose keys it carries out itself, and the keys of the
// number pad the editor cannot tell from the main keyboard's; a text with a line shown in part takes
// a command only where it reaches no hidden rest (see CodeEditBox::kRestMark).
#pragma once

#include <cstdint>
#include <span>

class QKeyEvent;

struct CodeEditKey {
    int32_t key;        // the editor's key code (SCK_ or a character)
    int32_t modifiers;  // SCMOD_ flags
    uint32_t command;   // the SCI_ message it runs
    // A key of the number pad, which the editor takes for its twin on the main keyboard: the box
    // runs its command itself, and does not give it to the editor's map.
    bool keypad = false;
};

// The editor's key map, as it binds keys by default on Linux, with the zoom keys of both keyboards.
std::span<const CodeEditKey> CodeEditKeyMap();

// What a command does to the text.
enum class KeyEffect {
    None,      // moves the caret, selects, scrolls, copies, zooms, switches overtype
    Replaces,  // deletes or replaces the selection when it is not empty (with a cut, copies it first)
    Changes,   // changes the text in another way (a line, a word, the case, an indent, a copy of a line)
    Undo,
    Redo,
    Paste,
};
KeyEffect CodeEditKeyEffect(uint32_t command);

// The binding of the map that a key event runs, or null (the event's text is then typed when it is
// printable).
const CodeEditKey* CodeEditKeyOf(const QKeyEvent& event);
// Its command, or 0.
uint32_t CodeEditKeyCommand(const QKeyEvent& event);
// Whether the event's text is typed (no command, a printable character first).
bool CodeEditKeyTypes(const QKeyEvent& event);
