// What the page tests share: a page area with a PageTableHost and an engine over it (the pages'
// reload goes through the engine, as in the program), a recording ini writer, and the two checks
// every page with a binding table gets: each user field of its settings class bound exactly once, and
// random values written to the page read back equal.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <map>
#include <random>

#include "base/core/IniValues.h"
#include "base/ui/ModalServices.h"
#include "base/ui/StandardControls.h"
#include "controls/CheckBox.h"
#include "engine/Config.h"
#include "engine/RunEngine.h"
#include "panels/PageHost.h"

// Records every key and stored text an object's WriteIni writes.
class RecordingIniWriter : public IniWriter {
  public:
    std::map<Text, Text> values;
    void WriteIniValue(const Text& key, const Text& storedText) override { values[key] = storedText; }
    FileResult WriteIniLongText(const Text& key, const Text& value) override {
        values[key] = u"long:" + value;
        return FileResult::Success();
    }
};

template <class S>
std::map<Text, Text> IniImage(const S& settings) {
    RecordingIniWriter w;
    EXPECT_TRUE(settings.WriteIni(w));
    return w.values;
}

// A page area (offscreen), a host over the page table and an engine whose configuration is the
// test's own; showing a page for the first time reloads its saved section from that configuration.
struct PageFixture {
    QWidget area;
    PageTableHost host{&area};
    RunEngine engine{host};
    rg_VarnixPeiZhiLei config;

    PageFixture() {
        area.resize(1500, 400);
        host.Pages().SetReloadHandler([this](int32_t type) { engine.LoadFunctionGroup(config, 0, type, 0); });
    }
    template <class P>
    P& Show(int32_t type) {
        host.ShowPage(type);
        return static_cast<P&>(*host.Pages().Page(type));
    }
};

// A left click on a custom-drawn button, as the mouse gives it: press, then release over it.
inline void Click(rg_VarnixAnNiu1& button) {
    button.OnClick(3);
    button.OnButtonUp(3);
}

// A custom-drawn button that takes clicks.
inline bool Usable(const rg_VarnixAnNiu1& b) {
    return b.State != rg_VarnixAnNiu1::kDisabled;
}

// The captions of an option group's members, in order.
inline std::vector<Text> Captions(const rg_VarnixXuanZhongKuangChanXuanLei1& group) {
    std::vector<Text> out;
    for (const rg_VarnixAnNiu1* b : group.Members) out.push_back(b->GetCaption());
    return out;
}

// Answers for the input box only (the page editors' tests).
inline ModalServices InputBoxAnswer(std::function<int32_t(const InputBoxRequest&, Text&)> answer) {
    ModalServices services;
    services.inputBox = std::move(answer);
    return services;
}

// Every ini key of the settings class is written by exactly one binding row (a percent range row by
// two keys), and a row's field changes exactly its own key.
template <class S, class Table>
void ExpectEveryFieldBoundOnce(const Table& table) {
    const std::map<Text, Text> defaults = IniImage(S{});
    std::map<Text, int> hits;
    for (const auto& row : table.Rows()) {
        S changed;
        std::visit(
            [&](auto field) {
                using F = std::remove_cvref_t<decltype(changed.*field)>;
                if constexpr (std::is_same_v<F, Text>)
                    changed.*field += u"x";
                else
                    changed.*field = changed.*field == 0 ? 1 : 0;
            },
            row.field);
        if (row.second) changed.*row.second = changed.*row.second == 0 ? 1 : 0;
        const std::map<Text, Text> after = IniImage(changed);
        int changedKeys = 0;
        for (const auto& [key, value] : after)
            if (defaults.at(key) != value) {
                ++changedKeys;
                ++hits[key];
            }
        EXPECT_EQ(changedKeys, row.kind == BindKind::PercentRange ? 2 : 1) << "a row changes its own key(s)";
    }
    for (const auto& [key, value] : defaults) EXPECT_EQ(hits[key], 1) << ToUtf8(key) << " is bound once";
}

// Random values that the row's control can hold, written to the page and read back. settle, when
// given, applies to the expected values what the page's refresh after a load changes on purpose.
template <class S, class Page>
void ExpectRandomRoundTrip(Page& page, uint32_t seed, int rounds = 5, std::function<void(S&)> settle = {}) {
    std::mt19937 random(seed);
    const auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    const auto text = [&](bool lines) {
        Text t;
        const int32_t n = pick(0, 12);
        for (int32_t i = 0; i < n; ++i) {
            if (lines && pick(0, 5) == 0)
                t += u"\r\n";
            else
                t += char16_t(pick(0, 3) == 0 ? pick(0x4E00, 0x4FFF) : pick(u'a', u'z'));
        }
        return t;
    };
    for (int r = 0; r < rounds; ++r) {
        rg_PaiBanGongNeng entry;
        S& s = Page::SettingsIn(entry);
        const auto table = page.Bindings();
        for (const auto& row : table.Rows()) {
            const BoundControl& c = row.control;
            if (row.kind == BindKind::PercentRange) {
                const int32_t low = pick(0, 100), high = pick(low, 100);
                s.*std::get<typename BindingTable<S>::IntField>(row.field) = low;
                s.*row.second = high;
                continue;
            }
            if (auto* f = std::get_if<typename BindingTable<S>::TextField>(&row.field)) {
                s.**f = text(row.kind == BindKind::LongText);
                continue;
            }
            int32_t v = 0;
            switch (row.kind) {
                case BindKind::Option:
                    v = pick(0, int32_t(c.group->Members.size()) - 1);
                    break;
                case BindKind::Choice:
                    v = pick(-1, ComboItemCount(*c.combo) - 1);
                    break;
                case BindKind::ExclusiveChoice:
                    v = pick(0, 4);
                    break;
                case BindKind::Number:
                case BindKind::Percent:
                case BindKind::BlankAtZero:
                    v = pick(-100000, 100000);
                    break;
                default:
                    v = pick(0, 1);
            }
            s.*std::get<typename BindingTable<S>::IntField>(row.field) = v;
        }
        page.LoadEntry(entry);
        rg_PaiBanGongNeng back;
        page.ReadEntry(back);
        if (settle) settle(s);
        EXPECT_EQ(IniImage(Page::SettingsIn(back)), IniImage(s)) << "round " << r;
    }
}
