/*
 * Parses a menu-definition text into items, builds a tree of Qt menus from them and shows its
 * first popup at a screen point. The tree is built once, by MenuGetNativeMenu, and held through a
 * shared pointer; the lookups by id and the popup go through that method first, so native_ is set
 * before they read it. A chosen entry travels back as the id stored in its action and is raised on
 * the owner control.
 */
#include "base/ui/Menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <map>

#include "base/ui/Control.h"
#include "base/ui/ModalServices.h"
#include "base/ui/QtText.h"

namespace {

// A whole decimal number, optionally signed; nothing else on the line.
bool ReadNumber(const Text& line, int32_t& value) {
    const bool negative = !line.empty() && line[0] == u'-';
    size_t i = !line.empty() && (line[0] == u'-' || line[0] == u'+') ? 1 : 0;
    // A lone sign fails here, and nine digits at most (999999999) keep the sum within int32_t.
    if (i >= line.size() || line.size() - i > 9) return false;
    int32_t v = 0;
    for (; i < line.size(); ++i) {
        if (line[i] < u'0' || line[i] > u'9') return false;
        v = v * 10 + (line[i] - u'0');
    }
    value = negative ? -v : v;
    return true;
}

}  // namespace

bool ParseMenuDefinition(const Text& text, std::vector<MenuItemDefinition>& items) {
    items.clear();
    TextList lines = TextSplit(text, u"\n");
    for (Text& line : lines)
        if (!line.empty() && line.back() == u'\r') line.pop_back();
    // Both formats end an item with a number, so an empty last line cannot be a field.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();  // a closing line break
    if (lines.empty()) return false;
    size_t per = 0;
    if (lines[0] == u"1")
        per = 11;
    else if (lines[0] == u"2")
        per = 12;
    else
        return false;
    // Two items in format 2 make 25 lines: 24 % 12 is 0. A format line alone passes too, giving no
    // items.
    if ((lines.size() - 1) % per != 0) return false;
    std::vector<MenuItemDefinition> out;
    for (size_t at = 1; at < lines.size(); at += per) {
        const Text* l = &lines[at];
        MenuItemDefinition item;
        int32_t ctrl = 0, shift = 0, separator = 0, checked = 0, disabled = 0;
        if (!ReadNumber(l[0], item.level) || !ReadNumber(l[3], item.id) || !ReadNumber(l[6], ctrl) ||
            !ReadNumber(l[7], shift) || !ReadNumber(l[8], separator) || !ReadNumber(l[9], checked) ||
            !ReadNumber(l[10], disabled) || (per == 12 && !ReadNumber(l[11], item.image)))
            return false;
        if (item.level < 0) return false;
        item.caption = l[1];
        item.name = l[2];
        item.note = l[4];
        item.shortcut = l[5];
        item.ctrl = ctrl != 0;
        item.shift = shift != 0;
        item.separator = separator != 0;
        item.checked = checked != 0;
        item.disabled = disabled != 0;
        out.push_back(std::move(item));
    }
    items = std::move(out);
    return true;
}

Text MenuItemShownCaption(const MenuItemDefinition& item) {
    if (item.shortcut.empty()) return item.caption;
    // Caption "Save" with key "S" and the Ctrl flag gives "Save", a tab and "Ctrl+S". This is
    // display text only; no key is bound here.
    return item.caption + u"\t" + (item.ctrl ? u"Ctrl+" : u"") + (item.shift ? u"Shift+" : u"") +
           item.shortcut;
}

// The raw pointers belong to the tree under root and are valid only as long as it lives.
struct Menu::Native {
    std::unique_ptr<QMenu> root;
    std::map<int32_t, QAction*> byId;  // the first item of each id
    QMenu* firstPopup = nullptr;
};

