// A peer of the program on the X display ($DISPLAY), for trying the real window by hand and for the
// clipboard scripts; it runs until it is ended (SIGTERM, SIGINT):
//   x11_peer hold-mute [SELECTION]   holds the selection (CLIPBOARD unless given) and never answers
//   x11_peer hold-atom TEXT          holds the clipboard and answers with TEXT's bytes as type ATOM
//   x11_peer drop FILE|- WINDOW X Y  drops the file's text (-: none, never answering) on the top-level
//                                    WINDOW (its id) at the point (X, Y) of the screen
//   x11_peer keep FILE [MODE]        a clipboard keeper; writes each text it keeps (UTF8_STRING) to
//                                    FILE and says how much it kept and how long it took. MODE:
//                                    multiple (default), one-by-one, mute, refuses
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/X11Peers.h"

namespace {

volatile std::sig_atomic_t ended = 0;

void WaitForTheEnd() {
    std::signal(SIGTERM, [](int) { ended = 1; });
    std::signal(SIGINT, [](int) { ended = 1; });
    while (!ended) ::pause();
}

int Usage() {
    std::fputs("usage: x11_peer hold-mute [SELECTION] | hold-atom TEXT | drop FILE|- WINDOW X Y |\n"
               "       keep FILE [multiple|one-by-one|mute|refuses]\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace x11peers;
    if (argc < 2) return Usage();
    const std::string what = argv[1];
    if (what == "hold-mute") {
        SelectionHolder holder("", "UTF8_STRING", "", 1 << 16, Ending::Whole, 0, Answer::Never,
                               argc > 2 ? argv[2] : "CLIPBOARD");
        if (!holder.Ok()) return 1;
        std::printf("holding, never answering\n");
        std::fflush(stdout);
        WaitForTheEnd();
        std::printf("requests: %d\n", holder.Requests());
        return 0;
    }
    if (what == "hold-atom" && argc > 2) {
        SelectionHolder holder("", "UTF8_STRING", argv[2], 1 << 16, Ending::Whole, 0, Answer::WrongType);
        if (!holder.Ok()) return 1;
        WaitForTheEnd();
        return 0;
    }
    if (what == "drop" && argc > 5) {
        const std::string file = argv[2];
        std::string text;
        if (file != "-") {
            std::ifstream in(file, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        SelectionHolder holder("", "UTF8_STRING", text, 1 << 20, Ending::Whole, 0, file == "-" ? Answer::Never : Answer::Text,
                               "XdndSelection");
        if (!holder.Ok()) return 1;
        holder.DropOn(xcb_window_t(std::strtoul(argv[3], nullptr, 0)), int16_t(std::atoi(argv[4])),
                      int16_t(std::atoi(argv[5])));
        std::printf("dropped\n");
        std::fflush(stdout);
        WaitForTheEnd();
        std::printf("requests: %d\n", holder.Requests());
        return 0;
    }
    if (what == "keep" && argc > 2) {
        const std::string mode = argc > 3 ? argv[3] : "multiple";
        const ClipboardKeeper::Mode m = mode == "one-by-one" ? ClipboardKeeper::Mode::OneByOne
                                        : mode == "mute"     ? ClipboardKeeper::Mode::Mute
                                        : mode == "refuses"  ? ClipboardKeeper::Mode::Refuses
                                                             : ClipboardKeeper::Mode::Multiple;
        const std::string file = argv[2];
        ClipboardKeeper keeper("", m, [&](const std::map<std::string, std::string>& kept, int64_t ms) {
            const auto found = kept.find("UTF8_STRING");
            const std::string text = found == kept.end() ? std::string() : found->second;
            std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), std::streamsize(text.size()));
            std::printf("kept %zu bytes of UTF8_STRING (%zu targets) in %lld ms\n", text.size(),
                        kept.size(), static_cast<long long>(ms));
            std::fflush(stdout);
        });
        if (!keeper.Ok()) return 1;
        std::printf("keeping\n");
        std::fflush(stdout);
        WaitForTheEnd();
        return 0;
    }
    return Usage();
}
