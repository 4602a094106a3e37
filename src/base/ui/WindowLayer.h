// Start-up of the window layer.
#pragma once

// Before the QApplication exists: switches Qt's own high-DPI scaling off (the DPI factor does the
// scaling) and picks the platform when QT_QPA_PLATFORM is unset: xcb for the desktop (X11, also
// under XWayland), offscreen for tests.
void PrepareQtPlatform(bool forTests);

// After the QApplication exists, on its thread: substitutes the Chinese font faces and installs the
// window layer's platform hooks (message pump, message box, key, mouse and cursor state, shell,
// clipboard, file dialog, window texts, DPI factor of the primary screen) in one set.
void StartWindowLayer();

class QString;
class QTranslator;

// Qt's own Chinese texts (qtbase_zh_CN.qm) for the toolkit's dialogs, from folder (the system's Qt
// translations when empty). Returns the installed translator (the application's child), or null when
// the file is absent or unreadable: the toolkit's English texts then stay, without a message.
QTranslator* InstallQtChineseTranslation(const QString& folder);