QMenu* Menu::MenuGetNativeMenu() {
    // A built menu is returned as it is, even if the definition text has changed since;
    // MenuRelease forces a rebuild.
    if (native_) return native_->root.get();
    std::vector<MenuItemDefinition> items;
    if (!QApplication::instance() || !ParseMenuDefinition(GetMenuDefinition(), items)) return nullptr;
    auto native = std::make_shared<Native>();
    native->root = std::make_unique<QMenu>();
    // holders[n]: the popup that receives the items of level n + 1.
    std::vector<QMenu*> holders{native->root.get()};
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItemDefinition& item = items[i];
        // An item deeper than any open popup goes into the deepest one.
        const size_t level = std::min<size_t>(size_t(item.level), holders.size() - 1);
        // Closes popups deeper than this item. Levels 0, 1, 3 put the third item in the second
        // one's popup; a following level 0 cuts the list back to the root.
        holders.resize(level + 1);
        QMenu* into = holders[level];
        QAction* action = nullptr;
        // Only a deeper next item makes this one a popup. A separator opens none, so deeper items
        // after it land beside it.
        const bool holdsPopup = i + 1 < items.size() && items[i + 1].level > item.level;
        if (item.separator) {
            action = into->addSeparator();
        } else if (holdsPopup) {
            QMenu* popup = into->addMenu(ToQString(item.caption));
            // Level-0 entries without children are passed over, so this may belong to a later
            // entry.
            if (!native->firstPopup && level == 0) native->firstPopup = popup;
            holders.push_back(popup);
            action = popup->menuAction();
        } else {
            action = into->addAction(ToQString(MenuItemShownCaption(item)));
        }
        action->setData(item.id);
        if (item.checked) {
            // Choosing a checkable entry flips its mark, and the flipped state stays with the
            // native menu.
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (item.disabled) action->setEnabled(false);
        // Id 0 means "nothing chosen" in MenuPopup, so it is not indexed.
        if (!item.separator && item.id != 0) native->byId.emplace(item.id, action);
    }
    native_ = std::move(native);
    return native_->root.get();
}

QMenu* Menu::MenuFirstPopup() {
    return MenuGetNativeMenu() ? native_->firstPopup : nullptr;
}

// Copies sharing the native menu see the change too.
void Menu::MenuSetItemEnabled(int32_t id, bool enabled) {
    if (!MenuGetNativeMenu()) return;
    auto it = native_->byId.find(id);
    if (it != native_->byId.end()) it->second->setEnabled(enabled);
}

bool Menu::MenuIsItemEnabled(int32_t id) {
    if (!MenuGetNativeMenu()) return false;
    auto it = native_->byId.find(id);
    return it != native_->byId.end() && it->second->isEnabled();
}

int32_t Menu::MenuPopup(Control& owner, int32_t screenX, int32_t screenY) {
    // An installed answer comes first, so neither a native menu nor an application is needed for
    // it.
    if (const auto& answer = CurrentModalServices().popupMenu) {
        const int32_t chosen = answer(GetMenuDefinition());
        if (chosen != 0 && owner.HasWindow()) owner.RaiseMenuCommand(chosen);
        return chosen;
    }
    QMenu* popup = MenuFirstPopup();
    if (!popup || !owner.HasWindow()) return 0;
    // The popup may outlive this object (a handler run while it is open may destroy the owner).
    const std::shared_ptr<Native> keep = native_;
    QPointer<QWidget> ownerWindow = owner.Window();
    int32_t chosen = 0;
    // Entries of nested submenus also arrive through this popup's signal.
    QMetaObject::Connection c =
        QObject::connect(popup, &QMenu::triggered, [&chosen](QAction* a) { chosen = a->data().toInt(); });
    popup->exec(QPoint(screenX, screenY));
    // The popup lives on after this call, while the handler refers to the local chosen.
    QObject::disconnect(c);
    // A window that went away took its owner with it: nothing left to tell.
    if (chosen == 0 || !ownerWindow) return chosen;
    owner.RaiseMenuCommand(chosen);
    return chosen;
}

bool Menu::Equals(const ObjectBase& other) const {
    if (this == &other) return true;
    if (!other.GetClassInfo().SameAs(GetClassInfo()) || other.flags != flags || other.tag != tag)
        return false;
    const auto* m = dynamic_cast<const Menu*>(&other);
    // Two separate menus that have not been built are unequal, even with the same text.
    return m && m->native_ && m->native_ == native_;
}
