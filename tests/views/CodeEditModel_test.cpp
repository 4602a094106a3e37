// The box's text has one owner: whatever makes a change (every key the editor binds, typed text and
// an input method's, the menu's commands, pastes, drops, undo and redo, the program's calls), the
// text read back is the text given, changed exactly as the user changed it, and undo and redo give
// back only texts it had. Long random sequences of such steps go to the box and, where the box takes
// them, to a plain editor that holds the whole text (no rest kept aside, no box): its text, read back
// as a plain string, is the model. The box takes every change while it holds no rest; while it holds
// one (a line longer than kShownLineBytes, kept aside behind a mark), it takes typing, Enter,
// BackSpace, Delete, cuts, pastes and drops that reach no mark, changes of the whole text, undo and
// redo, and refuses a change that reaches a mark whole, with its notice (the commands that change
// words, lines or the case may refuse more: the lines they may touch must hold no mark). After every
// step the box's text equals the model's, and what the box shows agrees with it: each line with a
// mark has a note under it and a mark in the margin, no other line has either, and the box is
// read-only to the editor exactly while it holds a rest.
#include <gtest/gtest.h>

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/Charset.h"
#include "base/core/PlatformHooks.h"
#include "base/ui/LayoutContainer.h"
#include "base/ui/ModalServices.h"
#include "base/ui/QtText.h"
#include "base/ui/StandardControls.h"
#include "support/SanitizerRounds.h"
#include "text/TextHelpers.h"
#include "views/CodeEditKeys.h"
#include "views/ProgramCodeEditBox.h"

namespace {

using S = QsciScintillaBase;
using M = rg_HuoHuaBianJiKuangYouJianCaiChanLei;
constexpr int64_t kShown = CodeEditBox::kShownLineBytes;

// The Qt key of one of the editor's key codes (0: none sends it).
Qt::Key QtKeyOf(int32_t key) {
    switch (key) {
        case S::SCK_DOWN: return Qt::Key_Down;
        case S::SCK_UP: return Qt::Key_Up;
        case S::SCK_LEFT: return Qt::Key_Left;
        case S::SCK_RIGHT: return Qt::Key_Right;
        case S::SCK_HOME: return Qt::Key_Home;
        case S::SCK_END: return Qt::Key_End;
        case S::SCK_PRIOR: return Qt::Key_PageUp;
        case S::SCK_NEXT: return Qt::Key_PageDown;
        case S::SCK_DELETE: return Qt::Key_Delete;
        case S::SCK_INSERT: return Qt::Key_Insert;
        case S::SCK_ESCAPE: return Qt::Key_Escape;
        case S::SCK_BACK: return Qt::Key_Backspace;
        case S::SCK_TAB: return Qt::Key_Tab;
        case S::SCK_RETURN: return Qt::Key_Return;
        case '[': return Qt::Key_BracketLeft;
        case ']': return Qt::Key_BracketRight;
        case '/': return Qt::Key_Slash;
        case '\\': return Qt::Key_Backslash;
        case '+': return Qt::Key_Plus;
        case '=': return Qt::Key_Equal;
        case '-': return Qt::Key_Minus;
        default: return key >= 'A' && key <= 'Z' ? Qt::Key(key) : Qt::Key(0);
    }
}

Qt::KeyboardModifiers QtModifiersOf(int32_t modifiers) {
    Qt::KeyboardModifiers m;
    if (modifiers & S::SCMOD_SHIFT) m |= Qt::ShiftModifier;
    if (modifiers & S::SCMOD_CTRL) m |= Qt::ControlModifier;
    if (modifiers & S::SCMOD_ALT) m |= Qt::AltModifier;
    return m;
}

// A plain editor as the box's is set up, without the box: the model's engine.
std::unique_ptr<QsciScintillaBase> PlainEditor() {
    auto e = std::make_unique<QsciScintillaBase>();
    e->resize(400, 300);
    e->SendScintilla(S::SCI_SETCODEPAGE, S::SC_CP_UTF8);
    e->SendScintilla(S::SCI_SETEOLMODE, S::SC_EOL_CRLF);
    e->SendScintilla(S::SCI_SETPASTECONVERTENDINGS, 1UL);
    // Nothing listens to its changes.
    e->SendScintilla(S::SCI_SETMODEVENTMASK, 0UL);
    e->SendScintilla(S::SCI_CLEARALLCMDKEYS);
    for (const CodeEditKey& k : CodeEditKeyMap())
        if (!k.keypad)
            e->SendScintilla(S::SCI_ASSIGNCMDKEY, static_cast<unsigned long>(uint32_t(k.key) | uint32_t(k.modifiers) << 16),
                             long(k.command));
    return e;
}

Text PlainText(const QsciScintillaBase& e) {
    const char* p = static_cast<const char*>(e.SendScintillaPtrResult(S::SCI_GETCHARACTERPOINTER));
    return ToText(std::string_view(p, size_t(e.SendScintilla(S::SCI_GETLENGTH))));
}

// Texts with what meets the box's rules: lines just over the bound (the cut inside a character of
// two, three or four bytes), line breaks of every kind, characters of every length.
class TextMaker {
  public:
    explicit TextMaker(std::mt19937& random) : random_(random) {}
    int Pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random_)); }
    Text Unit() {
        static const char16_t* const units[] = {u"a", u"Z", u" ", u"中", u"文", u"é", u"😀", u"\t", u"x"};
        return units[Pick(9)];
    }
    Text Break() {
        static const char16_t* const breaks[] = {u"\r\n", u"\r\n", u"\r", u"\n"};
        return breaks[Pick(4)];
    }
    Text Short() {
        Text t;
        for (int n = Pick(12); n > 0; --n) t += Unit();
        return t;
    }
    // A line of kShownLineBytes and a few bytes more, ending in characters of `kind` bytes.
    Text JustOver() {
        const int kind = 1 + Pick(4);
        Text t(size_t(kShown - 64), u'o');
        const char16_t* const ends[] = {u"b", u"é", u"中", u"😀"};
        while (int64_t(Utf8Length(t)) < kShown + 1 + Pick(12)) t += ends[kind - 1];
        return t;
    }
    Text Lines(int count, int overlong) {
        Text t;
        for (int i = 0; i < count; ++i) {
            if (i > 0) t += Break();
            t += Pick(count) < overlong ? JustOver() : Short();
        }
        return t;
    }

  private:
    std::mt19937& random_;
};

