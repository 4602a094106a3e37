// How a whole text goes into the box: at once (CodeEditSetText), taken over (CodeEditTakeText), slice
// by slice while messages are handled (CodeEditSetTextInSlices), or built into a document of its own
// on a worker and then shown. Overlong lines keep their rest aside as they go in.
#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "base/core/Charset.h"
#include "text/TextHelpers.h"
#include "views/CodeEditBox.h"
#include "views/CodeEditWidget.h"

bool CodeEditBox::CodeEditSetText(const Text& text) {
    using S = QsciScintillaBase;
    if (!Editor()) return false;
    if (const Length past = LengthPastLimits(text, 0, SendScintilla(S::SCI_GETLENGTH))) {
        TextRefused.Fire(*this, past.units, past.bytes);
        return false;
    }
    ++textSets_;
    Utf8Text utf8 = ToUtf8(text);
    // Overlong lines keep their rest aside: the editor lays out and draws only what it shows.
    LineRestSplitter aside;
    aside.Split(utf8);
    aside.Finish();
    // The editor widget turns the text of every insertion and deletion it reports into a QString for
    // assistive tools: for a whole new text that is two conversions of megabytes nobody reads unless
    // such a tool listens. Without one, the replacement goes unreported (the update report that the
    // box's events come from is separate and still arrives).
    const bool quiet = !AssistiveToolListening();
    if (quiet) SendScintilla(S::SCI_SETMODEVENTMASK, 0);
    const OwnChange own(*this);
    ApplyWrapFor(intptr_t(utf8.size()));
    // One undo step, as a set-text message makes it; the text goes in with its length, so a NUL
    // character in it does not cut it short.
    SendScintilla(S::SCI_BEGINUNDOACTION);
    ReplaceOwn(0, SendScintilla(S::SCI_GETLENGTH), utf8, std::move(aside.rests), true);
    SendScintilla(S::SCI_SETEMPTYSELECTION, 0);
    SendScintilla(S::SCI_ENDUNDOACTION);
    if (quiet) SendScintilla(S::SCI_SETMODEVENTMASK, uintptr_t(ChangeReportMask()));
    return true;
}

bool CodeEditBox::CodeEditTakeText(Text&& text) {
    using S = QsciScintillaBase;
    const Text taken = std::move(text);  // goes when this returns
    if (taken.size() <= kBuiltAsideUnits || !Editor()) return CodeEditSetText(taken);
    if (const Length past = LengthPastLimits(taken, 0, SendScintilla(S::SCI_GETLENGTH))) {
        TextRefused.Fire(*this, past.units, past.bytes);
        return false;
    }
    ++textSets_;
    CodeEditSetTextInSlices(taken, nullptr);
    return true;
}

namespace {

// Where the slice of `text` that starts at `from` ends: after its last line break (CR LF kept
// together), else not inside a surrogate pair.
size_t SliceEnd(TextView text, size_t from) {
    size_t end = std::min(text.size(), from + CodeEditBox::kSliceUnits);
    if (end == text.size()) return end;
    size_t cut = end;
    while (cut > from && text[cut - 1] != u'\n' && text[cut - 1] != u'\r') --cut;
    if (cut > from) {
        end = cut;
        if (text[end - 1] == u'\r' && end < text.size() && text[end] == u'\n') ++end;
    } else if (text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) {
        --end;
    }
    return end;
}

}  // namespace

// The editor's loader (SCI_CREATELOADER): a document that no editor shows yet, which one thread at
// a time may fill, then shown by an editor (SCI_SETDOCPOINTER). Declared as the editor library
// declares it, name included (its header is not installed): the undefined-behaviour sanitizer
// checks each call against the document's real bases by name. Outside any unnamed namespace, or
// the compiler would take it that no class derives from it and call no function of it.
class ILoader {
  public:
    virtual int Release() = 0;
    virtual int AddData(const char* data, ptrdiff_t length) = 0;  // 0: taken
    virtual void* ConvertToDocument() = 0;

  protected:
    ~ILoader() = default;
};

