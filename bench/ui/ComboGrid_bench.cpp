// The combo box's list redraw on a hover change over 500 rows, beside a QListWidget hovered the same
// way, and the selection grid's relayout over a resize sweep, beside a QTabBar resized the same way.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QTabBar>

#include "BenchMain.h"
#include "base/ui/LayoutContainer.h"
#include "controls/ComboBox.h"
#include "controls/SelectionGrid.h"

namespace {

// Holds 15 captions: the grid takes the string whole, while the tab bar splits it at "|", which
// makes index 14 its last tab.
const char16_t kTypeCaptions[] =
    u"替换|网页|词插|位插|行插|段落|转换|删除|提取|去重排序|换行标点|词替换|图片替换|无|空行";

// The line break goes before every row but the first, so the text ends without an empty row.
Text Rows(int n) {
    Text text;
    for (int i = 0; i < n; ++i) text += (i ? u"\r\n" : u"") + Text(u"第") + IntToText(i) + u"行的文字";
    return text;
}

void BM_ComboHoverRedraw(benchmark::State& state) {
    Form form;
    form.FormSetBorderStyle(kBorderNone);
    form.FormCreate(nullptr, 0, 0, 400, 900);
    rg_VarnixZuGeKuang1 combo;
    combo.SetListText(Rows(int(state.range(0))));
    combo.ControlCreate(form, 10, 10, 300, 26, 101);
    form.Window()->show();
    QCoreApplication::processEvents();
    combo.TogglePopup();
    const int32_t rowHeight = combo.RowHeight();
    int32_t row = 0;
    for (auto _ : state) {
        // Stays within the rows in view and wraps to the first; with two or more visible, each
        // pass hovers a different row from the last.
        row = (row + 1) % combo.VisibleRowCount();
        // Aims at the middle of the row: with rows 20 high, row 2 gives FaceHeight + 3 + 40 + 10.
        combo.OnFaceMouseMove(20, combo.FaceHeight + 3 + row * rowHeight + rowHeight / 2, 0);
    }
}
BENCHMARK(BM_ComboHoverRedraw)->Arg(500)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ListWidgetHoverRepaint(benchmark::State& state) {
    QListWidget list;
    for (int i = 0; i < 500; ++i) list.addItem(QStringLiteral("第%1行的文字").arg(i));
    list.setMouseTracking(true);
    list.resize(300, 860);
    list.show();
    QCoreApplication::processEvents();
    QWidget* viewport = list.viewport();
    const int rowHeight = list.visualItemRect(list.item(0)).height();
    // Rounds down, so a row cut off at the bottom is not hovered; max keeps the divisor above zero
    // if the item has no height.
    const int visible = viewport->height() / std::max(1, rowHeight);
    int row = 0;
    for (auto _ : state) {
        row = (row + 1) % visible;
        const QPointF at(20, row * rowHeight + rowHeight / 2);
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        // Paints before returning; an update() would only be queued, and this loop handles no
        // events.
        viewport->repaint();
    }
}
BENCHMARK(BM_ListWidgetHoverRepaint)->Unit(benchmark::kMicrosecond);

// One iteration: 200 widths from 1150 down to 350 pixels.
void BM_GridRelayoutSweep(benchmark::State& state) {
    Form form;
    form.FormSetBorderStyle(kBorderNone);
    form.FormCreate(nullptr, 0, 0, 1200, 500);
    rg_VarnixXuanZeGa3 grid;
    grid.SetCellsText(kTypeCaptions);
    grid.RowHeight = 35;
    grid.PageArea = 1;
    grid.FrameLines = 1;
    grid.ExtraPadding = -1;
    grid.ControlCreate(form, 0, 0, 1150, 400, 101);
    form.Window()->show();
    QCoreApplication::processEvents();
    // Widths run 1150, 1146 and so on to 354 at k = 199; every later iteration begins with the
    // jump back to 1150.
    for (auto _ : state)
        for (int k = 0; k < 200; ++k) grid.ControlMove(0, 0, 1150 - k * 4, 400);
    // The inverted rate is seconds per width: 10 iterations in 0.02 s are 2,000 widths, so 0.00001
    // s, or 10 microseconds each.
    state.counters["per_width_us"] =
        benchmark::Counter(double(state.iterations()) * 200, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GridRelayoutSweep)->Unit(benchmark::kMillisecond);

void BM_TabBarResizeSweep(benchmark::State& state) {
    QTabBar bar;
    bar.setExpanding(false);
    bar.setUsesScrollButtons(false);
    for (const Text& caption : TextSplit(kTypeCaptions, u"|")) bar.addTab(QString::fromStdU16String(caption));
    bar.resize(1150, 40);
    bar.show();
    QCoreApplication::processEvents();
    for (auto _ : state)
        for (int k = 0; k < 200; ++k) {
            bar.resize(1150 - k * 4, 40);
            // The last tab's place depends on the tabs before it, so asking for it needs the whole
            // layout at this width.
            benchmark::DoNotOptimize(bar.tabRect(14));
            bar.repaint();
        }
    state.counters["per_width_us"] =
        benchmark::Counter(double(state.iterations()) * 200, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TabBarResizeSweep)->Unit(benchmark::kMillisecond);

}  // namespace

// The macros above only register the benchmarks; they run in here, once the application their
// widgets need exists.
int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
