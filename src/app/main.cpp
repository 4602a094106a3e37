// zeltrac: starts the window layer and shows the main window.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "base/core/MessageBox.h"
#include "base/ui/ClipboardHandover.h"
#include "base/ui/ProgramApplication.h"
#include "base/ui/StartupReport.h"
#include "base/ui/WindowLayer.h"
#include "controls/ColourPicker.h"
#include "controls/ComboBox.h"
#include "engine/Startup.h"
#include "windows/ControlStateConfig.h"
#include "windows/MainWindow.h"

namespace {

// The window layer runs on X11 (through XWayland on a Wayland desktop). Qt ends the process with an
// abort and advice to reinstall when its platform cannot start: a display that is not set or does
// not answer, a Wayland platform asked for without its plugin or a compositor. Those are found when
// Qt gives up (see HoldQtMessages) and said plainly, in Chinese and then in English, with how to
// start without a display.
constexpr const char* kWithoutDisplay =
    "zeltrac: 没有显示器时（经由 SSH、在服务器上），请在源码目录中这样启动：scripts/run.sh --xvfb\n"
    "zeltrac: without a display (over SSH, on a server), start it from the source folder as: scripts/run.sh --xvfb\n";

std::string X11Problem() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "zeltrac: 找不到显示器（没有设置 DISPLAY）。本程序需要 X11 显示（Wayland 桌面下经由 XWayland）。\n"
               "zeltrac: no display found (DISPLAY is not set). The program needs an X11 display (XWayland on a\n"
               "Wayland desktop).\n";
    xcb_connection_t* c = xcb_connect(display, nullptr);
    const bool failed = xcb_connection_has_error(c) != 0;
    xcb_disconnect(c);
    if (!failed) return std::string();
    const std::string d = display;
    return "zeltrac: 无法连接到显示器 DISPLAY=" + d +
           "：没有 X 服务器在应答（它可能已经关闭，或者这是一次已断开的 SSH 会话留下的设置），或者它不许本用户连接。\n"
           "zeltrac: cannot connect to the display DISPLAY=" + d +
           ": no X server answers there (it may have ended, or the setting was left by an SSH session that is gone),\n"
           "or it refuses this user.\n";
}

// The platform plugins' files in Qt's folders that match `pattern`.
QStringList PlatformPluginFiles(const QString& pattern) {
    QStringList folders{QLibraryInfo::path(QLibraryInfo::PluginsPath)};
    folders += qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList files;
    for (const QString& folder : folders)
        files += QDir(folder + QStringLiteral("/platforms")).entryList({pattern}, QDir::Files, QDir::Name);
    return files;
}

bool WaylandPluginInstalled() {
    return !PlatformPluginFiles(QStringLiteral("libqwayland*")).isEmpty();
}

// The names of the platforms installed, as QT_QPA_PLATFORM takes them (the plugin "libqxcb.so" is
// "xcb").
QStringList InstalledPlatforms() {
    QStringList names;
    for (QString file : PlatformPluginFiles(QStringLiteral("libq*.so"))) {
        file = file.mid(4, file.size() - 7);
        if (!names.contains(file)) names << file;
    }
    return names;
}

// A platform that is not installed, or one that Qt could not start for another reason.
std::string OtherPlatformProblem(const QString& name) {
    const std::string n = name.toStdString(), installed = InstalledPlatforms().join(QStringLiteral(", ")).toStdString();
    if (!InstalledPlatforms().contains(name))
        return "zeltrac: QT_QPA_PLATFORM=" + n + "：没有这个名字的 Qt 平台插件（已安装的有：" + installed +
               "）。去掉 QT_QPA_PLATFORM（或者设为 xcb）再启动。\n"
               "zeltrac: QT_QPA_PLATFORM=" + n + ": no Qt platform plugin of that name is installed (installed: " +
               installed + ").\nStart without QT_QPA_PLATFORM (or with QT_QPA_PLATFORM=xcb).\n";
    return "zeltrac: Qt 的平台插件 " + n + " 未能启动（它的消息在下面）。去掉 QT_QPA_PLATFORM（或者设为 xcb）再启动。\n"
           "zeltrac: Qt's platform plugin " + n + " could not start (its messages follow). Start without\n"
           "QT_QPA_PLATFORM (or with QT_QPA_PLATFORM=xcb).\n";
}

