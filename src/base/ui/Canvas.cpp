/*
 * Draws lines, shapes, text and bitmaps into one RGB32 picture, writing pixels directly where the
 * edge rules must be exact and using QPainter for text, rounded outlines and masks. Lines share a
 * running pattern step, so dashes carry on from one side of a shape to the next. Straight fills go
 * row by row, while rounded and polygon fills are first drawn as a mask; both ask the same brush
 * test for hatches. Colours stay 0x00BBGGRR until they are drawn. Sizes noted in advance only
 * lower two keep limits, which the next change of the whole picture's size uses or drops.
 */
#include "base/ui/Canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/ui/QtText.h"

namespace {

// Pixels first to last set to c, four to a store where the machine has 16-byte stores: the compiler
// fills 32-bit values one at a time at -O2, and a window's canvases are filled whole when made.
void FillCanvasPixels(QRgb* first, QRgb* last, QRgb c) {
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(int(c));
    // Unaligned stores, since a run may start at any pixel of a row. The up to three pixels left
    // over go to the fill below.
    for (; last - first >= 4; first += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(first), four);
#endif
    std::fill(first, last, c);
}

// On and off runs of the dashed pens, in pixels along the line.
struct PenPattern {
    const int32_t* runs;
    int32_t count;
    // Must be the sum of the runs, so that a step reduced by it falls inside one of them.
    int32_t period;
};
// Each list begins with an on run and has an even number of entries, so on and off still alternate
// when the pattern repeats.
constexpr int32_t kDash[] = {18, 6};
constexpr int32_t kDot[] = {3, 3};
constexpr int32_t kDashDot[] = {9, 6, 3, 6};
constexpr int32_t kDashDotDot[] = {9, 3, 3, 3, 3, 3};

const PenPattern* PatternOf(int32_t style) {
    static const PenPattern dash{kDash, 2, 24}, dot{kDot, 2, 6}, dashDot{kDashDot, 4, 24},
        dashDotDot{kDashDotDot, 6, 24};
    switch (style) {
        case kPenDash:
            return &dash;
        case kPenDot:
            return &dot;
        case kPenDashDot:
            return &dashDot;
        case kPenDashDotDot:
            return &dashDotDot;
        default:
            return nullptr;  // solid, inside frame and anything else
    }
}

// Walks the runs, taking off each length passed; an even index is an on run. For dash-dot at step
// 16: 16 - 9 = 7, 7 - 6 = 1, and 1 is less than 3, so it lies in run 2 and is on.
bool PatternOn(const PenPattern& p, int32_t step) {
    int32_t at = step % p.period;
    for (int32_t i = 0; i < p.count; ++i) {
        if (at < p.runs[i]) return i % 2 == 0;
        at -= p.runs[i];
    }
    return false;
}

QStringList SplitLines(const QString& text) {
    QString t = text;
    // CR LF pairs go first; otherwise the next replacement would turn each pair into two line
    // breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

}  // namespace

QRgb RgbFromColour(int32_t colour) {
    // The button face value has zeros in its three colour bytes and would come out black if it
    // were not replaced here.
    const uint32_t c = colour == kButtonFaceColour ? uint32_t(kButtonFaceRgb) : uint32_t(colour);
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The alpha byte is dropped, and a button face colour comes back as its plain grey, not as
// kButtonFaceColour.
int32_t ColourFromRgb(QRgb rgb) {
    return int32_t(uint32_t(qRed(rgb)) | uint32_t(qGreen(rgb)) << 8 | uint32_t(qBlue(rgb)) << 16);
}

Canvas::Canvas() : image_(0, 0, QImage::Format_RGB32) {}

void Canvas::SetSize(int32_t width, int32_t height) {
    width = std::max(0, width);
    height = std::max(0, height);
    // What survives is the smallest of the new size, the present size and the sizes noted since. A
    // picture 100 wide, noted at 40 and then set to 100, keeps columns 0 to 39 and gets background
    // from 40 on.
    const int32_t keepWidth = std::min({width, int32_t(image_.width()), keepWidthLimit_});
    const int32_t keepHeight = std::min({height, int32_t(image_.height()), keepHeightLimit_});
    // Reset before any return below, so that noted sizes count for one SetSize only.
    keepWidthLimit_ = keepHeightLimit_ = INT32_MAX;
    if (width == image_.width() && height == image_.height()) {
        // Back at its size after smaller ones: what those would have cut off is background again.
        if (keepWidth < width || keepHeight < height) {
            const QRgb back = RgbFromColour(backColour_);
            for (int32_t y = 0; y < height; ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
                // Rows within the kept height are refilled from keepWidth on, rows below it from
                // column 0.
                FillCanvasPixels(row + (y < keepHeight ? keepWidth : 0), row + width, back);
            }
        }
        return;
    }
    // The new picture's pixels start undefined, so the copy and the fills below must together
    // cover every one.
    QImage next(width, height, QImage::Format_RGB32);
    const QRgb back = RgbFromColour(backColour_);
    if (keepWidth <= 0 || keepHeight <= 0) {
        // Nothing kept (a new box's first picture): one fill of the whole.
        next.fill(back);
        image_ = std::move(next);
        return;
    }
    // The kept part row by row (both pictures are RGB32): a painter would cost more than the copy;
    // only the rest is filled.
    for (int32_t y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(next.scanLine(y));
        const int32_t kept = y < keepHeight ? keepWidth : 0;
        if (kept > 0) std::memcpy(row, image_.constScanLine(y), size_t(kept) * sizeof(QRgb));
        FillCanvasPixels(row + kept, row + width, back);
    }
    image_ = std::move(next);
}

void Canvas::NoteSize(int32_t width, int32_t height) {
    // The limits only shrink, and a negative size counts as 0, after which the next SetSize keeps
    // nothing.
    keepWidthLimit_ = std::min(keepWidthLimit_, std::max(0, width));
    keepHeightLimit_ = std::min(keepHeightLimit_, std::max(0, height));
}

void Canvas::Clear() {
    image_.fill(RgbFromColour(backColour_));
}

void Canvas::ClearAtSize(int32_t width, int32_t height) {
    width = std::max(0, width);
    height = std::max(0, height);
    // Nothing of the old picture is kept, so sizes noted earlier no longer matter.
    keepWidthLimit_ = keepHeightLimit_ = INT32_MAX;
    // A new picture is not filled before the fill of the whole.
    if (width != image_.width() || height != image_.height()) image_ = QImage(width, height, QImage::Format_RGB32);
    Clear();
}

void Canvas::SetBackColour(int32_t colour) {
    // Setting the same colour again must not wipe what has been drawn.
    if (colour == backColour_) return;
    backColour_ = colour;
    Clear();
}

void Canvas::SetFont(const QFont& font, int32_t angle) {
    font_ = font;
    angle_ = angle;
}

// Sets one pixel if the pattern is on there. The step advances in gaps and outside the picture
// too, so the dashes do not shift when part of a line is cut off.
void Canvas::PlotPen(int32_t x, int32_t y, int32_t& patternStep) {
    const PenPattern* pattern = PatternOf(penStyle_);
    const bool on = !pattern || PatternOn(*pattern, patternStep);
    ++patternStep;
    if (!on || x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
    reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = RgbFromColour(penColour_);
}

// Bresenham's line, every pixel from the start up to but not including the end point.
void Canvas::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t& patternStep) {
    // Dashed and slanted lines, and a canvas without pixels, take the general loop, where PlotPen
    // does the clipping.
    if (!PatternOf(penStyle_) && (y1 == y2 || x1 == x2) && !image_.isNull()) {
        // A solid level or upright line (frames, rules): the same pixels as the steps below, set as
        // a run; the end point is left out as there.
        const int32_t count = std::abs(x2 - x1) + std::abs(y2 - y1);
        // Counted before clipping, as the pixel loop would, so the caller's step ends the same on
        // either path.
        patternStep += count;
        const QRgb c = RgbFromColour(penColour_);
        if (y1 == y2) {
            if (y1 < 0 || y1 >= image_.height()) return;
            // A line drawn leftwards still includes its start and leaves out its end: from 5 to 2
            // covers columns 3 to 5, so `from` is 3 and `to` is 6.
            const int32_t from = std::max(0, x1 < x2 ? x1 : x2 + 1);
            const int32_t to = std::min(image_.width(), (x1 < x2 ? x2 : x1 + 1));
            if (from < to) FillCanvasPixels(reinterpret_cast<QRgb*>(image_.scanLine(y1)) + from,
                                            reinterpret_cast<QRgb*>(image_.scanLine(y1)) + to, c);
            return;
        }
        if (x1 < 0 || x1 >= image_.width()) return;
        const int32_t from = std::max(0, y1 < y2 ? y1 : y2 + 1);
        const int32_t to = std::min(image_.height(), (y1 < y2 ? y2 : y1 + 1));
        for (int32_t y = from; y < to; ++y) reinterpret_cast<QRgb*>(image_.scanLine(y))[x1] = c;
        return;
    }
    // dy is held negative, so one error term serves both directions. From (0,0) to (3,1) the error
    // starts at 3 - 1 = 2 and the pixels are (0,0), (1,0) and (2,1).
    const int32_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int32_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int32_t err = dx + dy;
    int32_t x = x1, y = y1;
    while (x != x2 || y != y2) {
        PlotPen(x, y, patternStep);
        // Taken once before either move: both tests must see the same error, and when both pass
        // the step is diagonal.
        const int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void Canvas::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // A separate line starts its dash pattern afresh.
    int32_t step = 0;
    Line(x1, y1, x2, y2, step);
}

// Tests picture coordinates, not those of the shape, so the hatches of neighbouring fills join up.
// The mask with 7 also works for negative differences: at x = 1, y = 9 the difference is -8, whose
// low three bits are 0, so the forward diagonal covers it.
bool Canvas::BrushCovers(int32_t x, int32_t y) const {
    const bool horizontal = (y & 7) == 0, vertical = (x & 7) == 0;
    const bool forward = ((x - y) & 7) == 0, backward = ((x + y) & 7) == 0;
    switch (brushStyle_) {
        case kBrushSolid:
            return true;
        case kBrushHorizontal:
            return horizontal;
        case kBrushVertical:
            return vertical;
        case kBrushForwardDiagonal:
            return forward;
        case kBrushBackwardDiagonal:
            return backward;
        case kBrushCross:
            return horizontal || vertical;
        case kBrushDiagonalCross:
            return forward || backward;
        default:
            return false;  // hollow
    }
}

void Canvas::FillSpan(int32_t y, int32_t x1, int32_t x2) {
    if (y < 0 || y >= image_.height()) return;
    // Clipping moves the ends only; the hatch is still tested at the true x, so it does not shift.
    x1 = std::max(0, x1);
    x2 = std::min(image_.width(), x2);
    if (x1 >= x2) return;
    auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    const QRgb c = RgbFromColour(brushColour_);
    if (brushStyle_ == kBrushSolid) {
        FillCanvasPixels(row + x1, row + x2, c);
        return;
    }
    for (int32_t x = x1; x < x2; ++x)
        if (BrushCovers(x, y)) row[x] = c;
}

// The mask must have the picture's size and one byte per pixel, as both are indexed with the same
// x and y. Bounds wholly outside the picture become empty and the loops do not run.
void Canvas::FillMask(const QImage& mask, QRect bounds) {
    // The mask is clear outside the bounds of what was drawn into it: only they are looked at.
    bounds = bounds.intersected(image_.rect());
    const QRgb c = RgbFromColour(brushColour_);
    const bool solid = brushStyle_ == kBrushSolid;
    for (int32_t y = bounds.top(); y <= bounds.bottom(); ++y) {
        const uchar* m = mask.constScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
        for (int32_t x = bounds.left(); x <= bounds.right(); ++x)
            if (m[x] && (solid || BrushCovers(x, y))) row[x] = c;
    }
}

void Canvas::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (brushStyle_ == kBrushHollow) return;
    // Corners may come in any order; with either side of zero length nothing is filled.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    for (int32_t y = top; y < bottom; ++y) FillSpan(y, left, right);
}

void Canvas::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (right - left < 1 || bottom - top < 1) return;
    if (brushStyle_ != kBrushHollow)
        for (int32_t y = top + 1; y < bottom - 1; ++y) FillSpan(y, left + 1, right - 1);
    // The outline clockwise; each side stops short of the next corner, so every edge pixel is drawn
    // once and a dashed pen runs on round the corners.
    const int32_t r = right - 1, b = bottom - 1;
    int32_t step = 0;
    // Four sides would run over the same pixels twice and fill a dashed pen's gaps. Line leaves
    // out its end point, so PlotPen adds it with the step carried on; for a single pixel it is all
    // that is drawn.
    if (r == left || b == top) {
        // One pixel wide or high: a single run.
        Line(left, top, r, b, step);
        PlotPen(r, b, step);
        return;
    }
    // For a rectangle 4 wide and 3 high the sides take 3, 2, 3 and 2 pixels, together the 10 edge
    // pixels.
    Line(left, top, r, top, step);
    Line(r, top, r, b, step);
    Line(r, b, left, b, step);
    Line(left, b, left, top, step);
}

void Canvas::RoundRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerWidth,
                            int32_t cornerHeight) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (right - left < 1 || bottom - top < 1 || image_.isNull()) return;
    QPainterPath path;
    // One less in width and height, because the outline runs through the last column and row,
    // which are right - 1 and bottom - 1.
    path.addRoundedRect(QRectF(left, top, right - left - 1, bottom - top - 1), cornerWidth / 2.0,
                        cornerHeight / 2.0);
    if (brushStyle_ != kBrushHollow) {
        // The shape goes through a mask so that hatches follow the same grid as in the other
        // fills. Without antialiasing its pixels are either 0 or full.
        QImage mask(image_.size(), QImage::Format_Grayscale8);
        mask.fill(0);
        QPainter m(&mask);
        m.fillPath(path, Qt::white);
        m.end();
        // One pixel wider on each side, in case the rasterised path reaches past the nominal
        // rectangle.
        FillMask(mask, QRect(left, top, right - left, bottom - top).adjusted(-1, -1, 1, 1));
    }
    QPainter p(&image_);
    QPen pen(QColor(RgbFromColour(penColour_)));
    pen.setCosmetic(true);
    pen.setWidth(1);
    if (const PenPattern* pattern = PatternOf(penStyle_)) {
        QList<qreal> dashes;
        // Qt measures dashes in pen widths; at width 1 the run lengths are pixels.
        for (int32_t i = 0; i < pattern->count; ++i) dashes << pattern->runs[i];
        pen.setDashPattern(dashes);
    }
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.translate(0.5, 0.5);  // aliased cosmetic strokes on pixel centres
    p.drawPath(path);
}

