// PaintBox: a control that shows a persistent picture and draws on it with the rules of Canvas.
//
// The picture lives with the widget (copies of the box share it) and keeps its content across
// resizes; every drawing operation repaints the widget. Without a widget the drawing operations do
// nothing, except that CanvasMeasureText still measures in the box's font.
#pragma once

#include "base/ui/Canvas.h"
#include "base/ui/Control.h"

class PaintBox : public Object<PaintBox, Control> {
  public:
    void CanvasClear();
    void CanvasSetBackColour(int32_t colour);
    void CanvasSetPenColour(int32_t colour);
    void CanvasSetPenStyle(int32_t style);
    void CanvasSetBrushColour(int32_t colour);
    void CanvasSetBrushStyle(int32_t style);
    void CanvasSetTextColour(int32_t colour);
    void CanvasSetTextBackColour(int32_t colour);
    void CanvasRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void CanvasRoundRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerWidth,
                              int32_t cornerHeight);
    void CanvasFillRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void CanvasDrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void CanvasPolygon(const std::vector<Point>& points);
    void CanvasDrawText(int32_t x, int32_t y, const Text& text, int32_t mode = kTextNormal);
    Size CanvasMeasureText(const Text& text, bool width = true) const;
    void CanvasDrawBitmap(const QImage& bitmap, int32_t x, int32_t y, int32_t width = -1, int32_t height = -1,
                          int32_t mode = kBitmapCopy);
    // The whole picture into another box.
    void CanvasCopyTo(PaintBox& other) const;
    QImage CanvasGetBitmap() const;

    // The canvas itself (null without a widget); call Refresh after drawing on it directly.
    Canvas* GetCanvas() const;
    void Refresh();

    // A box takes the keyboard focus only when asked to (clicks on it then leave the focus alone).
    void PaintBoxSetTabStop(bool tabStop);

    ZT_OBJECT(, PaintBox)

  protected:
    QWidget* MakeWindow(QWidget* parent) override;
    void OnFontApplied(const QFont& font, int32_t angle) override;

  private:
    template <class F>
    void Draw(F&& draw);
    bool tabStop_ = false;
};