// A clipboard of the test's own: what the editors copy is what the box pastes.
struct SharedClipboard {
    SharedClipboard()
        : hooks_([](PlatformHooks& h) {
              h.readClipboard = [](bool, const ClipboardProgress&, uint64_t) {
                  return ClipboardContent::OfText(TextFromQString(QApplication::clipboard()->text()));
              };
              h.clipboardHasText = [](const ClipboardProgress&) { return !QApplication::clipboard()->text().isEmpty(); };
              h.setClipboardText = [](const Text& t) { QApplication::clipboard()->setText(ToQString(t)); };
          }) {}

  private:
    ScopedPlatformHooks hooks_;
};

constexpr char16_t kNoNotice[] = u"(none)";

class Twin {
  public:
    // What a step expects of the box: the change is taken (and made in the plain editor too), or
    // refused with the notice, or makes no change at all; or either of the first two (a command whose
    // reach the box takes as the lines it may touch).
    enum class Expect { Taken, Refused, Unchanged, Either };
    explicit Twin(uint32_t seed) : random_(seed), make_(random_), plain_(PlainEditor()) {
        form_.FormSetBorderStyle(kBorderNone);
        form_.FormCreate(nullptr, 0, 0, 420, 320);
        box_.ControlCreate(form_, 0, 0, 400, 300, 101);
        form_.Window()->show();
        // The plain editor lays its text out as the box does (a rectangle's ranges go by where its
        // corners are drawn).
        for (const int style : {int(S::STYLE_DEFAULT), 0}) {
            char face[256] = {};
            box_.SendScintillaText(S::SCI_STYLEGETFONT, uintptr_t(style), face);
            plain_->SendScintilla(S::SCI_STYLESETFONT, static_cast<unsigned long>(style), face);
            plain_->SendScintilla(S::SCI_STYLESETSIZE, static_cast<unsigned long>(style), long(box_.SendScintilla(S::SCI_STYLEGETSIZE, uintptr_t(style))));
        }
        for (unsigned long margin = 0; margin < 5; ++margin)
            plain_->SendScintilla(S::SCI_SETMARGINWIDTHN, margin, long(box_.SendScintilla(S::SCI_GETMARGINWIDTHN, margin)));
        plain_->resize(box_.Editor()->size());
        box_.ControlSetFocus();
    }
    rg_VarnixHuoHuaBianJiKuang1& Box() { return box_; }
    TextMaker& Make() { return make_; }
    int Pick(int n) { return make_.Pick(n); }
    const std::vector<std::string>& Log() const { return log_; }

