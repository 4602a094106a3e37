// zeltrac: starts the window layer and shows the main window.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "base/core/MessageBox.h"
#include "base/ui/ProgramApplication.h"
#include "base/ui/StartupReport.h"
#include "base/ui/WindowLayer.h"
#include "controls/ColourPicker.h"
#include "controls/ComboBox.h"
#include "engine/Startup.h"
#include "windows/ControlStateConfig.h"
#include "windows/MainWindow.h"

namespace {

// The window layer runs on X11 (through XWayland on a Wayland desktop). Without a display Qt ends
// the process with an abort and advice to reinstall; say what is missing and how to start without one.
bool DisplayMissing() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0) return false;
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return false;
    std::fputs("zeltrac: 找不到显示器（没有设置 DISPLAY）。本程序需要 X11 显示（Wayland 桌面下经由 XWayland）。\n"
               "zeltrac: no display found (DISPLAY is not set). The program needs an X11 display (XWayland on a\n"
               "Wayland desktop). On a machine without one (over SSH, a server), start it as: xvfb-run -a scripts/run.sh\n",
               stderr);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const auto mainStarted = std::chrono::steady_clock::now();
    if (DisplayMissing()) return 1;
    PrepareQtPlatform(false);
    ProgramApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zeltrac"));
    std::unique_ptr<rg_ZhuChuangKouLei> mainWindow;
    // Whichever way main ends, the windows go first and then the window layer, while the
    // application and this thread's timers still exist.
    struct WindowsGoFirst {
        std::unique_ptr<rg_ZhuChuangKouLei>& window;
        ~WindowsGoFirst() {
            window.reset();
            StopWindowLayer();
        }
    } windowsGoFirst{mainWindow};
    try {
        StartWindowLayer();
        // The toolkit's own dialogs (file choosers) in Chinese, when the system has Qt's translations.
        InstallQtChineseTranslation(QString());
        // The custom-colour row of colour combo boxes opens the colour picker.
        SetComboColourPicker([](QWidget* near, int32_t startColour) { return PickColourNear(near, startColour); });
        // The settings file is loaded into the control-state configuration.
        ControlStateConfiguration();
        // An exception that escapes a handler stops the runs and saves the settings before the
        // program ends.
        SetSaveOnUnhandledException([&mainWindow] {
            if (mainWindow) mainWindow->OnProgramEnding();
        });
        // Start-up loads the settings file first, then asks for the main window.
        rg_startup_class program([&] {
            mainWindow = std::make_unique<rg_ZhuChuangKouLei>();
            const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                  : QRect(0, 0, 0, 0);
            // Never larger than the screen's free area (a high DPI factor on a small screen).
            int32_t width = mainWindow->DesignWidth(), height = mainWindow->DesignHeight();
            if (!screen.isEmpty()) {
                width = std::min(width, screen.width());
                height = std::min(height, screen.height());
            }
            if (!mainWindow->FormCreate(nullptr, screen.x() + std::max(0, (screen.width() - width) / 2),
                                        screen.y() + std::max(0, (screen.height() - height) / 2), width, height))
                return false;
            ReportFirstPaintIfAsked(mainWindow->Window(), mainStarted);
            mainWindow->FormShow();
            return true;
        });
        const bool started = program.StartProgram() == 1 && program.MainWindowCreated();
        if (const int code = UnhandledExceptionExitCode()) return code;
        if (!started) return 0;
        // The close handler saves the state and writes the icon cache.
        const int code = QApplication::exec();
        return UnhandledExceptionExitCode() ? UnhandledExceptionExitCode() : code;
    } catch (...) {
        // Thrown outside any handler (start-up itself): the same ending as inside one.
        return EndOnUnhandledException(std::current_exception());
    }
}
