// Runs function types over one article the way a run does, without windows: a list of entries, the
// prepare pass once, then the apply pass per article.
#pragma once

#include "engine/FakeEngineHost.h"
#include "engine/RunEngine.h"

struct FunctionRun {
    FakeEngineHost host;
    RunEngine engine{host};
    EntryList list;
    bool prepared = false;

    // Adds an enabled entry of the type; its settings are the entry's settings of that type.
    rg_PaiBanGongNeng& Add(int32_t type) {
        rg_PaiBanGongNeng entry;
        entry.enabled = 1;
        entry.functionType = type;
        return list[list.Add(entry)];
    }
    // The prepare pass on the first call, then the apply pass; content and title are edited in place.
    void Apply(Text& content, Text& title, int32_t sourceEncoding = 2) {
        if (!prepared) {
            engine.functionErrors.clear();
            engine.PreparePass(list);
            prepared = true;
        }
        engine.ApplyPass(list, content, title, sourceEncoding, -1);
    }
    Text Apply(Text content, int32_t sourceEncoding = 2) {
        Text title = u"标题";
        Apply(content, title, sourceEncoding);
        return content;
    }
};
