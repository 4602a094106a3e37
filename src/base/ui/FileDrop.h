// rg_VarnixWenJianTuoFangLei: lets a widget take files and folders dragged onto it from the desktop.
//
// EnableDrop registers a widget once for the life of that widget (the first registration wins, also
// for another drop target): the widget accepts drops and a function put in front of its events
// (WindowSubclass.h) turns each drop into one DropEvent per dropped path, in drop order. The drop
// carries a list of addresses; local files and folders count, other addresses are left out.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "base/core/Events.h"
#include "base/core/ObjectBase.h"
#include "base/ui/Control.h"

class rg_VarnixWenJianTuoFangLei : public Object<rg_VarnixWenJianTuoFangLei> {
  public:
    static constexpr bool kValueEquality = true;

    rg_VarnixWenJianTuoFangLei() = default;
    rg_VarnixWenJianTuoFangLei(const rg_VarnixWenJianTuoFangLei& other) = default;
    rg_VarnixWenJianTuoFangLei& operator=(const rg_VarnixWenJianTuoFangLei& other) = default;
    // Its widgets stay registered; their drops then reach no one.
    ~rg_VarnixWenJianTuoFangLei() override;

    // The widget this target registered last; nothing reads it.
    QPointer<QWidget> WindowHandle;
    // Per dropped path: the target, the number of paths, this path's index from 0, the path, and the
    // extension (from the last "." of the whole path, the dot included; empty without one). Raised on
    // the UI thread while the drop is handled; the result is not used.
    EventBinding<rg_VarnixWenJianTuoFangLei&, int32_t, int32_t, const Text&, const Text&> DropEvent;

    void EnableDrop(QWidget* window);

    ZT_OBJECT(rg_Varnix_MingLingJi, rg_VarnixWenJianTuoFangLei, WindowHandle)
};

// The extension a drop event carries for a path.
Text DroppedPathExtension(const Text& path);
// True when the widget is registered (by any drop target).
bool IsDropRegistered(const QWidget* window);
