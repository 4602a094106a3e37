/*
 * Maps flag bits to options for the one regex_ that Compile sets and the other methods run.
 */
#include "base/core/RegexEngine.h"

#include "base/core/MessagePump.h"

bool RegexEngine::Compile(TextView pattern, int32_t flags) {
    RegexOptions options;
    options.multiline = (flags & kMultiline) != 0;
    options.ignoreCase = (flags & kIgnoreCase) != 0;
    return regex_.Compile(pattern, options);
}

bool RegexEngine::IsMatch(TextView text, int32_t start) {
    RegexMatch m;
    return regex_.FindFirst(text, start, m);
}

Text RegexEngine::Replace(TextView text, TextView replacement, int32_t start, int32_t count) {
    Text out;
    // Count 0 returns before regex_ runs, so Error() keeps what an earlier call left.
    if (count == 0 || !regex_.Replace(text, replacement, start, count, out)) return Text(text);
    return out;
}

int32_t RegexEngine::FindAllGroups(TextView text, TextArray& list) {
    // Handlers run by the message pump may change the caller's text; match on a copy.
    const Text subject(text);
    // Emptied only after the copy above, since text may view an element of list.
    list.clear();
    int32_t matches = 0;
    bool ok = regex_.ForEachMatch(subject, 0, -1, [&](const RegexMatch& m) {
        for (int32_t g = 0; g <= m.GroupCount(); ++g) list.push_back(m.GroupText(subject, g));
        ++matches;
        ProcessPendingMessages();
        return true;
    });
    // Matches found before a limit was hit are already in list.
    if (!ok) {
        list.clear();
        return -1;
    }
    return matches;
}
