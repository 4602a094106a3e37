// CodeEditWidget: the editor widget of a CodeEditBox (QScintilla's QsciScintillaBase), which hands
// the box what the user does with it: keys and input methods (held while the box is busy, and kept
// from the hidden rests while the text holds a line shown in part), zooms, clicks, the right-click
// menu, drags and drops, and the text a copy or a drag takes. Only the box's files include this header.
#pragma once

#include <Qsci/qsciscintillabase.h>

#include <QEvent>
#include <memory>

class CodeEditBox;
class QMimeData;

class CodeEditWidget : public QsciScintillaBase {
  public:
    CodeEditWidget(QWidget* parent, CodeEditBox* owner) : QsciScintillaBase(parent), owner_(owner) {}
    // Whatever the box held for this editor goes with it.
    ~CodeEditWidget() override;
    CodeEditBox* owner_;

    // Carries out a held event as if it came now (the box is no longer busy then).
    void Replay(const std::shared_ptr<QEvent>& event);

    // Copies the selection, the rests kept aside within it included, to the clipboard as the
    // editor's bytes (Utf8TextData): one copy of them, where the editor's own copy makes several and
    // converts them all. False for a selection of several parts or a rectangle (the editor copies
    // those itself) and an empty one.
    bool CopySelection();

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    // A copied or dragged text carries the rests kept aside within it.
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    // The editor lays its text out anew only when it next draws or measures it after its look
    // changed (a zoom, a font, the wrap), and then lays a rectangle's lines out again from its
    // corners. A change of a rectangle's lines (a cut, a delete, typing) that came first had that
    // happen after its first line was changed, the corners moved, and lost the other lines: the
    // layout is brought up to date before a key or an input method's text acts.
    void LayOutAnew() { SendScintilla(SCI_TEXTHEIGHT, 0UL); }
    // Keeps the event for later while the box is busy; true when kept.
    bool HoldEvent(QEvent* e);
    // While a saved text loads (it only grows at its end), a left click places the caret as usual,
    // until a key waits: the click would otherwise come before that key.
    bool ClickPlacesCaret(const QMouseEvent* e) const;
    // A mouse event the busy box takes no action on (accepted, so that it goes no further).
    bool IgnoredWhileBusy(QMouseEvent* e);
    bool TakesFiles(const QMimeData* data) const;
    int zoomWheel_ = 0;  // the wheel's turn with Ctrl not yet zoomed, in eighths of a degree
};

// Whether an assistive tool listens: the editor then reports every change to it (see CodeEditWidget.cpp).
bool AssistiveToolListening();
// Follows whether an assistive tool listens, from the first editor on.
void FollowAssistiveTools();
