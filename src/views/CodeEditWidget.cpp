// The editor's reports to assistive tools, made only while one listens.
#include "views/CodeEditWidget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>

// ---- reports for assistive tools -----------------------------------------------------------------

// The editor library reports every insertion and deletion, and every update of the view, to
// assistive tools with the character offset of the change or of the caret, counted from the start of
// the text each time: over a second per report in a text of 100 MB, so a key typed at its end held
// the window for seconds. Nobody reads these reports unless an assistive tool listens. Until one
// does, the editor reports no insertion or deletion (the box's own checks take the reports made
// before a change, which count nothing), and the editor's accessible object is a plain one that the
// library does not update.
namespace {

bool assistiveToolListening = false;

QAccessibleInterface* PlainEditorAccessible(const QString&, QObject* object) {
    if (assistiveToolListening || !dynamic_cast<CodeEditWidget*>(object)) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
}

// Follows whether an assistive tool listens, and sets every editor's reports to match.
class AssistiveToolObserver : public QAccessible::ActivationObserver {
  public:
    void accessibilityActiveChanged(bool active) override {
        if (active == assistiveToolListening) return;
        assistiveToolListening = active;
        for (QWidget* w : QApplication::allWidgets()) {
            auto* editor = dynamic_cast<CodeEditWidget*>(w);
            if (!editor) continue;
            if (editor->owner_) editor->owner_->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK,
                                                              uintptr_t(CodeEditBox::ChangeReportMask()));
            // The accessible object made for the other state goes; the next one asked for fits.
            if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(editor))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
};

// Once, after the editor library has installed its own factory (it does so as its first editor is
// made): a factory installed later is asked first.
}  // namespace

bool AssistiveToolListening() {
    return assistiveToolListening;
}

void FollowAssistiveTools() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    assistiveToolListening = QAccessible::isActive();
    QAccessible::installFactory(PlainEditorAccessible);
    static AssistiveToolObserver observer;
    QAccessible::installActivationObserver(&observer);
}
