// What every settings page shares, and the table of the fifteen pages.
//
// A page is a layout container (its widget made on demand) with its controls as members, by value.
// When its widget is created, InitChildren binds the events first (BindEvents) and creates the
// controls at their design places (CreateChild: x the DPI factor, ids 101, 102, … in creation
// order); then the Created event runs the page's created handling: it forms the option groups and
// asks for the saved settings of its type (ReloadSavedSettings), so a saved option index selects the
// right member. Only a page whose widget exists takes part in the entry transfer.
//
// A page with settings derives from SettingsPage, names its type and settings class, and lists its
// fields once in a binding table (panels/PageTransfer.h):
//
//     class rg_KongHangMianBanLei : public SettingsPage<rg_KongHangMianBanLei, rg_KongHangGongNeng> {
//       public:
//         static constexpr int32_t kType = kBlankLineType;
//         rg_VarnixXuanZhongKuang1 perLine;  // … the controls
//         BindingTable<rg_KongHangGongNeng> Bindings();
//         void InitChildren() override;      // PrepareChildren(), then CreateChild for each control
//         void OnCreated() override;         // form the groups, then ReloadSavedSettings()
//         ZT_OBJECT(, rg_KongHangMianBanLei, perLine, …)
//     };
//
// and, when its controls depend on each other, overrides RefreshAfterLoad (the transfer's refresh).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/ui/Dpi.h"
#include "base/ui/LayoutContainer.h"
#include "engine/FunctionEntry.h"
#include "panels/PageTransfer.h"

class PageFrame : public Object<PageFrame, LayoutContainer> {
  public:
    static constexpr int32_t kDesignWidth = 953;
    static constexpr int32_t kDesignHeight = 168;
    // The control id of a page's own widget (it is made on demand, not by its parent's build).
    static constexpr int32_t kPageControlId = 0xFFFF;

    PageFrame();
    PageFrame(const PageFrame& other) : Object<PageFrame, LayoutContainer>(other) { BindCreated(); }
    PageFrame& operator=(const PageFrame& other) = default;
    ~PageFrame() override { events_.Detach(); }

    // The function type the page edits (0-14); -1 for the frame itself.
    virtual int32_t FunctionType() const { return -1; }
    int32_t DesignWidth() const override { return ScaleDesignValue(DesignWidthUnits()); }
    int32_t DesignHeight() const override { return ScaleDesignValue(kDesignHeight); }

    // Entry to page: the settings of the entry's object of this page's type into the controls, then
    // the page's refresh. Page to entry: the controls into that settings object. Nothing without a
    // widget.
    virtual void LoadEntry(const rg_PaiBanGongNeng& entry) {}
    virtual void ReadEntry(rg_PaiBanGongNeng& entry) const {}

    // Who loads the saved settings of a type into its page (the main window; a test's host). A page
    // calls it once, from its created handling.
    void SetReloadHandler(std::function<void(PageFrame&)> handler) { reload_ = std::move(handler); }

    ZT_OBJECT(, PageFrame)

  protected:
    virtual int32_t DesignWidthUnits() const { return kDesignWidth; }
    // The created handling: pages with option groups form them here, then call ReloadSavedSettings.
    // The default is the shared handling of pages without groups.
    virtual void OnCreated() { ReloadSavedSettings(); }
    void ReloadSavedSettings() {
        if (reload_) reload_(*this);
    }
    // Whether the created event reaches OnCreated (the type-13 page binds nothing).
    virtual bool HandlesCreated() const { return true; }

    EventTargetRef events_;

  private:
    void BindCreated();
    std::function<void(PageFrame&)> reload_;
};

// A page with settings: the transfer through the page's binding table.
template <class Derived, class Settings>
class SettingsPage : public Object<Derived, PageFrame> {
  public:
    int32_t FunctionType() const override { return Derived::kType; }

    void LoadEntry(const rg_PaiBanGongNeng& entry) override {
        if (!this->HasWindow()) return;
        SelfMutable().Bindings().Load(SettingsIn(entry));
        SelfMutable().RefreshAfterLoad();
    }
    void ReadEntry(rg_PaiBanGongNeng& entry) const override {
        if (!this->HasWindow()) return;
        SelfMutable().Bindings().Read(SettingsIn(entry));
    }
    // The refresh after a load; pages whose controls depend on each other override it.
    virtual void RefreshAfterLoad() {}

    static Settings& SettingsIn(rg_PaiBanGongNeng& entry) {
        return static_cast<Settings&>(*entry.SettingsOfType(Derived::kType));
    }
    static const Settings& SettingsIn(const rg_PaiBanGongNeng& entry) {
        return static_cast<const Settings&>(*entry.SettingsOfType(Derived::kType));
    }

  private:
    // The table points at the page's controls, which a read leaves unchanged.
    Derived& SelfMutable() const { return const_cast<Derived&>(static_cast<const Derived&>(*this)); }
};

// The fifteen pages by function type. A page object is made the first time its type is asked for,
// and its widget the first time it is shown, so start-up makes none.
class PageTable {
  public:
    PageTable();
    ~PageTable();
    PageTable(const PageTable&) = delete;
    PageTable& operator=(const PageTable&) = delete;

    static bool IsPageType(int32_t type) { return type >= 0 && type < kFunctionTypeCount; }

    // The page of the type, made now when needed; nullptr outside 0-14 and for a type whose page
    // this build does not have.
    PageFrame* Page(int32_t type);
    // The page when its object was already made, else nullptr.
    PageFrame* ExistingPage(int32_t type) const;
    // True when the type's page has a widget.
    bool PageExists(int32_t type) const;
    // Makes the page's widget when it has none: a child of parent at (0, 0), 500 x 500, id 0xFFFF.
    // Its created handling runs inside. False when the type has no page.
    bool EnsureCreated(int32_t type, QWidget* parent);

    // Called by every page of the table from its created handling, with the page's type.
    void SetReloadHandler(std::function<void(int32_t type)> handler);

  private:
    std::array<std::unique_ptr<PageFrame>, kFunctionTypeCount> pages_;
    std::function<void(int32_t type)> reload_;
};

// Makes the page object of a type (nullptr when there is none); the table's one place to add a page.
std::unique_ptr<PageFrame> MakeSettingsPage(int32_t type);
