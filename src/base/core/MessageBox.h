// Message boxes for code of every layer. The window layer installs the real box at start-up (the
// messageBox platform hook); tests install a handler that answers without showing anything.
#pragma once

#include <cstdint>

#include "base/core/PlatformHooks.h"
#include "base/core/Text.h"

// Buttons (the low four bits of the type flags).
constexpr int32_t MB_OK = 0x0;
constexpr int32_t MB_OKCANCEL = 0x1;
constexpr int32_t MB_YESNOCANCEL = 0x3;
constexpr int32_t MB_YESNO = 0x4;
constexpr int32_t MB_TYPEMASK = 0xF;
// Icons.
constexpr int32_t MB_ICONERROR = 0x10;
constexpr int32_t MB_ICONQUESTION = 0x20;
constexpr int32_t MB_ICONWARNING = 0x30;
constexpr int32_t MB_ICONINFORMATION = 0x40;
constexpr int32_t MB_ICONMASK = 0xF0;
// Default button (the first one when neither is given).
constexpr int32_t MB_DEFBUTTON2 = 0x100;
constexpr int32_t MB_DEFBUTTON3 = 0x200;
constexpr int32_t MB_DEFMASK = 0xF00;

// Pressed buttons.
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

// Shows a box with text, buttons and icon from typeFlags and caption; returns the pressed button.
// Without a handler (no window layer) nothing is shown: the text goes to standard error and the
// answer is the one that agrees to nothing (IDOK for MB_OK, IDNO for MB_YESNO, else IDCANCEL).
int32_t ShowMessageBox(const Text& text, int32_t typeFlags, const Text& caption, void* owner = nullptr);

// A box as ShowMessageBox shows it with a list below the text (one item a line, CR LF between
// them) that can be scrolled, copied and saved; without the reportBox hook, the text's box alone.
int32_t ShowReportBox(const Text& text, const Text& list, int32_t typeFlags, const Text& caption,
                      void* owner = nullptr);

// The answer of a box closed without choosing (Escape or the close button).
int32_t MessageBoxDismissAnswer(int32_t typeFlags);