size_t CodeEditBox::CodeEditSetTextInSlices(TextView text,
                                            const std::function<bool(size_t handedOver)>& between) {
    using S = QsciScintillaBase;
    if (!Editor()) return 0;
    // A large text within the limits (three UTF-8 bytes at most per code unit) is built aside.
    if (text.size() > kBuiltAsideUnits && !AssistiveToolListening() && (unitLimit_ == 0 || text.size() <= unitLimit_) &&
        int64_t(3 * text.size()) <= MostBytes())
        if (const std::optional<size_t> done = SetTextBuiltAside(text, between)) return *done;
    const bool quiet = !AssistiveToolListening();
    // The box's own change from here on: the lock waits for its end.
    const OwnChange own(*this);
    // Each message round sets the editor as the hand-over needs it, since `between` may run anything.
    auto enter = [&] {
        if (quiet) SendScintilla(S::SCI_SETMODEVENTMASK, 0);
        SendScintilla(S::SCI_SETREADONLY, 0);
        SendScintilla(S::SCI_SETUNDOCOLLECTION, 0);
    };
    auto leave = [&](bool done) {
        SendScintilla(S::SCI_SETUNDOCOLLECTION, 1);
        if (!done) SendScintilla(S::SCI_SETREADONLY, 1);
        if (quiet) SendScintilla(S::SCI_SETMODEVENTMASK, uintptr_t(ChangeReportMask()));
    };
    enter();
    const size_t utf8Length = Utf8Length(text);
    const WrapHold wrapHold(*this, std::max(SendScintilla(S::SCI_GETLENGTH), intptr_t(utf8Length)));
    ownRests_ = true;
    SendScintilla(S::SCI_CLEARALL);
    ownRests_ = false;
    SendScintilla(S::SCI_EMPTYUNDOBUFFER);
    slicedEdits_.clear();
    rests_.Clear();
    // The room for the whole text at once: grown step by step, the editor's buffer would be copied
    // dozens of times, each copy holding the old and the new buffer.
    // Past the box's limits only the whole slices that fit go in.
    Length past;
    if ((unitLimit_ > 0 && text.size() > unitLimit_) || int64_t(utf8Length) > MostBytes())
        past = {int64_t(text.size()), int64_t(utf8Length)};
    // With room to type in: the first key after a hand-over would otherwise have the editor copy
    // the whole text (and its styles) into a larger buffer.
    // Overlong lines keep their rest aside: the editor holds only their start.
    const size_t held = HeldUtf8Length(text, utf8Length);
    SendScintilla(S::SCI_ALLOCATE, std::min<size_t>(held, size_t(MostBytes())) + 1 + TypingRoom(held));
    Utf8Text utf8;
    size_t done = 0;
    int64_t handedBytes = 0;  // the text's UTF-8 bytes handed over, rests included
    // Overlong lines keep their rests aside as they come (see CodeEditSetText).
    LineRestSplitter aside;
    bool ended = false;
    while (done < text.size() && !ended) {
        const size_t end = SliceEnd(text, done);
        utf8 = ToUtf8(text.substr(done, end - done));
        if (past && ((unitLimit_ > 0 && end > unitLimit_) || handedBytes + int64_t(utf8.size()) > MostBytes())) break;
        handedBytes += int64_t(utf8.size());
        aside.Split(utf8);
        ownRests_ = true;
        ownInsertion_ = true;
        Editor()->SendScintilla(S::SCI_APPENDTEXT, static_cast<uintptr_t>(utf8.size()), utf8.data());
        ownInsertion_ = false;
        ownRests_ = false;
        rests_.Adopt(aside.rests);
        done = end;
        if (done < text.size() && between) {
            ShowRestNotes();  // the marks so far, while the rest goes in
            leave(false);
            ended = !between(done);
            if (!Editor()) return done;
            enter();
        }
    }
    // The last line's rest.
    aside.Finish();
    rests_.Adopt(aside.rests);
    leave(true);
    if (past) TextRefused.Fire(*this, past.units, past.bytes);
    return done;
}

