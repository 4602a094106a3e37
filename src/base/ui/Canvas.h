// Canvas: drawing on a persistent picture with the rules the controls are written for.
//
// Coordinates are pixels from the top-left corner. The rules the drawing code relies on:
// - a rectangle or a fill from (l, t) to (r, b) covers the columns l .. r-1 and the rows t .. b-1;
//   a rectangle's outline is the pen on those outer pixels, its inside the brush;
// - a line from (x1, y1) to (x2, y2) covers every pixel on the way except the end point;
// - pens are one pixel wide; a dashed or dotted pen leaves its gaps untouched;
// - a hatched brush draws its lines on an 8-pixel grid anchored at the picture's corner and leaves
//   the gaps untouched;
// - text is drawn with a background box in the text background colour, or without one when that
//   colour is kNoColour or the draw is asked for as transparent;
// - a bitmap is copied (pictures with an alpha channel are blended), inverted, OR-ed or AND-ed onto
//   the picture, or copied with one colour left out.
//
// Colours are 0x00BBGGRR (red in the low byte). kButtonFaceColour stands for the system button face.
#pragma once

#include <QFont>
#include <QImage>
#include <cstdint>
#include <vector>

#include "base/core/Containers.h"
#include "base/core/Text.h"

constexpr int32_t kNoColour = -1;
constexpr int32_t kButtonFaceColour = int32_t(0xFF000000u);
// The button face of the classic desktop theme, which the controls' own colours are chosen to match.
constexpr int32_t kButtonFaceRgb = 0xF0F0F0;

// Pen styles.
constexpr int32_t kPenSolid = 1;
constexpr int32_t kPenDash = 2;
constexpr int32_t kPenDot = 3;
constexpr int32_t kPenDashDot = 4;
constexpr int32_t kPenDashDotDot = 5;
constexpr int32_t kPenInsideFrame = 6;

// Brush styles: hollow, solid, then the hatches.
constexpr int32_t kBrushHollow = 0;
constexpr int32_t kBrushSolid = 1;
constexpr int32_t kBrushHorizontal = 2;
constexpr int32_t kBrushVertical = 3;
constexpr int32_t kBrushForwardDiagonal = 4;   // "\" lines
constexpr int32_t kBrushBackwardDiagonal = 5;  // "/" lines
constexpr int32_t kBrushCross = 6;
constexpr int32_t kBrushDiagonalCross = 7;

// Bitmap modes; a negative mode -c copies every pixel whose colour is not c.
constexpr int32_t kBitmapCopy = 1;
constexpr int32_t kBitmapInvertedCopy = 2;
constexpr int32_t kBitmapInvert = 3;
constexpr int32_t kBitmapPaint = 4;  // OR
constexpr int32_t kBitmapAnd = 5;

// Text modes: kTextNormal draws a background box when the text background colour is set;
// kTextTransparent never does.
constexpr int32_t kTextNormal = 0;
constexpr int32_t kTextTransparent = 3;

// 0x00BBGGRR (kButtonFaceColour resolved) to an opaque QRgb, and back.
QRgb RgbFromColour(int32_t colour);
int32_t ColourFromRgb(QRgb rgb);

class Canvas {
  public:
    Canvas();

    // The picture keeps its top-left part; new area gets the background colour.
    void SetSize(int32_t width, int32_t height);
    // A size the picture will take at its next SetSize, not now: a box resized several times before
    // anything is drawn on it allocates and fills its picture once. What that SetSize keeps is no more
    // than the smallest size noted meanwhile, as if every size had been taken at once.
    void NoteSize(int32_t width, int32_t height);
    int32_t Width() const { return image_.width(); }
    int32_t Height() const { return image_.height(); }
    const QImage& Image() const { return image_; }
    // A copy of the picture.
    QImage GetBitmap() const { return image_.copy(); }
    // Takes the other canvas's picture whole, as a copy of it would (size included): the two share
    // its pixels until either is drawn on, which gives that one pixels of its own.
    void ShowPictureOf(const Canvas& other);

    // Fills the picture with the background colour.
    void Clear();
    // SetSize and then Clear, with one fill.
    void ClearAtSize(int32_t width, int32_t height);
    // A different colour also refills the picture, so that every picture starts on it.
    void SetBackColour(int32_t colour);
    int32_t BackColour() const { return backColour_; }
    void SetPenColour(int32_t colour) { penColour_ = colour; }
    int32_t PenColour() const { return penColour_; }
    void SetPenStyle(int32_t style) { penStyle_ = style; }
    int32_t PenStyle() const { return penStyle_; }
    void SetBrushColour(int32_t colour) { brushColour_ = colour; }
    int32_t BrushColour() const { return brushColour_; }
    void SetBrushStyle(int32_t style) { brushStyle_ = style; }
    int32_t BrushStyle() const { return brushStyle_; }
    void SetTextColour(int32_t colour) { textColour_ = colour; }
    int32_t TextColour() const { return textColour_; }
    void SetTextBackColour(int32_t colour) { textBackColour_ = colour; }
    // angle: tenths of a degree, counter-clockwise.
    void SetFont(const QFont& font, int32_t angle = 0);
    const QFont& Font() const { return font_; }

    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // A rectangle with corners rounded by an ellipse of cornerWidth x cornerHeight.
    void RoundRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerWidth,
                        int32_t cornerHeight);
    // The brush only.
    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Filled with the brush and outlined with the pen; closed automatically.
    void Polygon(const std::vector<Point>& points);
    // CR, LF and CR LF start new lines, each one line height lower.
    void DrawText(int32_t x, int32_t y, const Text& text, int32_t mode = kTextNormal);
    // One line in the canvas font. Without `width` its width is 0: the line height alone needs no
    // shaping of the text.
    Size MeasureText(const Text& text, bool width = true) const;
    // width or height <= 0: the bitmap's own.
    void DrawBitmap(const QImage& bitmap, int32_t x, int32_t y, int32_t width = -1, int32_t height = -1,
                    int32_t mode = kBitmapCopy);
    // The whole picture onto another canvas at (0, 0).
    void CopyTo(Canvas& other) const;

  private:
    void PlotPen(int32_t x, int32_t y, int32_t& patternStep);
    void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t& patternStep);
    bool BrushCovers(int32_t x, int32_t y) const;
    void FillSpan(int32_t y, int32_t x1, int32_t x2);  // brush over x1 .. x2-1 of row y
    void FillMask(const QImage& mask, QRect bounds);   // brush over the mask's set pixels within bounds

    QImage image_;
    int32_t keepWidthLimit_ = INT32_MAX, keepHeightLimit_ = INT32_MAX;  // from NoteSize
    int32_t backColour_ = kButtonFaceColour;
    int32_t penColour_ = 0;
    int32_t penStyle_ = kPenSolid;
    int32_t brushColour_ = 0xFFFFFF;
    int32_t brushStyle_ = kBrushSolid;
    int32_t textColour_ = 0;
    int32_t textBackColour_ = kNoColour;
    QFont font_;
    int32_t angle_ = 0;
};
