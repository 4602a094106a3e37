/*
 * Keeps a link's caption, colours and target in plain fields and shows them through a QLabel. The
 * setters work before the widget exists, since OnWindowCreated applies the stored values; colour
 * and underline go through ApplyLook after a hover, visit or colour change.
 */
#include "controls/HyperlinkBox.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "base/ui/QtText.h"
#include "services/Shell.h"

namespace {

// Red is the low byte, so 0xFF0000 becomes blue.
QColor FromBgr(int32_t colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

}  // namespace

void HyperlinkBox::SetCaption(const Text& caption) {
    Caption = caption;
    if (auto* label = qobject_cast<QLabel*>(Window())) label->setText(ToQString(caption));
}

void HyperlinkBox::SetColours(int32_t normal, int32_t visited, int32_t hover) {
    NormalColour = normal;
    VisitedColour = visited;
    HoverColour = hover;
    ApplyLook();
}

void HyperlinkBox::SetBackColour(int32_t colour) {
    BackColour = colour;
    ApplyLook();
}

void HyperlinkBox::SetTarget(const Text& target, bool urlLink) {
    Target = target;
    UrlLink = urlLink ? 1 : 0;
}

QWidget* HyperlinkBox::MakeWindow(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setCursor(Qt::PointingHandCursor);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Without this the label would not paint the palette's Window colour that ApplyLook sets.
    label->setAutoFillBackground(true);
    return label;
}

void HyperlinkBox::OnWindowCreated() {
    if (auto* label = qobject_cast<QLabel*>(Window())) label->setText(ToQString(Caption));
    ApplyLook();
}

void HyperlinkBox::ApplyLook() {
    QWidget* w = Window();
    if (!w) return;
    QPalette palette = w->palette();
    // Hover wins over visited, so a visited link under the pointer shows HoverColour until the
    // pointer leaves.
    palette.setColor(QPalette::WindowText, FromBgr(Hover ? HoverColour : Visited ? VisitedColour : NormalColour));
    palette.setColor(QPalette::Window, FromBgr(BackColour));
    w->setPalette(palette);
    QFont font = w->font();
    font.setUnderline(Hover != 0);
    w->setFont(font);
}

bool HyperlinkBox::HandleWindowEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::Enter:
            Hover = 1;
            ApplyLook();
            break;
        case QEvent::Leave:
            Hover = 0;
            ApplyLook();
            break;
        case QEvent::MouseButtonPress: {
            const bool left = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            // The base class runs first, so LeftDown handlers see the press before the link opens.
            // A handler may change the target or take the window down, so UrlLink, Target and
            // HasWindow are tested after it.
            const bool handled = Control::HandleWindowEvent(event);
            if (left && UrlLink && !Target.empty() && HasWindow()) {
                OpenInShell(Target);
                Visited = 1;
                ApplyLook();
            }
            return handled;
        }
        default:
            break;
    }
    return Control::HandleWindowEvent(event);
}