    // ---- what the box holds -------------------------------------------------------------------
    intptr_t Length() const { return box_.SendScintilla(S::SCI_GETLENGTH); }
    bool Locked() const { return box_.CodeEditHasOverlongLines(); }
    // The plain editor's position for the box's: the text's UTF-8 offset there, each mark before it
    // counted as its rest.
    intptr_t Map(intptr_t at) const { return intptr_t(box_.CodeEditTextOffset(at)); }
    bool HoldsMark(intptr_t from, intptr_t to) const {
        if (to <= from) return false;
        const char* p = reinterpret_cast<const char*>(box_.SendScintilla(S::SCI_GETRANGEPOINTER, uintptr_t(from), to - from));
        return std::memchr(p, CodeEditBox::kRestMark, size_t(to - from)) != nullptr;
    }
    // ---- what a step may do: the rule ------------------------------------------------------------
    using Ranges = std::vector<std::pair<intptr_t, intptr_t>>;
    Ranges Selections() const {
        Ranges ranges;
        for (intptr_t i = 0; i < box_.SendScintilla(S::SCI_GETSELECTIONS); ++i)
            ranges.emplace_back(box_.SendScintilla(S::SCI_GETSELECTIONNSTART, uintptr_t(i)),
                                box_.SendScintilla(S::SCI_GETSELECTIONNEND, uintptr_t(i)));
        return ranges;
    }
    // The selections, an empty one widened to the character deleted by BackSpace (the one before;
    // none in virtual space) or by Delete (the one after); with overtype on, each widened to the
    // characters typed over (characters go in one at a time: each but one that replaces a selection
    // replaces the character after it, up to the line's end).
    // `widened`: a range reaches past its selection (a character typed over or deleted).
    enum class Widen { None, TypedOver, Before, After };
    Ranges Reached(Widen widen, intptr_t characters = 1, bool* widened = nullptr) const {
        Ranges ranges = Selections();
        const Ranges selected = ranges;
        const bool overtype = box_.SendScintilla(S::SCI_GETOVERTYPE) != 0;
        for (size_t i = 0; i < ranges.size(); ++i) {
            auto& [from, to] = ranges[i];
            const bool virtualSpace = box_.SendScintilla(S::SCI_GETSELECTIONNCARETVIRTUALSPACE, i) > 0;
            if (widen == Widen::TypedOver && overtype && !virtualSpace) {
                const intptr_t lineEnd = box_.SendScintilla(S::SCI_GETLINEENDPOSITION, uintptr_t(box_.SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(to))));
                for (intptr_t n = from == to ? 0 : 1; n < characters && to < lineEnd; ++n)
                    to = box_.SendScintilla(S::SCI_POSITIONAFTER, uintptr_t(to));
            }
            if (from != to) continue;
            if (widen == Widen::Before && !virtualSpace) from = box_.SendScintilla(S::SCI_POSITIONBEFORE, uintptr_t(from));
            if (widen == Widen::After) to = box_.SendScintilla(S::SCI_POSITIONAFTER, uintptr_t(to));
        }
        if (widened) *widened = ranges != selected;
        return ranges;
    }
    // The rule for a change that reaches the selections so widened.
    Expect RuleFor(Widen widen, intptr_t characters = 1) const {
        bool widened = false;
        const Ranges ranges = Reached(widen, characters, &widened);
        return Rule(ranges, !widened);
    }
    // The whole lines from the first selection's to the last one's, line breaks included (a line cut).
    std::pair<intptr_t, intptr_t> LinesSpanned() const {
        intptr_t first = INTPTR_MAX, last = 0;
        for (const auto& [from, to] : Selections()) {
            first = std::min(first, box_.SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(from)));
            last = std::max(last, box_.SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(to)));
        }
        const bool lastLine = last + 1 >= box_.SendScintilla(S::SCI_GETLINECOUNT);
        return {box_.SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(first)),
                lastLine ? Length() : box_.SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(last + 1))};
    }
    // A box with a line shown in part takes a change that reaches no mark, or replaces the whole text
    // as it is selected.
    Expect Rule(const Ranges& ranges, bool replaces = true) const {
        if (!Locked()) return Expect::Taken;
        if (replaces && ranges.size() == 1 && ranges[0].first == 0 && ranges[0].second == Length()) return Expect::Taken;
        for (const auto& [from, to] : ranges)
            if (HoldsMark(from, to)) return Expect::Refused;
        return Expect::Taken;
    }
    // The plain editor's selection made the box's: its kind (typing into a rectangle leaves thin
    // carets, which move and indent as a stream's do not), whether a move extends it, and its ranges.
    void SyncSelection() {
        const intptr_t mode = box_.SendScintilla(S::SCI_GETSELECTIONMODE);
        if (mode == S::SC_SEL_RECTANGLE || mode == S::SC_SEL_THIN) {
            // The rectangle's corners, its kind (which lays its ranges out from the corners again),
            // then each of its ranges as the box has it (the two editors place a corner's column by
            // where it is drawn, which a mark moves).
            const auto at = [&](unsigned int message, unsigned long n) { return box_.SendScintilla(message, n); };
            plain_->SendScintilla(S::SCI_SETRECTANGULARSELECTIONANCHOR,
                                  static_cast<unsigned long>(Map(box_.SendScintilla(S::SCI_GETRECTANGULARSELECTIONANCHOR))));
            plain_->SendScintilla(S::SCI_SETRECTANGULARSELECTIONCARET,
                                  static_cast<unsigned long>(Map(box_.SendScintilla(S::SCI_GETRECTANGULARSELECTIONCARET))));
            SyncKind(mode);
            // A change in a rectangle can leave ranges that its corners no longer lay out (a line
            // break typed into it leaves one caret): those ranges are set as they are.
            const intptr_t n = box_.SendScintilla(S::SCI_GETSELECTIONS);
            if (plain_->SendScintilla(S::SCI_GETSELECTIONS) != n) {
                for (unsigned long i = 0; i < static_cast<unsigned long>(n); ++i)
                    plain_->SendScintilla(i == 0 ? S::SCI_SETSELECTION : S::SCI_ADDSELECTION,
                                          static_cast<unsigned long>(Map(at(S::SCI_GETSELECTIONNCARET, i))),
                                          long(Map(at(S::SCI_GETSELECTIONNANCHOR, i))));
            }
            for (unsigned long i = 0; i < static_cast<unsigned long>(n); ++i) {
                plain_->SendScintilla(S::SCI_SETSELECTIONNANCHOR, i, long(Map(at(S::SCI_GETSELECTIONNANCHOR, i))));
                plain_->SendScintilla(S::SCI_SETSELECTIONNCARET, i, long(Map(at(S::SCI_GETSELECTIONNCARET, i))));
                plain_->SendScintilla(S::SCI_SETSELECTIONNANCHORVIRTUALSPACE, i, long(at(S::SCI_GETSELECTIONNANCHORVIRTUALSPACE, i)));
                plain_->SendScintilla(S::SCI_SETSELECTIONNCARETVIRTUALSPACE, i, long(at(S::SCI_GETSELECTIONNCARETVIRTUALSPACE, i)));
            }
            plain_->SendScintilla(S::SCI_SETMAINSELECTION, static_cast<unsigned long>(box_.SendScintilla(S::SCI_GETMAINSELECTION)));
            return;
        }
        // Back to a stream selection first (a rectangle's stays one through a selection set).
        plain_->SendScintilla(S::SCI_SETEMPTYSELECTION, 0UL);
        SyncKind(mode);
        const intptr_t n = box_.SendScintilla(S::SCI_GETSELECTIONS);
        for (intptr_t i = 0; i < n; ++i) {
            const unsigned long caret = static_cast<unsigned long>(Map(box_.SendScintilla(S::SCI_GETSELECTIONNCARET, uintptr_t(i))));
            const long anchor = long(Map(box_.SendScintilla(S::SCI_GETSELECTIONNANCHOR, uintptr_t(i))));
            plain_->SendScintilla(i == 0 ? S::SCI_SETSELECTION : S::SCI_ADDSELECTION, caret, anchor);
        }
        plain_->SendScintilla(S::SCI_SETMAINSELECTION, static_cast<unsigned long>(box_.SendScintilla(S::SCI_GETMAINSELECTION)));
    }
    // Setting a kind switches whether a move extends the selection: set until both are the box's.
    void SyncKind(intptr_t mode) {
        const intptr_t extends = box_.SendScintilla(S::SCI_GETMOVEEXTENDSSELECTION);
        for (int i = 0; i < 3 && (plain_->SendScintilla(S::SCI_GETSELECTIONMODE) != mode ||
                                  plain_->SendScintilla(S::SCI_GETMOVEEXTENDSSELECTION) != extends);
             ++i)
            plain_->SendScintilla(S::SCI_SETSELECTIONMODE, static_cast<unsigned long>(mode));
    }

    // ---- the steps --------------------------------------------------------------------------------

    void Key(const CodeEditKey& k) {
        const Qt::Key key = QtKeyOf(k.key);
        const KeyEffect effect = CodeEditKeyEffect(k.command);
        std::ostringstream name;
        name << "key " << k.key << "+" << k.modifiers << " (SCI " << k.command << ")";
        // A key of the number pad comes with its modifier, and a character key with its text, as
        // the keyboard sends them.
        const Qt::KeyboardModifiers modifiers = QtModifiersOf(k.modifiers) | (k.keypad ? Qt::KeypadModifier : Qt::NoModifier);
        const QString text = k.key >= ' ' && k.key < 127 && !(k.modifiers & S::SCMOD_ALT) ? QString(QChar(k.key)) : QString();
        const auto send = [&](QWidget* w) {
            QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
            QCoreApplication::sendEvent(w, &press);
        };
        Expect expect = Expect::Unchanged;
        if (effect == KeyEffect::Undo || effect == KeyEffect::Redo) {
            const bool undo = effect == KeyEffect::Undo;
            Step(name.str(), Expect::Taken, [&] { send(box_.Editor()); },
                 [&] { plain_->SendScintilla(undo ? S::SCI_UNDO : S::SCI_REDO); });
            return;
        }
        if (effect == KeyEffect::Paste) {
            Paste(name.str(), [&] { send(box_.Editor()); }, false);
            return;
        }
        if (effect == KeyEffect::Changes) expect = Locked() ? Expect::Either : Expect::Taken;
        if (effect == KeyEffect::Replaces)
            expect = k.command == S::SCI_DELETEBACK ? RuleFor(Widen::Before)
                     : k.command == S::SCI_CLEAR    ? RuleFor(Widen::After)
                     : k.command == S::SCI_LINECUT  ? Rule({LinesSpanned()}, Ranges{LinesSpanned()} == Selections())
                                                    : Rule(Selections());
        // A copy (a cut, a line copied) puts on the clipboard the text of the plain editor's copy.
        const bool copies = k.command == S::SCI_COPY || k.command == S::SCI_CUT || k.command == S::SCI_LINECOPY ||
                            k.command == S::SCI_LINECUT;
        // Overtype switched on or off is switched in the plain editor too, and a zoom zooms it (a
        // rectangle's lines are laid out again from its corners by where they are drawn). A
        // rectangle's copy across a mark takes its rest, which the plain editor lays out otherwise:
        // compared without rests.
        const bool compared = copies && expect != Expect::Refused &&
                              !(Locked() && box_.SendScintilla(S::SCI_SELECTIONISRECTANGLE));
        const bool zooms = k.command == S::SCI_ZOOMIN || k.command == S::SCI_ZOOMOUT || k.command == S::SCI_SETZOOM;
        const bool mirrored = compared || zooms || k.command == S::SCI_EDITTOGGLEOVERTYPE;
        Text plainCopy;
        Step(name.str(), expect, [&] { send(box_.Editor()); },
             [&] {
                 if (zooms) {
                     plain_->SendScintilla(S::SCI_SETZOOM, static_cast<unsigned long>(box_.SendScintilla(S::SCI_GETZOOM)));
                     return;
                 }
                 send(plain_.get());
                 if (copies) plainCopy = TextFromQString(QApplication::clipboard()->text());
             },
             mirrored);
        if (compared && plainCopy != boxCopy_)
            ADD_FAILURE() << "the copy differs: the box's " << boxCopy_.size() << " units, the plain editor's "
                          << plainCopy.size();
    }

    void Type(const Text& text, bool inputMethod) {
        const std::string name = std::string(inputMethod ? "input method " : "type ") + ToUtf8(text);
        // A key's text that cannot be printed (a tab) types nothing; one of a character outside the
        // Basic Multilingual Plane (an emoji) types it, which the plain editor does only for an input
        // method's text.
        const QString q = ToQString(text);
        const bool types = inputMethod || QChar::isPrint(q.toUcs4().value(0));
        const Expect expect = !types ? Expect::Unchanged : RuleFor(Widen::TypedOver, intptr_t(q.toUcs4().size()));
        const auto send = [&](QWidget* w) {
            if (inputMethod || (w == plain_.get() && q[0].isSurrogate())) {
                QInputMethodEvent commit;
                commit.setCommitString(ToQString(text));
                QCoreApplication::sendEvent(w, &commit);
                return;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ToQString(text));
            QCoreApplication::sendEvent(w, &press);
        };
        Step(name, expect, [&] { send(box_.Editor()); }, [&] { send(plain_.get()); });
    }

    // A paste of the clipboard in place of the selection (by `act`), or of the whole text.
    void Paste(const std::string& name, const std::function<void()>& act, bool all) {
        const Text pasted = box_.WithBoxLineBreaks(TextFromQString(QApplication::clipboard()->text()));
        intptr_t from = box_.SendScintilla(S::SCI_GETSELECTIONSTART), to = box_.SendScintilla(S::SCI_GETSELECTIONEND);
        if (all) from = 0, to = Length();
        // A box with a line shown in part refuses a paste in place of a selection that holds a mark
        // (and is not the whole text) before it reads the clipboard, also an empty one.
        const Expect expect = Rule({{from, to}}) == Expect::Refused ? Expect::Refused
                              : pasted.empty()                      ? Expect::Unchanged
                                                                    : Expect::Taken;
        const intptr_t plainFrom = Map(from), plainTo = Map(to);
        Step(name, expect, act, [&] { ReplaceInPlain(plainFrom, plainTo, pasted); });
    }

    void MenuCommand(int32_t id) {
        const std::string name = "menu " + std::to_string(id);
        switch (id) {
            case M::kUndo:
                Step(name, Expect::Taken, [&] { box_.RunMenuCommand(id); }, [&] { plain_->SendScintilla(S::SCI_UNDO); });
                return;
            case M::kCut:
            case M::kDelete: {
                const Expect expect = RuleFor(id == M::kCut ? Widen::None : Widen::After);
                Step(name, expect, [&] { box_.RunMenuCommand(id); },
                     [&] { plain_->SendScintilla(id == M::kCut ? S::SCI_CUT : S::SCI_CLEAR); }, false);
                return;
            }
            case M::kPaste:
                Paste(name, [&] { box_.RunMenuCommand(id); }, false);
                return;
            case M::kPasteAll:
                Paste(name, [&] { box_.RunMenuCommand(id); }, true);
                return;
            default:  // copy, select all, copy all: no change
                Step(name, Expect::Unchanged, [&] { box_.RunMenuCommand(id); }, [] {});
                if (id == M::kCopyAll && TextFromQString(QApplication::clipboard()->text()) != model_)
                    ADD_FAILURE() << "the whole text copied differs";
                return;
        }
    }

    // The program's own calls.
    void SetText(const Text& text, int how) {
        static const char* const names[] = {"set text", "take text", "set text in slices", "clear all"};
        const std::string name = std::string(names[how]) + " of " + std::to_string(text.size()) + " units";
        Step(name, Expect::Taken,
             [&] {
                 if (how == 0) box_.CodeEditSetText(text);
                 if (how == 1) box_.CodeEditTakeText(Text(text));
                 if (how == 2) box_.CodeEditSetTextInSlices(text, nullptr);
                 if (how == 3) box_.CodeEditClearAll();
             },
             [&] {
                 const Text given = how == 3 ? Text() : text;
                 // A text taken over in slices keeps no undo step; one set or cleared is one.
                 const bool step = how == 0 || how == 3 || (how == 1 && text.size() <= CodeEditBox::kBuiltAsideUnits);
                 ReplaceInPlain(0, plain_->SendScintilla(S::SCI_GETLENGTH), given);
                 if (!step) plain_->SendScintilla(S::SCI_EMPTYUNDOBUFFER);
             });
    }

    // Text appended by the program, as it is: taken whatever the rests.
    void Append(const Text& text) {
        Step("append by the program of " + std::to_string(text.size()) + " units", Expect::Taken,
             [&] { box_.CodeEditAppendText(text); },
             [&] {
                 const intptr_t end = plain_->SendScintilla(S::SCI_GETLENGTH);
                 ReplaceInPlain(end, end, text);
             });
    }

    void ReplaceSelection(const Text& text) {
        const intptr_t from = box_.SendScintilla(S::SCI_GETSELECTIONSTART), to = box_.SendScintilla(S::SCI_GETSELECTIONEND);
        // A selection is replaced (every one of them), else the text goes in at the caret.
        const Expect expect = from < to ? Rule(Selections()) : Expect::Taken;
        const Utf8Text utf8 = ToUtf8(text);
        Step("replace selection by the program with " + utf8, expect, [&] { box_.ReplaceSelection(text); },
             [&] {
                 if (from < to)
                     plain_->SendScintilla(S::SCI_REPLACESEL, 0UL, utf8.c_str());
                 else
                     plain_->SendScintilla(S::SCI_INSERTTEXT, static_cast<unsigned long>(plain_->SendScintilla(
                                                                  S::SCI_GETSELECTIONNCARET, plain_->SendScintilla(S::SCI_GETMAINSELECTION))),
                                           utf8.c_str());
             });
    }

    // Text dropped from another program at a position.
    void Drop(const Text& text, intptr_t at) {
        const Text put = box_.WithBoxLineBreaks(text);
        // Text from another program goes in at the drop point as a paste does, also into a box with a
        // line shown in part.
        const Expect expect = put.empty() ? Expect::Unchanged : Expect::Taken;
        box_.SendScintilla(S::SCI_SCROLLRANGE, uintptr_t(at), at);
        const QPoint point(int(box_.SendScintilla(S::SCI_POINTXFROMPOSITION, 0, at)),
                           int(box_.SendScintilla(S::SCI_POINTYFROMPOSITION, 0, at)) + 2);
        // Where the drop lands: the position under the point.
        const intptr_t landed = box_.SendScintilla(S::SCI_POSITIONFROMPOINT, uintptr_t(point.x()), point.y());
        const intptr_t plainAt = Map(landed);
        Step("drop of " + std::to_string(text.size()) + " units at " + std::to_string(landed), expect,
             [&] {
                 QWidget* viewport = box_.Editor()->viewport();
                 QMimeData data;
                 data.setText(ToQString(text));
                 QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                 QCoreApplication::sendEvent(viewport, &enter);
                 if (!enter.isAccepted()) return;
                 QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                 QCoreApplication::sendEvent(viewport, &drop);
                 QApplication::processEvents();
             },
             [&] { ReplaceInPlain(plainAt, plainAt, put); });
    }

    void Select(intptr_t anchor, intptr_t caret) {
        box_.SendScintilla(S::SCI_SETSEL, uintptr_t(anchor), caret);
        log_.push_back("select " + std::to_string(anchor) + ".." + std::to_string(caret));
    }
    // A position that meets the rests: before or after a mark, a line's start or end, the text's ends.
    intptr_t SomePosition() {
        const intptr_t length = Length();
        if (length == 0) return 0;
        const intptr_t line = Pick(int(box_.SendScintilla(S::SCI_GETLINECOUNT)));
        const intptr_t start = box_.SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(line));
        const intptr_t end = box_.SendScintilla(S::SCI_GETLINEENDPOSITION, uintptr_t(line));
        switch (Pick(6)) {
            case 0: return 0;
            case 1: return length;
            case 2: return start;
            case 3: return end;
            case 4: return box_.SendScintilla(S::SCI_POSITIONBEFORE, uintptr_t(end));
            default:
                return box_.SendScintilla(S::SCI_POSITIONBEFORE,
                                          uintptr_t(std::min(length, start + intptr_t(Pick(int(end - start) + 2)))));
        }
    }

    // A rectangle over a line with a mark: the plain editor holds that line's rest, and lays the
    // rectangle's other lines out to a column that far right (the editor stops the program past
    // 800,000 columns of virtual space). Such a rectangle goes back to the main caret before each step.
    void CollapseRectangleOverMarks() {
        if (!box_.SendScintilla(S::SCI_SELECTIONISRECTANGLE) || !Locked()) return;
        const auto lineOf = [&](intptr_t at) { return box_.SendScintilla(S::SCI_LINEFROMPOSITION, uintptr_t(at)); };
        const intptr_t first = lineOf(box_.SendScintilla(S::SCI_GETSELECTIONSTART));
        const intptr_t last = lineOf(box_.SendScintilla(S::SCI_GETSELECTIONEND));
        const intptr_t end = last + 1 < box_.SendScintilla(S::SCI_GETLINECOUNT) ? box_.SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(last + 1)) : Length();
        if (!HoldsMark(box_.SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(first)), end)) return;
        box_.SendScintilla(S::SCI_SETEMPTYSELECTION, uintptr_t(box_.CodeEditCaret()));
        log_.push_back("(a rectangle over a line with a mark went back to the caret)");
    }

    // ---- checks ---------------------------------------------------------------------------------
    // The box as its rule says, after every step.
    void Check(const std::string& after) {
        const Text boxText = box_.CodeEditGetText();
        if (boxText != model_) {
            size_t i = 0;
            while (i < boxText.size() && i < model_.size() && boxText[i] == model_[i]) ++i;
            FAIL() << "after " << after << ": the box reads " << boxText.size() << " units, the model "
                   << model_.size() << "; first difference at " << i << ": the box's "
                   << ToUtf8(TextView(boxText).substr(i, 40)) << ", the model's " << ToUtf8(TextView(model_).substr(i, 40));
        }
        ASSERT_EQ(box_.CodeEditMarksWithoutRest(), 0) << "after " << after;
        // A line with a mark carries the note under it and the mark in the margin; no other line
        // does (looked at over a few hundred lines).
        const intptr_t lines = box_.SendScintilla(S::SCI_GETLINECOUNT);
        int marks = 0;
        const intptr_t step = std::max<intptr_t>(1, lines / 300);
        for (intptr_t line = 0; line < lines; line += step) {
            const intptr_t start = box_.SendScintilla(S::SCI_POSITIONFROMLINE, uintptr_t(line));
            const bool mark = HoldsMark(start, box_.SendScintilla(S::SCI_GETLINEENDPOSITION, uintptr_t(line)));
            const bool noted = box_.SendScintilla(S::SCI_ANNOTATIONGETLINES, uintptr_t(line)) > 0;
            const bool marked = (box_.SendScintilla(S::SCI_MARKERGET, uintptr_t(line)) & 1) != 0;
            ASSERT_EQ(noted, mark) << "after " << after << ": line " << line;
            ASSERT_EQ(marked, mark) << "after " << after << ": line " << line;
            marks += mark;
        }
        if (step == 1) {
            ASSERT_EQ(marks > 0, Locked()) << "after " << after;
        }
        ASSERT_EQ(box_.SendScintilla(S::SCI_GETREADONLY) != 0, Locked()) << "after " << after;
    }

  private:
    void ReplaceInPlain(intptr_t from, intptr_t to, const Text& text) {
        const Utf8Text utf8 = ToUtf8(text);
        plain_->SendScintilla(S::SCI_BEGINUNDOACTION);
        plain_->SendScintilla(S::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), long(to));
        plain_->SendScintilla(S::SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.data());
        plain_->SendScintilla(S::SCI_ENDUNDOACTION);
    }

    // Runs a step on the box and, when it is taken, on the plain editor, then checks them.
    // mirrored: a step that changes no text is made in the plain editor too (a copy, overtype).
    void Step(const std::string& name, Expect expect, const std::function<void()>& onBox,
              const std::function<void()>& onPlain, bool mirrored = false) {
        log_.push_back(name);
        if (getenv("ZT_MODEL_TRACE")) std::fprintf(stderr, "STEP %s\n", name.c_str());
        ShowNotice(kNoNotice);
        // The user acts on the selection as it is drawn: the box's layout first, as a paint would
        // bring it up to date (a rectangle's lines are laid out again from its corners then).
        box_.SendScintilla(S::SCI_TEXTHEIGHT);
        if (expect == Expect::Taken || expect == Expect::Either || mirrored) SyncSelection();
        onBox();
        // What the box posted for later (its calls queued for the event loop) runs before the next
        // step, as between a user's keys; the windows are not drawn meanwhile, which would take most
        // of the time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        while (box_.CodeEditHasWorkPending()) QApplication::processEvents();
        boxCopy_ = TextFromQString(QApplication::clipboard()->text());
        if (expect == Expect::Either)
            expect = ShownNoticeText() == CodeEditBox::kPartEditRefused ? Expect::Refused : Expect::Taken;
        if (expect == Expect::Taken || mirrored) onPlain();
        if (expect == Expect::Taken) model_ = PlainText(*plain_);
        if (expect == Expect::Refused && ShownNoticeText() != CodeEditBox::kPartEditRefused)
            ADD_FAILURE() << "after " << name << ": no notice of the refusal";
        if (expect != Expect::Refused && ShownNoticeText() == CodeEditBox::kPartEditRefused)
            ADD_FAILURE() << "after " << name << ": refused";
        Check(name);
    }

    std::mt19937 random_;
    TextMaker make_;
    Form form_;
    rg_VarnixHuoHuaBianJiKuang1 box_;
    std::unique_ptr<QsciScintillaBase> plain_;
    Text model_;  // the plain editor's text
    Text boxCopy_;
    std::vector<std::string> log_;
};

