// A function group shown in a fake tree, with the group commands over it, message boxes that answer
// from a queue and keys held on request.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>

#include "FakeEngineHost.h"
#include "base/core/KeyState.h"
#include "base/core/MessageBox.h"
#include "base/core/PlatformHooks.h"
#include "engine/GlobalTables.h"
#include "engine/GroupTree.h"

struct ShownBox {
    std::string text;
    int32_t flags;
    std::string caption;
};

struct GroupTreeFixture {
    FakeEngineHost host;
    RunEngine engine{host};
    GroupTree tree{engine};
    std::vector<ShownBox> boxes;
    std::deque<int32_t> answers;  // the buttons pressed, in order; none left: the dismiss answer
    std::set<int32_t> keysDown;
    ScopedPlatformHooks hooks{[this](PlatformHooks& h) {
        h.messageBox = [this](const Text& text, int32_t flags, const Text& caption, void*) {
            boxes.push_back({ToUtf8(text), flags, ToUtf8(caption)});
            if (answers.empty()) return MessageBoxDismissAnswer(flags);
            const int32_t a = answers.front();
            answers.pop_front();
            return a;
        };
        h.isKeyDown = [this](int32_t key) { return keysDown.count(key) != 0; };
    }};

    // Builds group and tree from a layout such as "默认组: a -b | 二: | 三: c": groups separated by
    // " | ", entries by blanks, "-" for a disabled entry. Entries are of type 0 and named as written.
    void Build(const std::string& layout, int32_t type = 0) {
        engine.entryList.Clear();
        host.ClearTree();
        size_t start = 0;
        while (start <= layout.size()) {
            size_t end = layout.find(" | ", start);
            if (end == std::string::npos) end = layout.size();
            const std::string part = layout.substr(start, end - start);
            const size_t colon = part.find(':');
            const Text group = ToText(part.substr(0, colon));
            const int32_t row = host.InsertTreeRow(-1, group, 1, 3);
            size_t p = colon + 1;
            while (p < part.size()) {
                while (p < part.size() && part[p] == ' ') ++p;
                size_t q = part.find(' ', p);
                if (q == std::string::npos) q = part.size();
                if (q > p) {
                    std::string name = part.substr(p, q - p);
                    const bool enabled = name[0] != '-';
                    if (!enabled) name.erase(0, 1);
                    engine.entryList.Add(
                        MakeEntry(type, ToText(name), group == DefaultGroupName() ? Text() : group, enabled ? 1 : 0));
                    host.InsertTreeRow(row, ToText(name), 0, enabled ? 1 : 0);
                }
                p = q;
            }
            start = end + 3;
        }
    }

    // The tree in the layout form of Build.
    std::string Layout() const {
        std::string out;
        for (const auto& row : host.rows) {
            if (row.tag == 1) {
                if (!out.empty()) out += " | ";
                out += ToUtf8(row.text) + ":";
            } else {
                out += " " + std::string(row.check == 1 ? "" : "-") + ToUtf8(row.text);
            }
        }
        return out;
    }

    // The entries by name (display names), in order.
    std::string Entries() {
        std::string out;
        for (auto& e : engine.entryList) out += (out.empty() ? "" : " ") + ToUtf8(e->GetDisplayName(engine.entryList));
        return out;
    }

    // The tree and the group agree: entry rows in group order, with their display names, check
    // states and group names.
    void ExpectInSync() {
        int32_t k = 0;
        for (int32_t r = 0; r < int32_t(host.rows.size()); ++r) {
            const auto& row = host.rows[size_t(r)];
            if (row.tag != 0) continue;
            ASSERT_LT(k, engine.entryList.Count()) << "more entry rows than entries";
            rg_PaiBanGongNeng& e = engine.entryList[k];
            EXPECT_EQ(ToUtf8(row.text), ToUtf8(e.GetDisplayName(engine.entryList))) << "row " << r;
            EXPECT_EQ(row.check == 1, e.enabled == 1) << "row " << r;
            ASSERT_GE(row.parent, 0);
            EXPECT_EQ(ToUtf8(host.rows[size_t(row.parent)].text), ToUtf8(e.GetGroupNameOrDefault())) << "row " << r;
            if (host.rows[size_t(row.parent)].text == DefaultGroupName()) {
                EXPECT_TRUE(e.groupName.empty());
            }
            ++k;
        }
        EXPECT_EQ(k, engine.entryList.Count()) << "more entries than entry rows";
    }

    rg_PaiBanGongNeng& Entry(int32_t i) { return engine.entryList[i]; }
    void Select(int32_t row) { host.selected = row; }
    std::string LastBox() const { return boxes.empty() ? std::string() : boxes.back().text; }
};