void Canvas::Polygon(const std::vector<Point>& points) {
    if (points.size() < 2 || image_.isNull()) return;
    // Two points enclose no area: they get the outline only, drawn there and back.
    if (brushStyle_ != kBrushHollow && points.size() >= 3) {
        QPolygon polygon;
        for (const Point& pt : points) polygon << QPoint(pt.x, pt.y);
        QImage mask(image_.size(), QImage::Format_Grayscale8);
        mask.fill(0);
        QPainter m(&mask);
        m.setPen(Qt::NoPen);
        m.setBrush(Qt::white);
        // Odd-even filling leaves areas that the outline encloses twice, such as the middle of a
        // five-pointed star, without brush.
        m.drawPolygon(polygon, Qt::OddEvenFill);
        m.end();
        FillMask(mask, polygon.boundingRect().adjusted(-1, -1, 1, 1));
    }
    int32_t step = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& a = points[i];
        // The modulo joins the last point to the first. Each edge omits its end point, which the
        // next edge draws as its start, and the step runs on through the corners.
        const Point& b = points[(i + 1) % points.size()];
        Line(a.x, a.y, b.x, b.y, step);
    }
}

void Canvas::DrawText(int32_t x, int32_t y, const Text& text, int32_t mode) {
    if (image_.isNull() || text.empty()) return;
    QPainter p(&image_);
    p.setFont(font_);
    // Measured for the picture itself, so that the boxes and line heights match the resolution the
    // painter uses.
    const QFontMetrics metrics(font_, &image_);
    p.translate(x, y);
    // Qt turns clockwise for positive angles on a picture whose y runs downwards, hence the minus:
    // 900 tenths become -90 degrees. Moving to (x, y) first makes that point the pivot, and later
    // lines follow the turned direction.
    if (angle_ != 0) p.rotate(-angle_ / 10.0);
    const bool opaque = mode != kTextTransparent && textBackColour_ != kNoColour;
    int32_t lineTop = 0;
    for (const QString& line : SplitLines(ToQString(text))) {
        // An empty line gets no box but still moves the next line down.
        if (opaque && !line.isEmpty())
            p.fillRect(QRect(0, lineTop, metrics.horizontalAdvance(line), metrics.height()),
                       QColor(RgbFromColour(textBackColour_)));
        p.setPen(QColor(RgbFromColour(textColour_)));
        // drawText places the baseline, while y stands for the top of the line, so the ascent is
        // added.
        p.drawText(QPoint(0, lineTop + metrics.ascent()), line);
        lineTop += metrics.height();
    }
}