// One random step of any kind.
void RandomStep(Twin& t, const std::vector<Text>& large) {
    TextMaker& make = t.Make();
    switch (t.Pick(20)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5: {
            const auto map = CodeEditKeyMap();
            t.Key(map[size_t(t.Pick(int(map.size())))]);
            return;
        }
        case 6:
        case 7: {
            // A key types one character; an input method may give several.
            Text typed = make.Unit();
            const bool inputMethod = t.Pick(4) == 0;
            if (inputMethod && t.Pick(2) == 0) typed += make.Unit();
            t.Type(typed, inputMethod);
            return;
        }
        case 8:  // an input method's text with its own line breaks
            t.Type(make.Unit() + make.Break() + make.Unit(), true);
            return;
        case 9:
        case 10:
            t.Select(t.SomePosition(), t.SomePosition());
            return;
        case 11:
            t.Select(0, t.Length());
            return;
        case 12: {
            static const int32_t ids[] = {M::kUndo, M::kCut, M::kCopy, M::kPaste, M::kDelete,
                                          M::kSelectAll, M::kCopyAll, M::kPasteAll};
            t.MenuCommand(ids[t.Pick(8)]);
            return;
        }
        case 13: {
            // The clipboard gets a text of its own: short lines with every line break, or a line just
            // over the bound, or one of the large texts.
            const int kind = t.Pick(6);
            const Text text = kind < 3 ? make.Lines(1 + t.Pick(4), 0) : kind < 5 ? make.Lines(1 + t.Pick(3), 1) : large.empty() ? make.JustOver() : large[size_t(t.Pick(int(large.size())))];
            QApplication::clipboard()->setText(ToQString(text));
            return;
        }
        case 14:
            t.Key({S::SCK_BACK, S::SCMOD_ALT, S::SCI_UNDO});
            return;
        case 15:
            t.Key({'Y', S::SCMOD_CTRL, S::SCI_REDO});
            return;
        case 16: {
            const int how = t.Pick(8);
            if (how < 4) {
                const Text text = how == 3 || large.empty() ? make.Lines(1 + t.Pick(5), t.Pick(2)) : large[size_t(t.Pick(int(large.size())))];
                t.SetText(text, how == 3 ? 3 : t.Pick(3));
            } else if (how == 7) {
                t.Append(t.Pick(2) == 0 ? make.Lines(1 + t.Pick(3), t.Pick(2)) : make.Unit());
            } else {
                t.ReplaceSelection(make.Short() + (how == 4 ? make.Break() : Text()));
            }
            return;
        }
        case 17:
            t.Drop(t.Pick(3) == 0 ? make.JustOver() : make.Lines(1 + t.Pick(2), 0), t.SomePosition());
            return;
        default:
            t.Key({'V', S::SCMOD_CTRL, S::SCI_PASTE});
            return;
    }
}

