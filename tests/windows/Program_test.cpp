// Runs the program itself, headless, until its main window is first painted.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

#include "support/TempFolder.h"

namespace {

TEST(Program, StartsWithEveryPlatformHookInstalled) {
    const QString exe =
        QFileInfo(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()))
            .absolutePath() +
        QStringLiteral("/zeltrac");
    ASSERT_TRUE(QFileInfo::exists(exe)) << exe.toStdString();
    TempFolder home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.path.string()));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((home.path / "config").string()));
    env.insert(QStringLiteral("ZT_REPORT_FIRST_PAINT"), QStringLiteral("quit"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(exe, {});
    ASSERT_TRUE(program.waitForFinished(60000));
    const QString report = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("zeltrac: first paint after "))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral(
        "hooks: pumpMessages messageBox isKeyDown mouseButtons cursorPosition openInShell readClipboard "
        "clipboardHasText setClipboardText fileDialog startTimer stopTimer windowText dpiFactor\n")))
        << report.toStdString();
}

}  // namespace
