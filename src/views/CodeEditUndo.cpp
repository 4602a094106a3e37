// A large paste's undo step: a mark in the editor's history, and the box's own replacement of the
// texts, slice by slice with a moving note, when the mark is undone or redone. The texts are kept as
// the document held them, marks and rests with them, so that each comes back exactly.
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
    ApplyLock();
    QTimer::singleShot(0, Editor(), [this, w = Editor(), token, undo] {
        if (static_cast<CodeEditWidget*>(w)->owner_ == this) ReplaySlicedEdit(token, undo);
    });
}

void CodeEditBox::ReplaySlicedEdit(intptr_t token, bool undo) {
    const QPointer<QsciScintillaBase> editor = Editor();
    const auto found = slicedEdits_.find(token);
    if (found != slicedEdits_.end() && found->second.undone != undo) {
        SlicedEdit& edit = found->second;
        const Text note = undo ? u"正在撤销粘贴…… " : u"正在重做粘贴…… ";
        size_t total = size_t(edit.length);
        for (const std::string& piece : edit.kept) total += piece.size();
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
        // The text in the box goes (kept for the step back), the kept one comes back.
        std::vector<std::string> took;
        std::vector<LineRest> tookRests;
        intptr_t end = edit.from;
        const bool whole = ReplaceInSlices(edit.from, edit.length, took, tookRests, edit.kept,
                                           std::move(edit.keptRests), progress, end);
        if (!editor) return;
        if (whole) {
            edit.length = end - edit.from;
            edit.kept = std::move(took);
            edit.keptRests = std::move(tookRests);
            edit.undone = undo;
            PlaceCaretAfterChange(end);
        }
    }
    replaying_ = false;
    ApplyLock();
    CodeEditReleaseInput();
}

bool CodeEditBox::ReplaceInSlices(intptr_t from, intptr_t length, std::vector<std::string>& took,
                                  std::vector<LineRest>& tookRests, const std::vector<std::string>& pieces,
                                  std::vector<LineRest> rests, const std::function<bool(size_t)>& progress,
                                  intptr_t& end) {
    using S = QsciScintillaBase;
    const QPointer<QsciScintillaBase> editor = Editor();
    if (!editor) return false;
    constexpr intptr_t kSliceBytes = 1 << 20;
    intptr_t coming = 0;
    for (const std::string& piece : pieces) coming += intptr_t(piece.size());
    const intptr_t before = SendScintilla(S::SCI_GETLENGTH);
    const OwnChange own(*this);
    const WrapHold wrapHold(*this, std::max(before, before - length + coming));
    editor->viewport()->setUpdatesEnabled(false);
    size_t done = 0;
    intptr_t left = length;
    bool going = true;
    // The range goes from its end, a slice at a time, each starting at the start of a character.
    while (left > 0 && going) {
        intptr_t start = std::max<intptr_t>(left - kSliceBytes, 0);
        while (start > 0 && (uint8_t(SendScintilla(S::SCI_GETCHARAT, uintptr_t(from + start))) & 0xC0) == 0x80) --start;
        took.push_back(DocumentBytesIn(from + start, from + left));
        for (LineRest& r : ReplaceOwn(from + start, from + left, std::string_view(), {}, false)) {
            r.at += start;
            tookRests.push_back(std::move(r));
        }
        done += size_t(left - start);
        left = start;
        going = progress(done);
        if (!editor) return false;
    }
    std::reverse(took.begin(), took.end());
    std::sort(tookRests.begin(), tookRests.end(), [](const LineRest& a, const LineRest& b) { return a.at < b.at; });
    // The kept text comes in, a slice at a time, each with the rests of its marks.
    intptr_t at = from;
    size_t nextRest = 0;
    for (size_t i = 0; i < pieces.size() && going; ++i) {
        const std::string& piece = pieces[i];
        for (size_t offset = 0; offset < piece.size() && going;) {
            size_t n = std::min(piece.size() - offset, size_t(kSliceBytes));
            while (offset + n < piece.size() && (uint8_t(piece[offset + n]) & 0xC0) == 0x80) ++n;
            ReplaceOwn(at, at, std::string_view(piece).substr(offset, n), {}, false);
            std::vector<LineRest> adopted;
            while (nextRest < rests.size() && rests[nextRest].at < at - from + intptr_t(n)) {
                adopted.push_back(std::move(rests[nextRest++]));
                adopted.back().at += from;
            }
            rests_.Adopt(adopted);
            at += intptr_t(n);
            offset += n;
            done += n;
            going = progress(done);
            if (!editor) return false;
        }
    }
    end = at;
    editor->viewport()->setUpdatesEnabled(true);
    return going;
}

void CodeEditBox::ForgetUndoneEdits() {
    // A mark that is undone waits in the editor's redo history, which a new step of the history
    // empties; one that is done stays reachable until the whole history goes.
    for (auto it = slicedEdits_.begin(); it != slicedEdits_.end();) {
        if (it->second.undone)
            it = slicedEdits_.erase(it);
        else
            ++it;
    }
}