// A line of `piece` repeated to more than `bytes` bytes of UTF-8.
Text Repeated(const Text& piece, size_t bytes) {
    Text line;
    for (size_t n = bytes / Utf8Length(piece) + 1; n > 0; --n) line += piece;
    return line;
}

// Texts of each size class the box takes in differently, to paste and to start from: short lines
// with every line break (0), a line just over kShownLineBytes among short ones (1), and past
// kPastedAtOnceBytes, which go in slice by slice with an undo step of the box's own: short lines
// with every line break (2), lines holding long ones (3), one line (4).
std::vector<Text> SizedTexts(TextMaker& make) {
    const size_t most = CodeEditBox::kPastedAtOnceBytes + 4096;
    std::vector<Text> texts(5);
    texts[0] = make.Lines(1 + make.Pick(4), 0);
    texts[1] = make.Lines(1 + make.Pick(3), 1);
    for (const int kind : {2, 3}) {
        // Blocks of lines repeated: the generator makes a few hundred kilobytes, not megabytes.
        const Text block = make.Lines(kind == 2 ? 400 : 3, kind == 2 ? 0 : 1) + make.Break();
        const size_t bytes = Utf8Length(block);
        for (size_t n = 0; n * bytes < most; ++n) texts[size_t(kind)] += block;
        texts[size_t(kind)] += make.Short();
    }
    texts[4] = Repeated(make.Short() + u"一行 😀 ", most);
    return texts;
}

