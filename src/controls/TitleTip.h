// The title tip: a short progress or waiting note after the main window's own title, and the plain
// title again when the note is taken away.
#pragma once

#include "base/core/Text.h"

class Control;

// The main window registers itself when its window has been created.
void SetTitleTipMainWindow(Control* mainWindow);
Control* TitleTipMainWindow();

// Shows "title - message" on the main window, with "等待 <seconds> 秒后，" before the message when
// the seconds text starts with a number above 0; an empty message restores the title. The title is
// the main window's caption at the first call, kept for the rest of the run. Without a main window a
// message box says so and nothing changes.
void SetTitleTip(const Text& message, const Text& seconds);

// For tests: forgets the saved title, as at start.
void ForgetTitleTipTitle();
