#include "base/ui/NoticeReceiver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

const QEvent::Type kNoticeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Qt's event queue hands a notice from the posting thread to the owner thread under a lock that
// ThreadSanitizer cannot see (Qt itself is not instrumented). Under ThreadSanitizer the hand-off is
// announced here: released when posted, acquired before the owner thread looks at the event.
void ReleaseHandOff(const void* event) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(event));
#endif
    (void)event;
}

void AcquireHandOff(const void* event) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(event));
#endif
    (void)event;
}

class NoticeEvent : public QEvent {
  public:
    explicit NoticeEvent(std::function<void()> fn) : QEvent(kNoticeEvent), fn_(std::move(fn)) {}
    // A notice dropped unrun (its receiver went away) is deleted without passing event().
    ~NoticeEvent() override { AcquireHandOff(this); }
    void Run() { fn_(); }

  private:
    std::function<void()> fn_;
};

}  // namespace

NoticeReceiver::NoticeReceiver(QObject* parent) : QObject(parent) {
    setObjectName("NoticeReceiver");
}

bool NoticeReceiver::IsOwnerThread() const {
    return QThread::currentThread() == thread();
}

void NoticeReceiver::Post(std::function<void()> fn) {
    // A notice still queued when the receiver is destroyed is deleted unrun, and with it whatever
    // it holds (a promise then breaks, releasing a worker that waits for it).
    auto* notice = new NoticeEvent(std::move(fn));
    ReleaseHandOff(notice);
    QCoreApplication::postEvent(this, notice);
}

bool NoticeReceiver::event(QEvent* e) {
    AcquireHandOff(e);
    if (e->type() != kNoticeEvent) return QObject::event(e);
    static_cast<NoticeEvent*>(e)->Run();
    return true;
}