std::optional<size_t> CodeEditBox::SetTextBuiltAside(TextView text, const std::function<bool(size_t)>& between) {
    using S = QsciScintillaBase;
    // The editor's room for hundreds of megabytes, zero-filled, takes it most of a second, and
    // taking in the lines seconds more: a document is made and filled on a worker while this
    // thread handles messages, and the editor then shows it in place of its own. An editor that
    // nothing else uses makes it, on the worker (making a document touches nothing of an editor's).
    std::unique_ptr<QsciScintillaBase> maker;
    try {
        maker = std::make_unique<QsciScintillaBase>();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // Without styles: the editor would keep a byte for each byte of text.
    const intptr_t options = SendScintilla(S::SCI_GETDOCUMENTOPTIONS) | S::SC_DOCUMENTOPTION_STYLES_NONE;
    const intptr_t eolMode = SendScintilla(S::SCI_GETEOLMODE);
    // The box's own change: the lock waits for its end.
    const OwnChange own(*this);
    // The box empties at once and is read-only until the text shows. The old document, its buffers
    // and its history go now, before the new one takes its room.
    SendScintilla(S::SCI_SETMODEVENTMASK, 0);
    SendScintilla(S::SCI_SETDOCPOINTER, 0, 0);
    SendScintilla(S::SCI_SETCODEPAGE, S::SC_CP_UTF8);
    SendScintilla(S::SCI_SETEOLMODE, uintptr_t(eolMode));
    SendScintilla(S::SCI_SETREADONLY, 1);
    SendScintilla(S::SCI_SETMODEVENTMASK, uintptr_t(ChangeReportMask()));
    slicedEdits_.clear();
    rests_.Clear();
    ForgetRestNotes();  // they went with the old document

    // The worker makes the document with its room once (the text's bytes, and room to type in),
    // then converts and adds the text slice by slice, noting where overlong lines start.
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        size_t taken = 0;  // code units in the document
        bool finished = false;
    } shared;
    std::atomic<bool> stop{false};
    ILoader* loader = nullptr;
    intptr_t length = 0;  // bytes in the document
    bool failed = false;
    LineRestSplitter aside;
    std::thread worker([&] {
        size_t at = 0;
        try {
            const size_t bytes = HeldUtf8Length(text, Utf8Length(text));  // rests go aside
            loader = reinterpret_cast<ILoader*>(
                maker->SendScintilla(S::SCI_CREATELOADER, static_cast<unsigned long>(bytes + TypingRoom(bytes)), options));
            failed = !loader;
            // At least one slice goes in, as with the editor's own buffer, however early the end.
            while (!failed && at < text.size() && (at == 0 || !stop.load())) {
                const size_t end = SliceEnd(text, at);
                Utf8Text utf8 = ToUtf8(text.substr(at, end - at));
                aside.Split(utf8);
                failed = loader->AddData(utf8.data(), ptrdiff_t(utf8.size())) != 0;
                length += intptr_t(utf8.size());
                at = end;
                std::lock_guard<std::mutex> hold(shared.lock);
                shared.taken = at;
                shared.changed.notify_one();
            }
            aside.Finish();
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        std::lock_guard<std::mutex> hold(shared.lock);
        shared.taken = at;
        shared.finished = true;
        shared.changed.notify_one();
    });
    // Until the worker ends, `between` is called after every slice it added, and at least every
    // 50 ms; a false from it ends the text after the slice in hand.
    size_t reported = 0, taken = 0;
    for (;;) {
        std::unique_lock<std::mutex> hold(shared.lock);
        if (!between) {
            shared.changed.wait(hold, [&] { return shared.finished; });
        } else {
            shared.changed.wait_for(hold, std::chrono::milliseconds(50),
                                    [&] { return shared.finished || shared.taken != reported; });
        }
        taken = shared.taken;
        if (shared.finished) break;
        reported = taken;
        hold.unlock();
        if (!stop.load() && !between(reported)) stop = true;
    }
    worker.join();
    maker.reset();
    if (failed || !Editor()) {
        if (loader) loader->Release();
        if (!Editor()) return taken;
        return std::nullopt;  // no room for it aside: the editor's own buffer is tried
    }
    SendScintilla(S::SCI_SETMODEVENTMASK, 0);
    ApplyWrapFor(length);
    void* document = loader->ConvertToDocument();
    SendScintilla(S::SCI_SETDOCPOINTER, 0, reinterpret_cast<intptr_t>(document));
    SendScintilla(S::SCI_RELEASEDOCUMENT, 0, reinterpret_cast<intptr_t>(document));  // the editor's now
    // What the box set on its own document, the new one takes.
    SendScintilla(S::SCI_SETCODEPAGE, S::SC_CP_UTF8);
    SendScintillaText(S::SCI_SETREPRESENTATION, reinterpret_cast<uintptr_t>("\xFF"), "…");
    SendScintilla(S::SCI_SETEOLMODE, uintptr_t(eolMode));
    SendScintilla(S::SCI_SETUNDOCOLLECTION, 1);
    rests_.Adopt(aside.rests);
    SendScintilla(S::SCI_SETMODEVENTMASK, uintptr_t(ChangeReportMask()));
    // A document shown in place of another is no change to the editor, which then reports none:
    // the box says that its content changed as the editor would after an insertion.
    UpdateUI.Fire(*this, S::SC_UPDATE_CONTENT);
    return taken;
}
