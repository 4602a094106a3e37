// Renders the banner's bitmaps (the logo and the three link icons, five DPI steps each) from their SVG
// masters into resources/bitmaps/<id>.png. Run after changing a master:
//
//     cmake --build build --target render_banner_bitmaps && build/render_banner_bitmaps <source folder>
//
// The masters draw text with the CJK font the program uses (fonts-wqy-microhei).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <source folder>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const struct {
        const char* master;
        int firstId, width, height;
    } sets[] = {
        {"logo", 547, 200, 60}, {"help", 552, 48, 48}, {"home", 557, 48, 48}, {"support", 562, 48, 48}};
    const double steps[] = {1.0, 1.25, 1.5, 1.75, 2.0};
    for (const auto& set : sets) {
        QSvgRenderer renderer(root + "/resources/artwork/banner/" + set.master + ".svg");
        if (!renderer.isValid()) {
            std::fprintf(stderr, "cannot read %s.svg\n", set.master);
            return 1;
        }
        for (int step = 0; step < 5; ++step) {
            QImage image(int(set.width * steps[step]), int(set.height * steps[step]), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            renderer.render(&p);
            p.end();
            const QString out = root + QStringLiteral("/resources/bitmaps/%1.png").arg(set.firstId + step);
            if (!image.save(out, "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
                return 1;
            }
        }
    }
    return 0;
}