// One step of a sequence of pastes: a clipboard text of any size class, pastes in place of the
// selection, of the whole text or over an earlier paste, deletions between them, runs of undo and of
// redo, typing, and the program's own texts.
void PasteStep(Twin& t, const std::vector<Text>& sized) {
    TextMaker& make = t.Make();
    using M = rg_HuoHuaBianJiKuangYouJianCaiChanLei;
    switch (t.Pick(20)) {
        case 0:
        case 1:
        case 2: {
            const int kind = t.Pick(int(sized.size()));
            // The short classes afresh, the large ones as made for the sequence (so a paste goes
            // over the same paste).
            QApplication::clipboard()->setText(ToQString(kind == 0 ? make.Lines(1 + t.Pick(4), 0)
                                                         : kind == 1 ? make.Lines(1 + t.Pick(3), 1)
                                                                     : sized[size_t(kind)]));
            return;
        }
        case 3:
        case 4:
            t.Key({'V', S::SCMOD_CTRL, S::SCI_PASTE});
            return;
        case 5:
            t.MenuCommand(M::kPaste);
            return;
        case 6:
            t.MenuCommand(M::kPasteAll);
            return;
        case 7:
        case 8:
            t.Select(0, t.Length());
            return;
        case 9:
        case 10:
            t.Select(t.SomePosition(), t.SomePosition());
            return;
        case 11: {
            static const CodeEditKey deletions[] = {{S::SCK_DELETE, S::SCMOD_NORM, S::SCI_CLEAR},
                                                    {S::SCK_BACK, S::SCMOD_NORM, S::SCI_DELETEBACK},
                                                    {'X', S::SCMOD_CTRL, S::SCI_CUT},
                                                    {S::SCK_RETURN, S::SCMOD_NORM, S::SCI_NEWLINE}};
            t.Key(deletions[t.Pick(4)]);
            return;
        }
        case 12:
            t.MenuCommand(t.Pick(2) == 0 ? M::kDelete : M::kCut);
            return;
        case 13:
            t.Type(make.Unit(), t.Pick(3) == 0);
            return;
        case 14:
        case 15:
        case 16:
            for (int n = 1 + t.Pick(4); n > 0; --n)
                if (t.Pick(4) == 0)
                    t.MenuCommand(M::kUndo);
                else
                    t.Key({'Z', S::SCMOD_CTRL, S::SCI_UNDO});
            return;
        case 17:
        case 18:
            for (int n = 1 + t.Pick(4); n > 0; --n) t.Key({'Y', S::SCMOD_CTRL, S::SCI_REDO});
            return;
        default:
            if (t.Pick(2) == 0)
                t.SetText(sized[size_t(t.Pick(int(sized.size())))], t.Pick(4));
            else
                t.Append(sized[size_t(t.Pick(2))]);
            return;
    }
}

