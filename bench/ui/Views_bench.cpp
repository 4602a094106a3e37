// The tree box and the code edit box on the offscreen platform, beside the toolkit's own views:
// scrolling a tree of 100,000 nodes (1,000 groups of 99) by wheel steps and by a thumb drag, expanding
// and collapsing a node with 50,000 children, and a 1 MB Chinese article in and out of the editor.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QThread>
#include <QStandardItemModel>
#include <QTreeView>
#include <memory>

#include "BenchMain.h"
#include "base/ui/LayoutContainer.h"
#include "views/ProgramCodeEditBox.h"
#include "views/TreeBox.h"

namespace {

// Both tree windows use this one size, so the scroll timings compare the painting of equal areas.
constexpr int kWidth = 400, kHeight = 600;

// The form is declared before the tree, so it is built first and destroyed last, and the tree
// never outlives the window it was created in. The constructor returns only after the window was
// shown and the index tables were waited for, which keeps that work out of the timed loops.
struct TreeWindow {
    Form form;
    rg_VarnixShuXingKuang tree;
    TreeWindow(int32_t groups, int32_t children) {
        form.FormSetBorderStyle(kBorderNone);
        form.FormCreate(nullptr, 0, 0, kWidth, kHeight);
        tree.FontName = u"微软雅黑";
        tree.CheckBoxes = 1;
        tree.ChildCountLevel = 0;
        tree.ControlCreate(form, 0, 0, kWidth, kHeight, 101);
        tree.RedrawEnabled = 0;
        for (int32_t g = 0; g < groups; ++g) {
            // A group goes in at level 0 and its children follow at level 1, so the order of the
            // appends makes the hierarchy. 1,000 groups of 99 give 1,000 + 99,000 = 100,000 nodes.
            tree.AppendNode(u"功能组 " + IntToText(g), 1, 0, 3, 0);
            for (int32_t c = 0; c < children; ++c)
                tree.AppendNode(u"替换条目 " + IntToText(g) + u"." + IntToText(c), 0, 0, 0, 1);
        }
        tree.RedrawEnabled = 1;
        form.Window()->show();
        QApplication::processEvents();
        tree.Redraw(-1);
        // Let the index builds finish, as they do while the user looks at the tree.
        for (int i = 0; i < 200 && !(tree.Nodes.IsOffsetTableCurrent() && tree.Nodes.IsParentTableCurrent() &&
                                     tree.Nodes.AreSiblingTablesCurrent() && tree.Nodes.IsSubtreeEndTableCurrent());
             ++i) {
            // The wait is bounded: 200 rounds of 10 ms, about two seconds. If the tables are still
            // not current by then, the benchmark starts without them.
            QThread::msleep(10);
            tree.Redraw(-1);
        }
    }
};

void BM_TreeBoxWheelStep(benchmark::State& state) {
    TreeWindow w(1000, 99);
    int32_t position = 1;
    for (auto _ : state) {
        position += 3;
        // Wrapping before the call keeps the position within 1 to Maximum - 1 however many
        // iterations run.
        if (position >= w.tree.VerticalBar.Maximum) position = 1;
        w.tree.VerticalBar.SetPosition(position, false);
    }
    state.counters["nodes"] = w.tree.NodeCount;
    // The node buffer, the four index tables (offsets, subtree ends, parents, two sibling arrays: five
    // ints a node), the shown-row table and the two viewport images.
    const double images = 2.0 * w.tree.ControlClientWidth() * w.tree.ControlClientHeight() * 4;
    // Decimal megabytes, computed from sizes rather than measured. For 100,000 nodes the index
    // tables count as 5 x 4 x 100,000 bytes = 2 MB.
    state.counters["memory_MB"] = (double(w.tree.NodeBuffer.size()) + 5.0 * 4 * w.tree.NodeCount +
                                   4.0 * w.tree.ShownRowCount + images) /
                                  1e6;
}
BENCHMARK(BM_TreeBoxWheelStep)->Unit(benchmark::kMillisecond);

void BM_TreeBoxThumbDrag60Steps(benchmark::State& state) {
    TreeWindow w(1000, 99);
    const int32_t maximum = w.tree.VerticalBar.Maximum;
    int step = 0;
    for (auto _ : state) {
        // Maps steps 0 to 59 onto 1 to maximum, both ends included: step 0 gives 1, step 59 gives
        // maximum, and step 60 jumps back to 1. One iteration is one step, so the reported time is
        // for a single step and not for the whole drag.
        const int32_t position = 1 + int32_t(int64_t(maximum - 1) * (step % 60) / 59);
        w.tree.VerticalBar.SetPosition(position, false);
        ++step;
    }
}
BENCHMARK(BM_TreeBoxThumbDrag60Steps)->Unit(benchmark::kMillisecond);

// The model is declared before the view, so the view is destroyed while its model still exists.
struct ItemViewWindow {
    QStandardItemModel model;
    QTreeView view;
    ItemViewWindow(int groups, int children) {
        for (int g = 0; g < groups; ++g) {
            auto* group = new QStandardItem(QString("功能组 %1").arg(g));
            for (int c = 0; c < children; ++c) {
                auto* item = new QStandardItem(QString("替换条目 %1.%2").arg(g).arg(c));
                item->setCheckable(true);
                group->appendRow(item);
            }
            // The group is filled before it joins the model, so its children cause no row
            // insertions in the model one by one. The model then owns the group and its children.
            model.appendRow(group);
        }
        view.setModel(&model);
        view.setUniformRowHeights(true);
        // Expansion is state of the view, so it has to follow setModel. Without it only the group
        // rows would be there to scroll.
        view.expandAll();
        view.resize(kWidth, kHeight);
        view.show();
        QApplication::processEvents();
    }
};

void BM_QTreeViewWheelStep(benchmark::State& state) {
    ItemViewWindow w(1000, 99);
    QScrollBar* bar = w.view.verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        value += 3;
        if (value >= bar->maximum()) value = 0;
        bar->setValue(value);
        // setValue only schedules the painting; repaint does it at once, inside the timed
        // iteration.
        w.view.viewport()->repaint();
    }
}
BENCHMARK(BM_QTreeViewWheelStep)->Unit(benchmark::kMillisecond);

