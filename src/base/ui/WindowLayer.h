// Start-up of the window layer.
#pragma once

#include <functional>

// Before the QApplication exists: switches Qt's own high-DPI scaling off (the DPI factor does the
// scaling) and picks the platform when QT_QPA_PLATFORM is unset: xcb for the desktop (X11, also
// under XWayland), offscreen for tests. Without XDG_RUNTIME_DIR, Qt's warning about it is not printed.
void PrepareQtPlatform(bool forTests);

// After the QApplication exists, on its thread: substitutes the Chinese font faces and installs the
// window layer's platform hooks (message pump, message box, key, mouse and cursor state, shell,
// clipboard, file dialog, window texts, DPI factor of the primary screen) in one set.
void StartWindowLayer();

// The end of the window layer, once the event loop has returned and before the QApplication and
// this thread's timer host go: the steps registered below run (last registered first), each
// clock still running is stopped and the timer hooks are taken away, so that objects of static
// lifetime (the one input box, say) find nothing to stop when they are destroyed at exit. The
// program's own windows are to be destroyed before it. Once only; later calls do nothing.
void StopWindowLayer();
// A step for StopWindowLayer: a window of static lifetime closes itself there.
void AtWindowLayerStop(std::function<void()> step);

class QString;
class QTranslator;

// Qt's own Chinese texts (qtbase_zh_CN.qm) for the toolkit's dialogs, from folder (the system's Qt
// translations when empty). Returns the installed translator (the application's child), or null when
// the file is absent or unreadable: the toolkit's English texts then stay, without a message.
QTranslator* InstallQtChineseTranslation(const QString& folder);