struct Kind {
    const char* name;
    int rounds, steps;
    std::function<std::vector<Text>(TextMaker&)> large;  // texts of some size the steps may use
    std::function<Text(TextMaker&)> start;  // the text first set; none: one of the large ones
    std::function<void(Twin&, const std::vector<Text>&)> step = RandomStep;
};

// ZT_MODEL_SEED and ZT_MODEL_ROUNDS run other seeds, and more of them, than the tests' own;
// ZT_MODEL_TRACE names each step as it starts (the editor library stops the program on some
// faults, before a failure could list the steps).
void RunSequences(const Kind& run, uint32_t firstSeed) {
    SharedClipboard clipboard;
    if (const char* seed = getenv("ZT_MODEL_SEED")) firstSeed = uint32_t(std::strtoul(seed, nullptr, 10));
    const char* more = getenv("ZT_MODEL_ROUNDS");
    const int rounds = more ? std::atoi(more) : RoundsUnderSanitizers(run.rounds);
    for (int round = 0; round < rounds; ++round) {
        const uint32_t seed = firstSeed + uint32_t(round);
        // A sweep names each seed as it starts: a crash then still says which one it was.
        if (more) std::fprintf(stderr, "seed %u\n", seed);
        Twin t(seed);
        const std::vector<Text> large = run.large(t.Make());
        t.SetText(run.start ? run.start(t.Make()) : large[size_t(round) % large.size()], round % 3);
        for (int step = 0; step < run.steps; ++step) {
            try {
                t.CollapseRectangleOverMarks();
                run.step(t, large);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "exception: " << e.what();
            }
            if (::testing::Test::HasFailure()) {
                std::ostringstream steps;
                for (const std::string& s : t.Log()) steps << "\n  " << s;
                FAIL() << run.name << ": seed " << seed << ", step " << step << "; the steps:" << steps.str();
            }
        }
    }
}


// The kinds of sequence, each with its texts, its default number of rounds and of steps.
Kind ShortTexts() {
    return {"short texts", 16, 150, [](TextMaker&) { return std::vector<Text>(); },
            [](TextMaker& make) { return make.Lines(1 + make.Pick(6), 1 + make.Pick(2)); }};
}

Kind FourMegabytes() {
    return {"4 MB", 3, 50,
            [](TextMaker& make) {
                // A line of 4 MB among short ones, and a text of many lines of 4 MB.
                const Text line = Repeated(u"四兆字节的一行 line 😀 ", size_t(4) << 20);
                Text lines;
                for (size_t bytes = 0; bytes < (size_t(4) << 20);) {
                    const Text more = make.Lines(40, 1) + u"\r\n";
                    bytes += Utf8Length(more);
                    lines += more;
                }
                return std::vector<Text>{make.Short() + u"\r\n" + line + u"\n" + make.Short(), lines};
            },
            nullptr};
}

