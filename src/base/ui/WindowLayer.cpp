#include "base/ui/WindowLayer.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPalette>
#include <QStyleFactory>
#include <QTranslator>
#include <QtGlobal>
#include <vector>

#include "base/core/PlatformHooks.h"
#include "base/ui/DesktopHooks.h"
#include "base/ui/Fonts.h"
#include "services/Clocks.h"

// Qt warns at every start when the session has no XDG_RUNTIME_DIR (a root shell, su, a container) and
// then uses a private folder of its own, which is all the program needs: that one line is dropped,
// every other message goes where it went before.
static QtMessageHandler previousMessageHandler = nullptr;
static void DropRuntimeDirNotice(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    previousMessageHandler(type, context, message);
}

void PrepareQtPlatform(bool forTests) {
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") && !previousMessageHandler)
        previousMessageHandler = qInstallMessageHandler(DropRuntimeDirNotice);
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", forTests ? "offscreen" : "xcb");
}

// One style and a light palette whose window colour is the custom-drawn controls' button face
// (0xF0F0F0), so that the toolkit's own widgets sit beside them alike on every desktop.
static void InstallStyleAndPalette() {
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
    QPalette p;
    const QColor face(0xF0, 0xF0, 0xF0), text(0, 0, 0), base(0xFF, 0xFF, 0xFF);
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::Button, face);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7));
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
    p.setColor(QPalette::HighlightedText, base);
    p.setColor(QPalette::Light, base);
    p.setColor(QPalette::Midlight, QColor(0xE3, 0xE3, 0xE3));
    p.setColor(QPalette::Mid, QColor(0xA0, 0xA0, 0xA0));
    p.setColor(QPalette::Dark, QColor(0x69, 0x69, 0x69));
    p.setColor(QPalette::Shadow, QColor(0x40, 0x40, 0x40));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, QColor(0x6D, 0x6D, 0x6D));
    // A disabled edit field is filled with the face colour, as the system's are: white would make it
    // look as though it took typing.
    p.setColor(QPalette::Disabled, QPalette::Base, face);
    QApplication::setPalette(p);
}

QTranslator* InstallQtChineseTranslation(const QString& folder) {
    auto* translator = new QTranslator(qApp);
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), from) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

void StartWindowLayer() {
    InstallStyleAndPalette();
    InstallFontSubstitutions();
    InstallPlatformHooks(DesktopHooks());
}

namespace {
std::vector<std::function<void()>>& StopSteps() {
    static std::vector<std::function<void()>> steps;
    return steps;
}
bool g_windowLayerStopped = false;
}  // namespace

void AtWindowLayerStop(std::function<void()> step) {
    StopSteps().push_back(std::move(step));
}

void StopWindowLayer() {
    if (g_windowLayerStopped) return;
    g_windowLayerStopped = true;
    std::vector<std::function<void()>> steps = std::move(StopSteps());
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) (*it)();
    StopAllClocks();
    auto hooks = CurrentPlatformHooks();
    if (hooks->startTimer || hooks->stopTimer) {
        PlatformHooks without = *hooks;
        without.startTimer = nullptr;
        without.stopTimer = nullptr;
        InstallPlatformHooks(std::move(without));
    }
}
