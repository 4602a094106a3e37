// A large paste's undo step: a mark in the editor's history, and the box's own replacement of the
// texts, slice by slice with a moving note, when the mark is undone or redone.
#include <Qsci/qsciscintillabase.h>

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "base/core/MessagePump.h"
#include "views/CodeEditBox.h"
#include "views/CodeEditWidget.h"

void CodeEditBox::CollectUndo(bool collect) {
    SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, collect ? 1 : 0);
}

void CodeEditBox::OnSlicedEditMark(intptr_t token, bool undo) {
    // The editor's report comes while it changes its history: the texts are replaced once it is done.
    if (!slicedEdits_.count(token) || !Editor()) return;
    replaying_ = true;
    CodeEditHoldInput(undo ? u"正在撤销粘贴…… 0%" : u"正在重做粘贴…… 0%");
    // Nothing else changes the text until then, not even another undo sent to the editor directly.
    SendScintilla(QsciScintillaBase::SCI_SETREADONLY, 1);
    QTimer::singleShot(0, Editor(), [this, w = Editor(), token, undo] {
        if (static_cast<CodeEditWidget*>(w)->owner_ == this) ReplaySlicedEdit(token, undo);
    });
}

void CodeEditBox::ReplaySlicedEdit(intptr_t token, bool undo) {
    using S = QsciScintillaBase;
    const QPointer<QsciScintillaBase> editor = Editor();
    const auto found = slicedEdits_.find(token);
    if (found != slicedEdits_.end()) {
        SlicedEdit& edit = found->second;
        const Text note = undo ? u"正在撤销粘贴…… " : u"正在重做粘贴…… ";
        const size_t total = size_t(edit.insertedLength) + edit.removed.size();
        int64_t lastPump = QDateTime::currentMSecsSinceEpoch(), shownPercent = 0;
        const auto progress = [&](size_t done) {
            const int64_t now = QDateTime::currentMSecsSinceEpoch();
            const int64_t percent = int64_t(done * 100 / std::max<size_t>(total, 1));
            if (now - lastPump < 50 && percent == shownPercent) return true;
            shownPercent = percent;
            CodeEditSetBusyNote(note + IntToText(percent) + u"%");
            ProcessPendingMessages();
            lastPump = QDateTime::currentMSecsSinceEpoch();
            return !editor.isNull();
        };
        std::vector<std::string_view> pieces;
        intptr_t end = edit.from;
        bool whole = false;
        if (undo) {
            // The pasted text goes (kept for a redo), the replaced one comes back.
            edit.insertedTail.clear();
            pieces.push_back(edit.removed);
            whole = ReplaceInSlices(
                edit.from, edit.insertedLength, [&](std::string_view part) { edit.insertedTail.emplace_back(part); },
                pieces, progress, end);
            if (whole) edit.removedLength = end - edit.from;
        } else {
            for (auto it = edit.insertedTail.rbegin(); it != edit.insertedTail.rend(); ++it) pieces.push_back(*it);
            whole = ReplaceInSlices(edit.from, edit.removedLength, nullptr, pieces, progress, end);
            if (whole) {
                edit.insertedTail = {};
                edit.insertedLength = end - edit.from;
            }
        }
        if (!editor) return;
        if (whole) {
            // The lines that went in were looked at slice by slice; the ends join the text around.
            for (const intptr_t at : {edit.from, end}) {
                pendingFrom_ = pendingTo_ = at;
                GuardInsertedLines();
            }
            PlaceCaretAfterChange(end);
        }
    }
    replaying_ = false;
    SendScintilla(S::SCI_SETREADONLY, readOnly_ ? 1 : 0);
    CodeEditReleaseInput();
}

bool CodeEditBox::ReplaceInSlices(intptr_t from, intptr_t length, const std::function<void(std::string_view)>& take,
                                  const std::vector<std::string_view>& pieces,
                                  const std::function<bool(size_t)>& progress, intptr_t& end) {
    using S = QsciScintillaBase;
    const QPointer<QsciScintillaBase> editor = Editor();
    if (!editor) return false;
    constexpr intptr_t kSliceBytes = 1 << 20;
    intptr_t coming = 0;
    for (const std::string_view piece : pieces) coming += intptr_t(piece.size());
    const intptr_t before = SendScintilla(S::SCI_GETLENGTH);
    const WrapHold wrapHold(*this, std::max(before, before - length + coming));
    editor->viewport()->setUpdatesEnabled(false);
    // Read-only (as the box is while it replays) but for the box's own changes.
    const auto change = [&](auto&& apply) {
        SendScintilla(S::SCI_SETREADONLY, 0);
        CollectUndo(false);
        ownInsertion_ = true;  // the texts were in the box before
        apply();
        ownInsertion_ = false;
        CollectUndo(true);
        SendScintilla(S::SCI_SETREADONLY, 1);
    };
    size_t done = 0;
    intptr_t left = length;
    bool going = true;
    while (left > 0 && going) {
        intptr_t start = std::max<intptr_t>(left - kSliceBytes, 0);
        // A slice starts at the start of a character.
        const char* p = reinterpret_cast<const char*>(SendScintilla(S::SCI_GETRANGEPOINTER, uintptr_t(from + start), left - start));
        if (!p) break;
        while (start > 0 && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) {
            --start;
            --p;
        }
        // The slice is taken with the rests kept aside within it.
        if (take && RestsExtraIn(from + start, from + left).bytes > 0)
            take(TextBytesIn(from + start, from + left));
        else if (take)
            take(std::string_view(p, size_t(left - start)));
        change([&] { SendScintilla(S::SCI_DELETERANGE, uintptr_t(from + start), left - start); });
        done += size_t(left - start);
        left = start;
        going = progress(done);
    }
    intptr_t at = from;
    collectingHidden_ = true;
    hiddenStarts_.clear();
    for (size_t i = 0; i < pieces.size() && going; ++i) {
        for (size_t offset = 0; offset < pieces[i].size() && going;) {
            size_t n = std::min(pieces[i].size() - offset, size_t(kSliceBytes));
            while (offset + n < pieces[i].size() && (static_cast<unsigned char>(pieces[i][offset + n]) & 0xC0) == 0x80) ++n;
            change([&] {
                SendScintilla(S::SCI_SETTARGETRANGE, uintptr_t(at), at);
                SendScintilla(S::SCI_REPLACETARGET, n, reinterpret_cast<intptr_t>(pieces[i].data() + offset));
            });
            GuardInsertedLines();
            at = MoveHiddenPartsAside(at, at + intptr_t(n));
            offset += n;
            done += n;
            going = progress(done);
        }
    }
    if (!editor) return false;
    collectingHidden_ = false;
    end = at;
    editor->viewport()->setUpdatesEnabled(true);
    return going;
}

void CodeEditBox::ForgetUnreachableEdits() {
    using S = QsciScintillaBase;
    reachCheckPosted_ = false;
    if (replaying_) return;
    const bool canUndo = SendScintilla(S::SCI_CANUNDO) != 0, canRedo = SendScintilla(S::SCI_CANREDO) != 0;
    // A mark that is undone waits in the redo history, one that is done in the undo history.
    for (auto it = slicedEdits_.begin(); it != slicedEdits_.end();) {
        const bool undone = !it->second.insertedTail.empty() || it->second.insertedLength == 0;
        if (undone ? !canRedo : !canUndo)
            it = slicedEdits_.erase(it);
        else
            ++it;
    }
}
