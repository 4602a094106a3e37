#include "base/ui/Fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace {
const QString kPreferredCjkFamily = QStringLiteral("WenQuanYi Micro Hei");
const QString kUiFace = QStringLiteral("微软雅黑");
const QString kSongFace = QStringLiteral("宋体");
}  // namespace

QString InstalledCjkFamily() {
    const QStringList all = QFontDatabase::families();
    if (all.contains(kPreferredCjkFamily)) return kPreferredCjkFamily;
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    for (const QString& family : chinese) {
        // The substituted names themselves may be listed once substitutions exist.
        if (family != kUiFace && family != kSongFace) return family;
    }
    return {};
}

QString InstallFontSubstitutions() {
    const QString family = InstalledCjkFamily();
    if (family.isEmpty()) return {};
    QFont::insertSubstitutions(kUiFace, {family});
    QFont::insertSubstitutions(kSongFace, {family});
    QFont font = QApplication::font();
    font.setFamilies({kUiFace, family});
    QApplication::setFont(font);
    return family;
}