// A text of 26 MB, taken in aside, its six lines each a one-line web page of over 4 MB. (Lines of
// tens of megabytes take the box no longer than these: it holds a line's start only. The plain
// editor lays out the whole of a line it types into, ten seconds for 26 MB.)
Kind TensOfMegabytes() {
    return {"26 MB", 2, 20,
            [](TextMaker& make) {
                const Text line = Repeated(u"<div class=\"x\">一行没有换行的网页 😀</div>", size_t(44) << 17);
                Text text = line;
                for (int i = 1; i < 6; ++i) text += make.Break() + line;
                return std::vector<Text>{text};
            },
            nullptr};
}

// Pastes of every size class over each other and over texts of every class, deletions between them,
// and runs of undo and redo after each.
Kind Pastes() {
    return {"pastes", 4, 40, SizedTexts, nullptr, PasteStep};
}

TEST(CodeEditModel, ShortTextsWithLinesJustOverTheBound) {
    RunSequences(ShortTexts(), 1000);
}

TEST(CodeEditModel, TextsOfFourMegabytes) {
    RunSequences(FourMegabytes(), 2000);
}

TEST(CodeEditModel, ATextOfTensOfMegabytes) {
    RunSequences(TensOfMegabytes(), 3000);
}

// Every text the box reads is one the model had, whatever the pastes' sizes and the runs of undo and
// redo between them.
TEST(CodeEditModel, PastesOfEverySizeWithUndoAndRedoRuns) {
    RunSequences(Pastes(), 4000);
}

// Seeds of the wider sweeps that once failed, each run again with its kind of sequence:
// 10049 (short texts, step 145): the zoom keys zoom the box now, and a rectangle's lines laid out
// again after a change went by the zoomed layout; the plain editor has to zoom with the box.
// 10210 (short texts): a rectangle over a line with a mark, after text typed there, took the
// plain editor past its limit of virtual space (see CollapseRectangleOverMarks).
// 10276 (short texts, step 132): an input method's two characters over a selection with overtype on;
// the second typed over the mark after the selection, and the box, which looked at the selection
// only, let it delete the hidden rest.
// 10402 (short texts, step 102): a line cut down to one character before its mark, two characters
// typed over it from the start: the characters typed over reached the whole document, which the box
// took for a change of the whole text, and the second one deleted the rest.
TEST(CodeEditModel, SeedsThatFailedOnce) {
    const struct {
        Kind (*kind)();
        uint32_t seed;
    } kept[] = {{ShortTexts, 10049}, {ShortTexts, 10210}, {ShortTexts, 10276}, {ShortTexts, 10402}};
    for (const auto& k : kept) {
        Kind run = k.kind();
        run.rounds = 1;
        RunSequences(run, k.seed);
    }
}

// A deletion can leave the caret between the CR and the LF of a line break; a paste there that
// makes an overlong line puts its lines in again whole, and keeps the CR once.
TEST(CodeEditModel, APasteBetweenTheCrAndTheLfOfALineBreak) {
    SharedClipboard clipboard;
    Twin t(1);
    t.SetText(u"ab\rX\ncd", 0);
    t.Select(4, 4);
    t.Key({S::SCK_BACK, S::SCMOD_NORM, S::SCI_DELETEBACK});
    ASSERT_EQ(t.Box().SendScintilla(S::SCI_GETCURRENTPOS), 3);
    QApplication::clipboard()->setText(ToQString(u"x\r\n" + t.Make().JustOver()));
    t.Key({'V', S::SCMOD_CTRL, S::SCI_PASTE});
    EXPECT_TRUE(t.Locked());
}

// A zoom lays the text out anew only when it is next drawn, and the editor lays a rectangle's lines
// out again from its corners then: a cut or a delete that came before that drawing took the
// rectangle's first line and lost the others (the corners had moved with the first deletion).
TEST(CodeEditModel, AChangeOfARectangleRightAfterAZoomTakesEveryLineOfIt) {
    SharedClipboard clipboard;
    const unsigned int zooms[] = {S::SCI_ZOOMIN, S::SCI_ZOOMOUT};
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char16_t* expected;
        void act(QWidget& editor) const {
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QCoreApplication::sendEvent(&editor, &press);
        }
    } changes[] = {
        {"cut", Qt::Key_X, Qt::ControlModifier, u"\r\n\r\n"},
        {"delete", Qt::Key_Delete, Qt::NoModifier, u"\r\n\r\n"},
        {"backspace", Qt::Key_Backspace, Qt::NoModifier, u"\r\n\r\n"},
    };
    for (const unsigned int zoom : zooms)
        for (const auto& change : changes) {
            SCOPED_TRACE(std::string(change.what) + " after zoom " + std::to_string(zoom));
            Twin t(1);
            t.SetText(u"abc\r\nde\r\nxyz", 0);
            // From the end of the last line to the start of the first: that line's part goes first.
            // The zoom and the change come straight to the box, with nothing drawn between them.
            t.Box().SendScintilla(S::SCI_SETRECTANGULARSELECTIONANCHOR, 12);
            t.Box().SendScintilla(S::SCI_SETRECTANGULARSELECTIONCARET, 0);
            t.Box().SendScintilla(zoom);
            change.act(*t.Box().Editor());
            EXPECT_EQ(ToUtf8(t.Box().CodeEditGetText()), ToUtf8(change.expected));
        }
}

// Typing into a rectangle leaves a thin one, whose corners the editor no longer moves as the text
// changes: its "current position" can then lie past the text's end. The program's insertion at the
// caret goes to the main caret instead (it used to stop the program).
TEST(CodeEditModel, TheProgramsInsertionAfterTypingIntoARectangleGoesToTheCaret) {
    SharedClipboard clipboard;
    Twin t(1);
    t.SetText(u"abcdef", 0);
    t.Select(6, 6);
    t.Key({S::SCK_UP, S::SCMOD_ALT | S::SCMOD_SHIFT, S::SCI_LINEUPRECTEXTEND});
    t.Type(u"中", true);
    t.Type(u"文", true);
    t.Key({S::SCK_BACK, S::SCMOD_CTRL | S::SCMOD_SHIFT, S::SCI_DELLINELEFT});
    ASSERT_GT(t.Box().SendScintilla(S::SCI_GETCURRENTPOS), t.Length());
    t.ReplaceSelection(u"中");
    EXPECT_EQ(ToUtf8(t.Box().CodeEditGetText()), "中");
}

}  // namespace
