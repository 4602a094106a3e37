#include "base/ui/NoticeReceiver.h"

#include <QMetaObject>
#include <QThread>

NoticeReceiver::NoticeReceiver(QObject* parent) : QObject(parent) {
    setObjectName("NoticeReceiver");
}

bool NoticeReceiver::IsOwnerThread() const {
    return QThread::currentThread() == thread();
}

bool NoticeReceiver::Call(const std::function<void()>& fn) {
    if (IsOwnerThread()) {
        fn();
        return true;
    }
    bool ran = false;
    std::exception_ptr error;
    // The queued event is deleted unrun when the receiver is destroyed first; Qt then releases the
    // waiting caller, and `ran` stays false.
    QMetaObject::invokeMethod(
        this,
        [&] {
            ran = true;
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
    return ran;
}

void NoticeReceiver::Post(std::function<void()> fn) {
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}
