/*
 * Maps two Chinese face names to an installed family and turns comma-separated font texts into
 * QFonts. InstallFontSubstitutions sets the application's font, which ControlFontFromText later
 * takes as its base, so controls given a font before that call start from a different base. A text
 * is first parsed into a ControlFontRequest, at a resolution taken from the DPI factor, and the
 * request is then applied to the base.
 */
#include "base/ui/Fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>

#include "base/ui/Dpi.h"
#include "base/ui/QtText.h"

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

ControlFontRequest ControlFontRequestFromText(TextView fontText, int32_t logPixelsY) {
    ControlFontRequest asked;
    TextList pieces = TextSplitChars(fontText, u",", true, false);
    // Pads a short text with empty fields and cuts extra ones, so indexes 0 to 6 exist below.
    pieces.resize(7);
    if (!pieces[0].empty()) asked.face = pieces[0].substr(0, 31);
    // Widened before abs, because the lowest 32-bit integer has no positive counterpart.
    const int64_t points = std::abs(int64_t(TextToInt(pieces[1])));
    // At 96 dots per inch, 9 points give 12.5, cut to 12; 10 points give 13.83, cut to 13.
    const int64_t pixels = int64_t(double(logPixelsY) * double(points) / 72.0 + 0.5);
    if (pixels > 0) asked.pixelHeight = int32_t(std::min<int64_t>(pixels, 0x7FFF));
    asked.bold = pieces[2] == u"1";
    asked.italic = pieces[3] == u"1";
    asked.underline = pieces[4] == u"1";
    asked.strikeout = pieces[5] == u"1";
    if (!pieces[6].empty()) {
        asked.hasAngle = true;
        int32_t angle = TextToInt(pieces[6]) % 3600;
        // A field of -900 becomes 2700; 3700 was already reduced to 100.
        asked.angle = angle < 0 ? angle + 3600 : angle;
    }
    return asked;
}

QFont ControlFontFromRequest(const ControlFontRequest& asked, const QFont& base) {
    QFont font = base;
    if (!asked.face.empty()) font.setFamilies({ToQString(asked.face)});
    if (asked.pixelHeight > 0) font.setPixelSize(asked.pixelHeight);
    // Weight and the three flags below are set in any case, so a bold base turns normal unless the
    // text asks for bold; face and size keep the base's value when not given.
    font.setWeight(asked.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(asked.italic);
    font.setUnderline(asked.underline);
    font.setStrikeOut(asked.strikeout);
    return font;
}

int32_t FontLogPixelsY() {
    return int32_t(96.0 * DpiFactor() + 0.5);
}

QFont ControlFontFromText(TextView fontText, int32_t* angle) {
    const ControlFontRequest asked = ControlFontRequestFromText(fontText, FontLogPixelsY());
    if (angle) *angle = asked.hasAngle ? asked.angle : 0;
    return ControlFontFromRequest(asked, QGuiApplication::instance() ? QGuiApplication::font() : QFont());
}
