// zeltrac: starts the window layer and shows the main window.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "base/core/MessageBox.h"
#include "base/ui/StartupReport.h"
#include "base/ui/WindowLayer.h"
#include "controls/IconCache.h"
#include "engine/Startup.h"
#include "windows/MainWindow.h"

int main(int argc, char** argv) {
    const auto mainStarted = std::chrono::steady_clock::now();
    PrepareQtPlatform(false);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zeltrac"));
    try {
        StartWindowLayer();
        // Start-up loads the settings file first, then asks for the main window.
        std::unique_ptr<rg_ZhuChuangKouLei> mainWindow;
        rg_startup_class program([&] {
            mainWindow = std::make_unique<rg_ZhuChuangKouLei>();
            ReportFirstPaintIfAsked(mainWindow.get(), mainStarted);
            mainWindow->show();
            return true;
        });
        if (program.StartProgram() != 1 || !program.MainWindowCreated()) return 0;
        const int result = QApplication::exec();
        // The icons rendered in this run go to the icon cache file (only when there are new ones).
        WriteIconCacheIfChanged();
        return result;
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
