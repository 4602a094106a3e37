// Start-up of the window layer.
#pragma once

// Before the QApplication exists: switches Qt's own high-DPI scaling off (the DPI factor does the
// scaling) and picks the platform when QT_QPA_PLATFORM is unset: xcb for the desktop (X11, also
// under XWayland), offscreen for tests.
void PrepareQtPlatform(bool forTests);

// After the QApplication exists: sets the DPI factor from the primary screen, substitutes the
// Chinese font faces, installs the real message pump and the real message box.
void StartWindowLayer();