Size Canvas::MeasureText(const Text& text, bool width) const {
    const QFontMetrics metrics(font_);
    return {width ? metrics.horizontalAdvance(ToQString(text)) : 0, metrics.height()};
}

void Canvas::DrawBitmap(const QImage& bitmap, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t mode) {
    if (bitmap.isNull() || image_.isNull()) return;
    const int32_t w = width > 0 ? width : bitmap.width();
    const int32_t h = height > 0 ? height : bitmap.height();
    // Mode 0 and modes above kBitmapAnd count as a plain copy; what remains is modes 2 to 5 and
    // the negative colour key modes.
    const bool copy = mode == kBitmapCopy || mode == 0 || mode > kBitmapAnd;
    QImage source = bitmap;
    // Smooth scaling blends neighbouring pixels. That would change colours the key must match
    // exactly and bits the other modes combine, so they scale without it.
    if (w != bitmap.width() || h != bitmap.height())
        source = bitmap.scaled(w, h, Qt::IgnoreAspectRatio,
                               copy ? Qt::SmoothTransformation : Qt::FastTransformation);
    if (copy) {
        QPainter p(&image_);
        if (!source.hasAlphaChannel()) p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(x, y, source);
        return;
    }
    // Gives 32-bit pixels with colours not multiplied by alpha, which the key test and the blend
    // below rely on.
    source = source.convertToFormat(QImage::Format_ARGB32);
    // The mode carries a 0x00BBGGRR colour, the pixels are 0xRRGGBB: mode -255 (red) gives the key
    // 0xFF0000.
    const QRgb key = mode < 0 ? RgbFromColour(-mode) & 0xFFFFFF : 0;
    for (int32_t sy = 0; sy < h; ++sy) {
        const int32_t dy = y + sy;
        if (dy < 0 || dy >= image_.height()) continue;
        const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
        auto* dst = reinterpret_cast<QRgb*>(image_.scanLine(dy));
        for (int32_t sx = 0; sx < w; ++sx) {
            const int32_t dx = x + sx;
            if (dx < 0 || dx >= image_.width()) continue;
            // Alpha is forced to full, so that OR and AND leave the picture opaque; the key case
            // reads the real alpha from src[sx] instead.
            const QRgb s = src[sx] | 0xFF000000u, d = dst[dx];
            switch (mode) {
                case kBitmapInvertedCopy:
                    // The inversion also clears the alpha byte, so it is set again.
                    dst[dx] = ~s | 0xFF000000u;
                    break;
                case kBitmapInvert:
                    dst[dx] = ~d | 0xFF000000u;
                    break;
                case kBitmapPaint:
                    dst[dx] = s | d;
                    break;
                case kBitmapAnd:
                    dst[dx] = s & d;
                    break;
                default: {  // colour key: the key colour stays out, the rest is blended by its alpha
                    if ((src[sx] & 0xFFFFFF) == key) break;
                    const int a = qAlpha(src[sx]);
                    if (a == 255) {
                        dst[dx] = s;
                    } else if (a > 0) {
                        // Adding 127 rounds to the nearest value. Foreground 200 over background
                        // 100 at alpha 128 gives (25600 + 12700 + 127) / 255 = 150.
                        auto mix = [a](int fg, int bg) { return (fg * a + bg * (255 - a) + 127) / 255; };
                        dst[dx] =
                            qRgb(mix(qRed(s), qRed(d)), mix(qGreen(s), qGreen(d)), mix(qBlue(s), qBlue(d)));
                    }
                }
            }
        }
    }
}

void Canvas::ShowPictureOf(const Canvas& other) {
    image_ = other.image_;
    // Sizes noted for the replaced picture must not cut down the new one at its next SetSize.
    keepWidthLimit_ = keepHeightLimit_ = INT32_MAX;
}

void Canvas::CopyTo(Canvas& other) const {
    // Drawing a picture onto itself would change nothing, and a painter cannot work on a picture
    // without pixels.
    if (&other == this || other.image_.isNull() || image_.isNull()) return;
    QPainter p(&other.image_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // The other canvas keeps its size: what reaches past it is cut off, and what this picture does
    // not cover stays.
    p.drawImage(0, 0, image_);
}
