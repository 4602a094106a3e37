// Walking a tree of 100,000 files in 1,000 folders with "*.htm|*.html|*.txt", beside `find` over
// the same tree (the whole `find` process, start-up included) as the reference.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "services/FolderWalker.h"

// Compares the folder walker with a find process on one generated tree of empty files. Both cases
// get the tree from Tree() before their loops, so building it is never timed. The tree stays in
// the temporary folder after the program ends, and later runs reuse it.
extern char** environ;

namespace {
namespace fs = std::filesystem;

const fs::path& Tree() {
    static const fs::path root = [] {
        fs::path r = fs::temp_directory_path() / "zt-walk-bench";
        // The marker is created last, so a tree whose building was interrupted has none and is
        // removed and built again.
        if (!fs::exists(r / "done")) {
            fs::remove_all(r);
            const char* ext[] = {".txt", ".html", ".htm", ".jpg"};
            for (int d = 0; d < 1000; ++d) {
                // Ten parent folders of 100 folders each: d = 257 gives g2/f257.
                fs::path dir = r / ("g" + std::to_string(d / 100)) / ("f" + std::to_string(d));
                fs::create_directories(dir);
                for (int f = 0; f < 100; ++f) {
                    // The extensions take turns, so 75 of every 100 files match the patterns and
                    // the .jpg quarter does not.
                    fs::path p = dir / ("文章" + std::to_string(f) + ext[f % 4]);
                    ::close(::open(p.c_str(), O_CREAT | O_WRONLY, 0644));
                }
            }
            ::close(::open((r / "done").c_str(), O_CREAT | O_WRONLY, 0644));
        }
        return r;
    }();
    return root;
}

void BM_WalkTree(benchmark::State& state) {
    const Text root = ToText(Tree().string());
    int64_t files = 0;
    for (auto _ : state) {
        rg_VarnixBianLiZiMuLuLei walker;
        EventTargetRef ref;
        // Reset for each walk, so the counter reports one walk and not the sum over the
        // iterations.
        files = 0;
        walker.FolderFilesEvent.Bind(ref, [&](rg_VarnixBianLiZiMuLuLei&, rg_VarnixWenBenShuZuLei& list, const Text&) {
            files += list.ItemCount();
            return 1;
        });
        walker.Walk(root, u"*.htm|*.html|*.txt", true, u"排版结果|原文件备份");
    }
    state.counters["files"] = double(files);
}
BENCHMARK(BM_WalkTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindCommand(benchmark::State& state) {
    const std::string root = Tree().string();
    for (auto _ : state) {
        // No shell is involved, so the parentheses and patterns are passed without quoting or
        // escaping.
        const char* argv[] = {"find", root.c_str(), "-type", "f", "(", "-iname", "*.htm", "-o", "-iname",
                              "*.html", "-o", "-iname", "*.txt", ")", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        if (posix_spawnp(&pid, "find", &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
            int status;
            ::waitpid(pid, &status, 0);
        }
        posix_spawn_file_actions_destroy(&actions);
    }
}
BENCHMARK(BM_FindCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
