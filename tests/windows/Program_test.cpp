// Runs the program itself, headless, until its main window is first painted.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "support/TempFolder.h"

namespace {

// The program, built beside this test program.
QString ProgramPath() {
    // Resolved from the running test binary's own path, so the result does not depend on the
    // folder the tests are started from: a binary /b/tests leads to /b/zeltrac.
    return QFileInfo(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string())).absolutePath() +
           QStringLiteral("/zeltrac");
}

TEST(Program, StartsWithEveryPlatformHookInstalled) {
    const QString exe = ProgramPath();
    ASSERT_TRUE(QFileInfo::exists(exe)) << exe.toStdString();
    TempFolder home;
    // A copy of this process's environment: the changes below reach the child alone, and whatever
    // else it needs to start is kept.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.path.string()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((home.path / "config").string()));
    // Nothing here closes the window, so the wait below relies on this variable to make the
    // program end by itself.
    env.insert(QStringLiteral("ZT_REPORT_FIRST_PAINT"), QStringLiteral("quit"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(exe, {});
    ASSERT_TRUE(program.waitForFinished(60000));
    const QString report = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << report.toStdString();
    // The start of the first paint, then its end, which the start-up timing reads too.
    const qsizetype started = report.indexOf(QStringLiteral("zeltrac: first paint after "));
    EXPECT_GE(started, 0) << report.toStdString();
    // The search begins where the first line was found, so the end must come after the start. With
    // the start missing, both values are -1 and this check fails too.
    EXPECT_GT(report.indexOf(QStringLiteral("zeltrac: first paint done after "), started), started)
        << report.toStdString();
    // The names are matched as one text with the line end, so a hook added, dropped or moved in
    // the program's report needs the same change here.
    EXPECT_TRUE(report.contains(QStringLiteral(
        "hooks: pumpMessages messageBox isKeyDown mouseButtons cursorPosition openInShell readClipboard "
        "clipboardHasText setClipboardText fileDialog startTimer stopTimer windowText dpiFactor\n")))
        << report.toStdString();
}

// Where no window can open, the program says why and ends with 1, rather than Qt's abort: no
// display set, a display where no X server answers (a stale one left by SSH), the Wayland platform
// without its plugin or a compositor.
TEST(Program, WithoutAWindowToOpenItSaysWhyAndEnds) {
    const QString exe = ProgramPath();
    ASSERT_TRUE(QFileInfo::exists(exe)) << exe.toStdString();
    // Starts between 180 and 479, so that test processes running side by side mostly try different
    // displays: process 1234 starts at 214.
    int n = 180 + int(::getpid() % 300);
    // A local X server is known by its socket or lock file under these names; the first number
    // with neither is taken.
    while (::access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0 ||
           ::access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0)
        ++n;
    const QString silent = QStringLiteral(":") + QString::number(n);
    const struct {
        const char* what;
        QString platform, display;
        QString says;
    } cases[] = {
        {"no display", QStringLiteral("xcb"), QString(), QStringLiteral("zeltrac: 找不到显示器（没有设置 DISPLAY）")},
        {"no X server answers", QString(), silent, QStringLiteral("zeltrac: 无法连接到显示器 DISPLAY=") + silent},
        {"Wayland without a compositor", QStringLiteral("wayland"), silent,
         QStringLiteral("zeltrac: QT_QPA_PLATFORM 要求 Wayland")},
    };
    for (const auto& c : cases) {
        TempFolder home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QString::fromStdString(home.path.string()));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((home.path / "config").string()));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(home.path.string()));
        // Looked up as a socket in XDG_RUNTIME_DIR, which is the new temporary folder, so a
        // compositor running on the desktop is not found.
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("zt-no-compositor"));
        // Taken out first, since a value inherited from the desktop would otherwise remain in a
        // case that sets none.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        if (!c.platform.isEmpty()) env.insert(QStringLiteral("QT_QPA_PLATFORM"), c.platform);
        if (!c.display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), c.display);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(exe, {});
        ASSERT_TRUE(program.waitForFinished(60000)) << c.what;
        const QString report = QString::fromUtf8(program.readAllStandardError());
        // An abort ends the process by a signal, which counts as CrashExit; the exit code means
        // something only after a normal exit.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.what << ": " << report.toStdString();
        EXPECT_EQ(program.exitCode(), 1) << c.what << ": " << report.toStdString();
        EXPECT_TRUE(report.startsWith(c.says)) << c.what << ": " << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("scripts/run.sh --xvfb"))) << c.what;
    }
}

}  // namespace
