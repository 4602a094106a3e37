/*
 * Turns files dragged onto a widget into one event per path. EnableDrop puts FileDropWindowProc in
 * front of the widget's events and records the widget in a process-wide list, where each later
 * event looks it up. Drags without a local file go on to the previous handler. An entry leaves the
 * list when its widget is destroyed, while a destroyed target only clears its owner mark, so the
 * handler stays in place.
 */
#include "base/ui/FileDrop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "base/ui/QtText.h"
#include "base/ui/WindowSubclass.h"

namespace {

// One per registered widget, until the widget goes away.
struct DropRegistration {
    QWidget* window;
    WindowProc previousProc;
    bool previouslyAcceptedDrops;
    rg_VarnixWenJianTuoFangLei* owner;  // null once the target is gone
};

// Adding or removing an entry can move the others, so a pointer from Find is good only until the
// list next changes.
std::vector<DropRegistration>& Registrations() {
    static std::vector<DropRegistration> list;
    return list;
}

DropRegistration* Find(const QWidget* window) {
    for (DropRegistration& r : Registrations())
        if (r.window == window) return &r;
    return nullptr;
}

TextList LocalPaths(const QMimeData* mime) {
    TextList paths;
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths.push_back(TextFromQString(url.toLocalFile()));
    return paths;
}

bool FileDropWindowProc(QWidget* window, QEvent* event) {
    DropRegistration* r = Find(window);
    if (!r) return false;
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (LocalPaths(e->mimeData()).empty())
                return CallPreviousWindowProc(r->previousProc, window, event);
            e->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            const TextList paths = LocalPaths(e->mimeData());
            if (paths.empty()) return CallPreviousWindowProc(r->previousProc, window, event);
            e->acceptProposedAction();
            // Counts local paths only: two files and a web address dropped together fire twice,
            // with count 2 and indexes 0 and 1.
            const int32_t count = int32_t(paths.size());
            for (int32_t i = 0; i < count; ++i) {
                // A handler may end the target or the widget: look the registration up every time.
                DropRegistration* now = Find(window);
                if (!now || !now->owner) break;
                now->owner->DropEvent.Fire(*now->owner, count, i, paths[size_t(i)],
                                           DroppedPathExtension(paths[size_t(i)]));
            }
            return true;
        }
        default:
            return CallPreviousWindowProc(r->previousProc, window, event);
    }
}

}  // namespace

Text DroppedPathExtension(const Text& path) {
    const size_t dot = path.rfind(u'.');
    return dot == Text::npos ? Text() : path.substr(dot);
}

bool IsDropRegistered(const QWidget* window) {
    return Find(window) != nullptr;
}

// Clearing the owner also stops a drop loop in progress when a handler destroys its target.
rg_VarnixWenJianTuoFangLei::~rg_VarnixWenJianTuoFangLei() {
    for (DropRegistration& r : Registrations())
        if (r.owner == this) r.owner = nullptr;
}

void rg_VarnixWenJianTuoFangLei::EnableDrop(QWidget* window) {
    // Registering twice would put the handler in front of itself, so a widget already listed is
    // left as it is, and WindowHandle keeps its value.
    if (!window || Find(window)) return;
    WindowHandle = window;
    DropRegistration r{window, nullptr, window->acceptDrops(), this};
    window->setAcceptDrops(true);
    r.previousProc = SubclassWindowProc(window, FileDropWindowProc);
    Registrations().push_back(r);
    // The registration goes with its widget, so a later widget at the same address starts afresh.
    QObject::connect(window, &QObject::destroyed, [window] {
        auto& list = Registrations();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [window](const DropRegistration& d) { return d.window == window; }),
                   list.end());
    });
}