void BM_QTreeViewThumbDrag60Steps(benchmark::State& state) {
    ItemViewWindow w(1000, 99);
    QScrollBar* bar = w.view.verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        bar->setValue(int(int64_t(bar->maximum()) * (step % 60) / 59));
        w.view.viewport()->repaint();
        ++step;
    }
}
BENCHMARK(BM_QTreeViewThumbDrag60Steps)->Unit(benchmark::kMillisecond);

void BM_TreeBoxExpandCollapse50k(benchmark::State& state) {
    TreeWindow w(1, 50000);
    // One iteration is a collapse and an expand.
    for (auto _ : state) {
        // Both calls have the same arguments and rely on ExpandNode toggling the node. They must
        // stay paired, so that each iteration starts from the same state.
        w.tree.ExpandNode(0, false, true);  // collapse, repaint
        w.tree.ExpandNode(0, false, true);  // expand, repaint
    }
}
BENCHMARK(BM_TreeBoxExpandCollapse50k)->Unit(benchmark::kMillisecond);

// Sizes the text by counting three UTF-8 bytes for each UTF-16 unit, which is slightly too many
// for the line ends. A line has 38 units, counted as 114 bytes but really 110, so 1 << 20 gives
// 9,199 lines and 1,011,890 bytes.
Text ChineseArticle(size_t bytes) {
    const Text line = u"春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。床前明月光，疑是地上霜。\r\n";
    Text text;
    while (text.size() * 3 < bytes) text += line;
    return text;
}

struct EditorWindow {
    Form form;
    rg_VarnixHuoHuaBianJiKuang1 box;
    EditorWindow() {
        form.FormSetBorderStyle(kBorderNone);
        form.FormCreate(nullptr, 0, 0, 600, 400);
        box.ControlCreate(form, 0, 0, 600, 400, 101);
        form.Window()->show();
        QApplication::processEvents();
    }
};

void BM_CodeEditSetText1MB(benchmark::State& state) {
    EditorWindow w;
    const Text text = ChineseArticle(1 << 20);
    // Only the first iteration fills an empty box; the later ones start with the article already
    // in it.
    for (auto _ : state) w.box.CodeEditSetText(text);
}
BENCHMARK(BM_CodeEditSetText1MB)->Unit(benchmark::kMillisecond);

void BM_CodeEditGetText1MB(benchmark::State& state) {
    EditorWindow w;
    w.box.CodeEditSetText(ChineseArticle(1 << 20));
    for (auto _ : state) benchmark::DoNotOptimize(w.box.CodeEditGetText());
}
BENCHMARK(BM_CodeEditGetText1MB)->Unit(benchmark::kMillisecond);

void BM_PlainTextEditSetText1MB(benchmark::State& state) {
    QPlainTextEdit edit;
    edit.resize(600, 400);
    edit.show();
    // Converted before the loop, so the timing covers setPlainText alone.
    const QString text = QString::fromStdU16String(ChineseArticle(1 << 20));
    for (auto _ : state) edit.setPlainText(text);
}
BENCHMARK(BM_PlainTextEditSetText1MB)->Unit(benchmark::kMillisecond);

void BM_PlainTextEditGetText1MB(benchmark::State& state) {
    QPlainTextEdit edit;
    edit.setPlainText(QString::fromStdU16String(ChineseArticle(1 << 20)));
    // Qt keeps the lines as blocks and joins them with a single line feed, so the string read back
    // is one unit a line shorter than the article put in.
    for (auto _ : state) benchmark::DoNotOptimize(edit.toPlainText());
}
BENCHMARK(BM_PlainTextEditGetText1MB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
