// The directory tree over a folder with 20,000 subfolders (every tenth holding one more), beside
// `find DIR -mindepth 1 -maxdepth 2 -type d` over the same folder: listing it into the tree (each
// subfolder tested for subfolders of its own) and expanding it as a click does, painted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <sys/stat.h>

#include "../BenchProcess.h"
#include "BenchMain.h"
#include "base/core/NativePath.h"
#include "base/ui/LayoutContainer.h"
#include "engine/Config.h"
#include "views/DirectoryTree.h"

namespace {

constexpr int kSubfolders = 20000;

// One folder of 20,000 subfolders, made once.
const std::string& BigFolder() {
    static bench_process::TempFolder folder("zt-dirtree");
    static const std::string big = [] {
        const std::string path = folder.path.string() + "/big";
        ::mkdir(path.c_str(), 0777);
        for (int i = 0; i < kSubfolders; ++i) {
            const std::string sub = path + "/文件夹" + std::to_string(i);
            ::mkdir(sub.c_str(), 0777);
            if (i % 10 == 0) ::mkdir((sub + "/内").c_str(), 0777);
        }
        return path;
    }();
    return big;
}

class OneVolume : public FolderSources {
  public:
    explicit OneVolume(Text root) : root_(std::move(root)) {}
    Text Desktop() const override { return {}; }
    Text Documents() const override { return {}; }
    std::vector<FolderPlace> Volumes() const override { return {{u"大", root_}}; }
    std::vector<FolderPlace> SystemFolders() const override { return {}; }

  private:
    Text root_;
};

struct TreeWindow {
    Form form;
    rg_VarnixShuXingKuang box;
    rg_VarnixPeiZhiLei settings;
    std::unique_ptr<DirectoryTree> tree;
    int32_t big = -1;
    TreeWindow() {
        form.FormSetBorderStyle(kBorderNone);
        form.FormCreate(nullptr, 0, 0, 400, 600);
        box.ControlCreate(form, 0, 0, 400, 600, 101);
        form.Window()->show();
        QApplication::processEvents();
        const Text path = PathFromNative(BigFolder());
        tree = std::make_unique<DirectoryTree>(box, std::make_shared<OneVolume>(path + u"/"), settings);
        tree->BuildRoots();
        for (int32_t n = 0; n < box.NodeCount && big < 0; ++n)
            if (box.GetNodeText(n) == u"大") big = n;
    }
};

void BM_DirectoryTreeList20000(benchmark::State& state) {
    TreeWindow w;
    for (auto _ : state) w.tree->ListFolder(w.big);
    state.counters["nodes"] = double(w.box.NodeCount);
}
BENCHMARK(BM_DirectoryTreeList20000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A fresh tree each time, so that the expansion lists the folder, as the first click on it does.
void BM_DirectoryTreeExpand20000(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<TreeWindow>();
        state.ResumeTiming();
        w->box.ExpandQuery.Fire(w->box, w->big);
        w->box.ExpandNode(w->big, true, false);
        w->box.Redraw(-1);
        QApplication::processEvents();
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DirectoryTreeExpand20000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindReference20000(benchmark::State& state) {
    const std::string& big = BigFolder();
    std::string out;
    for (auto _ : state) {
        if (!bench_process::Run({"find", big, "-mindepth", "1", "-maxdepth", "2", "-type", "d"}, out))
            state.SkipWithError("find failed");
    }
    state.counters["lines"] = double(std::count(out.begin(), out.end(), '\n'));
}
BENCHMARK(BM_FindReference20000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
