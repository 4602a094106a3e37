// The window layer's answers to the core's platform hooks (base/core/PlatformHooks.h), built on Qt.
#pragma once

#include <QString>

#include "base/core/PlatformHooks.h"

// The whole set for the running QApplication: Qt's event pump, the Qt message box, key, mouse and
// cursor state, the desktop's opener, the clipboard, the Qt file dialog, window titles and the DPI
// factor of the primary screen. Called on the application's thread, after the QApplication exists.
//
// Off the application's thread the hooks answer as if absent (no key down, an empty clipboard, a
// cancelled dialog), except that the message box is shown on the application's thread and clipboard
// texts and targets to open are posted to it.
PlatformHooks DesktopHooks();

// The clipboard format of the ANSI copy a text gets beside its Unicode form: "text/plain;charset=GBK".
QString AnsiClipboardMimeType();

// A file-dialog filter "caption|pattern;pattern|caption|pattern" as Qt's "caption (pattern pattern)"
// entries joined by ";;". A caption without a pattern is dropped.
QString QtFileDialogFilter(const Text& filter);

// Shows the Qt open or save dialog for the request; true with the chosen path.
bool RunQtFileDialog(const FileDialogRequest& request, Text& chosenPath);
