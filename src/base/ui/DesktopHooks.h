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

// The widest design the program lays out at one factor: the main window's client, in 96-dpi units.
inline constexpr int32_t kWidestDesignWidth = 1280;

// The DPI factor for a screen: the logical dpi's factor (DpiFactorForLogicalDpi), but no more than lets
// the widest design fit the screen's available width (never below 1), so that a high dpi on a small
// screen does not cut the main window's type grid, pages and banner. A width of 0 or less: no limit.
double DpiFactorForScreen(double logicalDpi, int32_t availableWidth);

// A file-dialog filter "caption|pattern;pattern|caption|pattern" as Qt's "caption (pattern pattern)"
// entries joined by ";;". A caption without a pattern is dropped.
QString QtFileDialogFilter(const Text& filter);

// Shows the Qt open or save dialog for the request; true with the chosen path.
bool RunQtFileDialog(const FileDialogRequest& request, Text& chosenPath);