std::string WaylandProblem() {
    if (!WaylandPluginInstalled())
        return "zeltrac: QT_QPA_PLATFORM 要求 Wayland，但没有安装 Qt 的 Wayland 插件。本程序在 Wayland 桌面下经由 XWayland\n"
               "运行：去掉 QT_QPA_PLATFORM（或者设为 xcb）再启动。\n"
               "zeltrac: QT_QPA_PLATFORM asks for Wayland, but Qt's Wayland plugin is not installed. On a Wayland desktop\n"
               "the program runs through XWayland: start it without QT_QPA_PLATFORM (or with QT_QPA_PLATFORM=xcb).\n";
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::string socketPath = name && *name ? name : "wayland-0";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (socketPath[0] != '/') socketPath = std::string(runtime && *runtime ? runtime : "") + "/" + socketPath;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool answers = false;
    if (socketPath[0] == '/' && socketPath.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        answers = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0) ::close(fd);
    }
    if (answers) return std::string();
    return "zeltrac: QT_QPA_PLATFORM 要求 Wayland，但没有 Wayland 合成器在 " + socketPath +
           " 应答。去掉 QT_QPA_PLATFORM（或者设为 xcb）可以经由 X11 启动。\n"
           "zeltrac: QT_QPA_PLATFORM asks for Wayland, but no Wayland compositor answers at " + socketPath +
           ". Without QT_QPA_PLATFORM\n(or with QT_QPA_PLATFORM=xcb) the program starts on X11.\n";
}

// Why no window can open on the platform asked for (QT_QPA_PLATFORM, X11 when unset; of a list
// "a;b" the first that can start), once Qt has given up: a display or compositor that does not
// answer, a plugin that is not installed, or another that did not start.
std::string DisplayProblem() {
    const QString asked = qEnvironmentVariable("QT_QPA_PLATFORM");
    std::string problems;
    bool display = false;
    for (const QString& entry : (asked.isEmpty() ? QStringLiteral("xcb") : asked).split(QLatin1Char(';'))) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        std::string problem = name == QLatin1String("xcb")                ? X11Problem()
                              : name.startsWith(QLatin1String("wayland")) ? WaylandProblem()
                                                                         : std::string();
        display = display || !problem.empty();
        if (problem.empty()) problem = OtherPlatformProblem(name);
        if (problems.find(problem) == std::string::npos) problems += problem;
    }
    return display ? problems + kWithoutDisplay : problems;
}

// While Qt starts its platform, its messages are held back. If it gives up, the reason is said
// first and the program ends with 1 rather than Qt's abort; otherwise the held messages go on as
// usual. Finding the reason beforehand would cost every start a second handshake with the display
// server (tens of milliseconds before the first paint).
struct HeldQtMessage {
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};
QtMessageHandler qtHandler = nullptr;
std::vector<HeldQtMessage>& HeldQtMessages() {
    static std::vector<HeldQtMessage> held;
    return held;
}

void PassHeldQtMessages() {
    for (const HeldQtMessage& m : std::exchange(HeldQtMessages(), {}))
        qtHandler(m.type, QMessageLogContext(m.file, m.line, m.function, m.category), m.text);
}

void HoldQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        HeldQtMessages().push_back({type, context.file, context.line, context.function, context.category, text});
        return;
    }
    // Only the platform's start is watched: Qt has given up on it.
    std::fputs(DisplayProblem().c_str(), stderr);
    for (const HeldQtMessage& m : HeldQtMessages()) std::fprintf(stderr, "%s\n", qPrintable(m.text));
    std::fflush(stderr);
    std::_Exit(1);
}

// The font configuration (its files parsed and its caches mapped, about 10 ms of the start), which the
// font database asks for first as the window layer starts, is loaded on a helper thread while Qt
// connects to the display. The helper is joined before the window layer starts, so that only one
// thread at a time uses the configuration, and the font database finds it loaded.
std::jthread LoadFontConfigurationAside() {
    return std::jthread([] { FcInit(); });
}

}  // namespace

// Under the address sanitizer the program ends through its destructors, so that the leak check at
// its end sees what the program itself gives back.
#if defined(__SANITIZE_ADDRESS__)
#define ZT_TEAR_DOWN_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZT_TEAR_DOWN_AT_EXIT 1
#endif
#endif

int main(int argc, char** argv) {
    const auto mainStarted = std::chrono::steady_clock::now();
    std::jthread fontConfiguration = LoadFontConfigurationAside();
    qtHandler = qInstallMessageHandler(HoldQtMessage);
    PrepareQtPlatform(false);
    ProgramApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    PassHeldQtMessages();
    QApplication::setApplicationName(QStringLiteral("zeltrac"));
    fontConfiguration.join();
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
        // A start that cannot go on (no settings folder, no window) has said why.
        if (!started) return 1;
        // The close handler saves the state and writes the icon cache.
        const int code = QApplication::exec();
        if (const int failed = UnhandledExceptionExitCode()) return failed;
        // A text this program copied goes to the desktop's clipboard keeper, so that it can still be
        // pasted once the program has ended (the toolkit's own handover loses a large one), or the
        // user is told that it cannot.
        HandOverClipboardAtEnd();
#ifndef ZT_TEAR_DOWN_AT_EXIT
        // Everything the program keeps is saved by now and every run has stopped: what is left are
        // windows, threads and memory, which the system takes back whole as the process ends. Taken
        // down one by one they cost tens of milliseconds at every close, more with a large text.
        std::fflush(nullptr);
        std::_Exit(code);
#endif
        return code;
    } catch (...) {
        // Thrown outside any handler (start-up itself): the same ending as inside one.
        return EndOnUnhandledException(std::current_exception());
    }
}
