// zeltrac: starts the window layer and shows the main window.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "base/core/MessageBox.h"
#include "base/ui/StartupReport.h"
#include "base/ui/WindowLayer.h"
#include "controls/ColourPicker.h"
#include "controls/ComboBox.h"
#include "engine/Startup.h"
#include "windows/ControlStateConfig.h"
#include "windows/MainWindow.h"

int main(int argc, char** argv) {
    const auto mainStarted = std::chrono::steady_clock::now();
    PrepareQtPlatform(false);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zeltrac"));
    try {
        StartWindowLayer();
        // The toolkit's own dialogs (file choosers) in Chinese, when the system has Qt's translations.
        InstallQtChineseTranslation(QString());
        // The custom-colour row of colour combo boxes opens the colour picker.
        SetComboColourPicker([](QWidget* near, int32_t startColour) { return PickColourNear(near, startColour); });
        // The settings file is loaded into the control-state configuration.
        ControlStateConfiguration();
        // Start-up loads the settings file first, then asks for the main window.
        std::unique_ptr<rg_ZhuChuangKouLei> mainWindow;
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
        if (program.StartProgram() != 1 || !program.MainWindowCreated()) return 0;
        // The close handler saves the state and writes the icon cache.
        return QApplication::exec();
    } catch (const std::bad_alloc&) {
        // Out of memory: end at once, as the rest of the program does.
        std::fputs("zeltrac: out of memory\n", stderr);
        return -1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zeltrac: %s\n", e.what());
    } catch (...) {
    }
    ShowMessageBox(T("程序在运行时抛出了未被管理的异常"), MB_OK | MB_ICONERROR, T("运行时异常"));
    return 1;
}
