#include "base/ui/PaintBox.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include "base/ui/Fonts.h"

namespace {

class PaintBoxWidget : public QWidget {
  public:
    explicit PaintBoxWidget(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        canvas.SetFont(font());
    }
    // Focus is given up while the box is still whole: QWidget's own destructor would send the focus
    // change to the control's handlers, which draw on the canvas, after this part is gone.
    ~PaintBoxWidget() override {
        if (hasFocus()) clearFocus();
    }
    Canvas canvas;

  protected:
    // The picture takes the new size when it is next drawn on or shown (GetCanvas, paintEvent): boxes
    // are moved several times while a window is built, before anything is drawn on them.
    void resizeEvent(QResizeEvent* e) override {
        canvas.NoteSize(width(), height());
        QWidget::resizeEvent(e);
    }
    void paintEvent(QPaintEvent* e) override {
        canvas.SetSize(width(), height());
        QPainter p(this);
        p.drawImage(e->rect().topLeft(), canvas.Image(), e->rect());
    }
};

}  // namespace

QWidget* PaintBox::MakeWindow(QWidget* parent) {
    auto* w = new PaintBoxWidget(parent);
    w->setFocusPolicy(tabStop_ ? Qt::StrongFocus : Qt::NoFocus);
    return w;
}

void PaintBox::OnFontApplied(const QFont& font, int32_t angle) {
    // The font alone: the picture is sized when it is drawn on, not at every font change of a box
    // whose final size is not known yet.
    if (auto* w = static_cast<PaintBoxWidget*>(Window())) w->canvas.SetFont(font, angle);
}

Canvas* PaintBox::GetCanvas() const {
    auto* w = static_cast<PaintBoxWidget*>(Window());
    if (!w) return nullptr;
    // A hidden widget hears of its size only when shown: the picture follows the size here too.
    w->canvas.SetSize(w->width(), w->height());
    return &w->canvas;
}

void PaintBox::Refresh() {
    if (QWidget* w = Window()) w->update();
}

void PaintBox::PaintBoxSetTabStop(bool tabStop) {
    tabStop_ = tabStop;
    if (QWidget* w = Window()) w->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
}

template <class F>
void PaintBox::Draw(F&& draw) {
    if (Canvas* c = GetCanvas()) {
        draw(*c);
        Refresh();
    }
}

void PaintBox::CanvasClear() {
    auto* w = static_cast<PaintBoxWidget*>(Window());
    if (!w) return;
    w->canvas.ClearAtSize(w->width(), w->height());
    Refresh();
}
void PaintBox::CanvasSetBackColour(int32_t colour) {
    Draw([colour](Canvas& c) { c.SetBackColour(colour); });
}
void PaintBox::CanvasSetPenColour(int32_t colour) {
    if (Canvas* c = GetCanvas()) c->SetPenColour(colour);
}
void PaintBox::CanvasSetPenStyle(int32_t style) {
    if (Canvas* c = GetCanvas()) c->SetPenStyle(style);
}
void PaintBox::CanvasSetBrushColour(int32_t colour) {
    if (Canvas* c = GetCanvas()) c->SetBrushColour(colour);
}
void PaintBox::CanvasSetBrushStyle(int32_t style) {
    if (Canvas* c = GetCanvas()) c->SetBrushStyle(style);
}
void PaintBox::CanvasSetTextColour(int32_t colour) {
    if (Canvas* c = GetCanvas()) c->SetTextColour(colour);
}
void PaintBox::CanvasSetTextBackColour(int32_t colour) {
    if (Canvas* c = GetCanvas()) c->SetTextBackColour(colour);
}
void PaintBox::CanvasRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Draw([&](Canvas& c) { c.Rectangle(left, top, right, bottom); });
}
void PaintBox::CanvasRoundRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                    int32_t cornerWidth, int32_t cornerHeight) {
    Draw([&](Canvas& c) { c.RoundRectangle(left, top, right, bottom, cornerWidth, cornerHeight); });
}
void PaintBox::CanvasFillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Draw([&](Canvas& c) { c.FillRect(left, top, right, bottom); });
}
void PaintBox::CanvasDrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Draw([&](Canvas& c) { c.DrawLine(x1, y1, x2, y2); });
}
void PaintBox::CanvasPolygon(const std::vector<Point>& points) {
    Draw([&](Canvas& c) { c.Polygon(points); });
}
void PaintBox::CanvasDrawText(int32_t x, int32_t y, const Text& text, int32_t mode) {
    Draw([&](Canvas& c) { c.DrawText(x, y, text, mode); });
}
void PaintBox::CanvasDrawBitmap(const QImage& bitmap, int32_t x, int32_t y, int32_t width, int32_t height,
                                int32_t mode) {
    Draw([&](Canvas& c) { c.DrawBitmap(bitmap, x, y, width, height, mode); });
}

Size PaintBox::CanvasMeasureText(const Text& text, bool width) const {
    // The font alone counts: the picture is not sized for a measure.
    if (const auto* w = static_cast<const PaintBoxWidget*>(Window())) return w->canvas.MeasureText(text, width);
    // No widget yet: the box's font text still says which font its text will have.
    Canvas measure;
    measure.SetFont(ControlFontFromText(ControlFontText()));
    return measure.MeasureText(text, width);
}

void PaintBox::CanvasCopyTo(PaintBox& other) const {
    const Canvas* from = GetCanvas();
    auto* to = static_cast<PaintBoxWidget*>(other.Window());
    if (!from || !to) return;
    // A box that shows what another drew at its own size (a control's visible box and its hidden
    // drawing box) takes that picture and shares its pixels until one of them is drawn on again:
    // most are drawn once, and their visible boxes then keep no picture of their own.
    if (!from->Image().isNull() && from->Width() == to->width() && from->Height() == to->height())
        to->canvas.ShowPictureOf(*from);
    else
        from->CopyTo(*other.GetCanvas());
    other.Refresh();
}

QImage PaintBox::CanvasGetBitmap() const {
    const Canvas* c = GetCanvas();
    return c ? c->GetBitmap() : QImage();
}
