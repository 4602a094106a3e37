// Menu: a popup menu built from a menu-definition text.
//
// The text is lines joined by LF: the format number "1" or "2", then per item eleven lines (twelve in
// format 2): level (0 = the holder of a popup, 1 = its entries, deeper levels nest), caption (& marks
// the access key), name, command id (0 to 65535), note, shortcut key name, Ctrl flag, Shift flag,
// separator flag, checked flag, disabled flag, and in format 2 the image index (-1 none). The shortcut
// is shown after the caption, separated by a tab.
//
// The native menu is built on first use and shared by copies of the menu object; it goes with its
// last holder. Its item states persist from then on.
#pragma once

#include <QPointer>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/core/ObjectBase.h"
#include "base/core/Text.h"

class QMenu;
class Control;

struct MenuItemDefinition {
    int32_t level = 0;
    Text caption;
    Text name;
    int32_t id = 0;
    Text note;
    Text shortcut;
    bool ctrl = false;
    bool shift = false;
    bool separator = false;
    bool checked = false;
    bool disabled = false;
    int32_t image = -1;
    bool operator==(const MenuItemDefinition&) const = default;
};

// The items of a definition text; false (and no items) for a text whose format line is not 1 or 2,
// whose item lines do not fill whole items, or whose numbers do not read as numbers.
bool ParseMenuDefinition(const Text& text, std::vector<MenuItemDefinition>& items);
// The caption as shown: caption, then a tab and "Ctrl+", "Shift+" and the key name when there is a
// shortcut.
Text MenuItemShownCaption(const MenuItemDefinition& item);

class Menu : public Object<Menu> {
  public:
    Menu() = default;
    explicit Menu(Text definition) : definition_(std::move(definition)) {}

    // The definition text; classes of the program's menus return their own.
    virtual Text GetMenuDefinition() const { return definition_; }

    // The native menu: its actions are the level-0 items, each holding its popup. Null when the
    // definition does not parse or no application runs.
    QMenu* MenuGetNativeMenu();
    // The popup of the first level-0 item (what a right click shows).
    QMenu* MenuFirstPopup();
    // By command id (builds the native menu first); an unknown id changes nothing and reads false.
    void MenuSetItemEnabled(int32_t id, bool enabled);
    bool MenuIsItemEnabled(int32_t id);
    // Shows the first popup at the screen point and waits. The chosen item's id is raised as the
    // owner's MenuCommand and returned; 0 when nothing was chosen.
    int32_t MenuPopup(Control& owner, int32_t screenX, int32_t screenY);
    // Lets go of the native menu (it is built again on next use).
    void MenuRelease() { native_.reset(); }

    bool Equals(const ObjectBase& other) const override;

    ZT_OBJECT(, Menu)

  private:
    struct Native;
    Text definition_;
    std::shared_ptr<Native> native_;
};
