// The reference program of scripts/callgrind-startup.sh: one Qt Widgets window holding what the main
// window's first paint shows, as plain Qt controls in the program's font (WenQuanYi Micro Hei) with the
// same Chinese captions, without any of the program's logic: the banner's six links, fifteen tabs, a
// replace page (two list editors, labels, edit fields, check boxes, nine radio buttons), the filter's
// drop-down list, the batch and preview buttons, the two preview editors, the group's tool buttons and
// a tree with one group of ten entries. With ZT_REPORT_FIRST_PAINT=quit it reports its first paint as
// the program does (src/base/ui/FirstPaintReport.cpp, built in) and ends.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QWidget>
#include <Qsci/qsciscintillabase.h>
#include <chrono>

#include "base/ui/FirstPaintReport.h"

namespace {

QFont Face(int points) {
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSize(points);
    return font;
}

template <class W>
W* Place(W* w, int x, int y, int width, int height, int points = 10) {
    w->setGeometry(x, y, width, height);
    w->setFont(Face(points));
    return w;
}

// The editing component as the program uses it: its base class, set up by messages (the font, line
// numbers, wrapping, the text).
QsciScintillaBase* Editor(QWidget* parent, int x, int y, int w, int h, const QString& text) {
    auto* e = new QsciScintillaBase(parent);
    e->setGeometry(x, y, w, h);
    e->SendScintilla(QsciScintillaBase::SCI_STYLESETFONT, QsciScintillaBase::STYLE_DEFAULT, "WenQuanYi Micro Hei");
    e->SendScintilla(QsciScintillaBase::SCI_STYLESETSIZE, QsciScintillaBase::STYLE_DEFAULT, 11);
    e->SendScintilla(QsciScintillaBase::SCI_STYLECLEARALL);
    e->SendScintilla(QsciScintillaBase::SCI_SETMARGINTYPEN, 0, long(QsciScintillaBase::SC_MARGIN_NUMBER));
    e->SendScintilla(QsciScintillaBase::SCI_SETMARGINWIDTHN, 0, 20);
    e->SendScintilla(QsciScintillaBase::SCI_SETWRAPMODE, long(QsciScintillaBase::SC_WRAP_CHAR));
    e->SendScintilla(QsciScintillaBase::SCI_SETTEXT, text.toUtf8().constData());
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    const auto mainStarted = std::chrono::steady_clock::now();
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1284, 720);
    window.setFont(Face(10));
    // Banner: six links under their pictures' places, and the title.
    const char16_t* links[] = {u"疑点说明", u"联系客服", u"最新推荐", u"模板合成", u"整行过滤", u"关键词组合"};
    const int linkX[] = {40, 110, 315, 935, 1060, 1170};
    for (int i = 0; i < 6; ++i) Place(new QLabel(QString::fromUtf16(links[i]), &window), linkX[i], 50, 100, 20, 11);
    Place(new QLabel(QStringLiteral("文章批量排版"), &window), 530, 30, 160, 20, 9);
    // Fifteen tabs.
    const QStringList tabs = QString::fromUtf16(u"替换|网页|词插|位插|行插|段落|转换|删除|提取|去重排序|换行标点|词替换|图片替换|无|空行")
                                 .split(QLatin1Char('|'));
    for (int i = 0, x = 0; i < tabs.size(); ++i) {
        const int w = tabs[i].size() * 18 + 20;
        Place(new QPushButton(tabs[i], &window), x, 94, w, 35, 12);
        x += w;
    }
    // The replace page.
    Place(new QLabel(QStringLiteral("被替换内容 (分隔符隔开多个)"), &window), 4, 135, 260, 20, 10);
    Place(new QLabel(QStringLiteral("替换成内容 (分隔符隔开多个)"), &window), 325, 135, 260, 20, 10);
    Place(new QLabel(QStringLiteral("选项"), &window), 650, 135, 60, 20, 10);
    Place(new QPushButton(QStringLiteral("?"), &window), 265, 135, 20, 20);
    Place(new QPushButton(QStringLiteral("贴"), &window), 290, 135, 20, 20);
    Place(new QPushButton(QStringLiteral("贴"), &window), 615, 135, 20, 20);
    Editor(&window, 4, 160, 300, 95, QStringLiteral("原标题1\n原标题2\n原标题3"));
    Editor(&window, 325, 160, 300, 95, QStringLiteral("新标题1\n新标题2\n新标题3"));
    Place(new QLabel(QStringLiteral("分隔符"), &window), 660, 165, 55, 24);
    Place(new QLineEdit(QStringLiteral("\\n"), &window), 715, 165, 90, 24);
    Place(new QLabel(QStringLiteral("替换次数"), &window), 660, 198, 55, 24);
    Place(new QComboBox(&window), 715, 198, 90, 24)->addItem(QStringLiteral("全部"));
    Place(new QCheckBox(QStringLiteral("空白用首个"), &window), 820, 165, 120, 24);
    Place(new QCheckBox(QStringLiteral("忽略大小写"), &window), 820, 198, 120, 24);
    Place(new QCheckBox(QStringLiteral("极速模式"), &window), 660, 230, 120, 24);
    Place(new QLabel(QStringLiteral("引擎"), &window), 4, 268, 40, 24);
    const char16_t* engines[] = {u"普通替换", u"对应替换", u"随机替换", u"替换整行", u"删除整行",
                                 u"提取整行", u"过滤", u"正则", u"增强正则", u"通配"};
    for (int i = 0; i < 10; ++i) Place(new QRadioButton(QString::fromUtf16(engines[i]), &window), 45 + i * 91, 268, 90, 24);
    // The batch row.
    Place(new QLabel(QStringLiteral("过滤器"), &window), 4, 308, 50, 48);
    auto* filter = Place(new QComboBox(&window), 55, 318, 176, 28);
    filter->setEditable(true);
    filter->addItem(QStringLiteral("*.htm|*.html|*.txt"));
    Place(new QPushButton(QStringLiteral("批量处理"), &window), 241, 308, 397, 48, 18);
    Place(new QPushButton(QStringLiteral("预览"), &window), 649, 308, 253, 48, 18);
    Place(new QPushButton(QStringLiteral("▶"), &window), 900, 308, 48, 48, 18);
    // The preview row.
    Place(new QLabel(QStringLiteral("预览原文"), &window), 4, 361, 300, 30, 12);
    Place(new QCheckBox(QStringLiteral("自动换行"), &window), 365, 367, 75, 19, 9);
    Place(new QPushButton(QStringLiteral("贴"), &window), 439, 367, 19, 19);
    Place(new QLabel(QStringLiteral("预览结果"), &window), 478, 361, 300, 30, 12);
    Place(new QPushButton(QStringLiteral("复"), &window), 928, 367, 19, 19);
    Editor(&window, 4, 394, 461, 320,
           QStringLiteral("一、原标题1\n\n83478347834\n\n二、原标题2\n\nu3483478\n\n三、原标题3\n\n98478dfd"));
    Editor(&window, 478, 394, 474, 320, QString());
    // The group's tools and tree.
    Place(new QRadioButton(QStringLiteral("当前一个功能"), &window), 958, 96, 144, 29);
    Place(new QRadioButton(QStringLiteral("功能组"), &window), 1105, 96, 80, 29);
    Place(new QRadioButton(QStringLiteral("焦点组"), &window), 1190, 96, 80, 29);
    const char16_t* tools[] = {u"+", u"添加", u"修改", u"删除", u"复制", u"粘贴", u"导入", u"导出", u"上移", u"下移"};
    for (int i = 0; i < 10; ++i)
        Place(new QPushButton(QString::fromUtf16(tools[i]), &window), 958 + (i % 6) * 52, i < 6 ? 130 : 160, 50, 24);
    auto* tree = Place(new QTreeWidget(&window), 958, 191, 315, 523, 13);
    tree->setHeaderHidden(true);
    auto* group = new QTreeWidgetItem(tree, {QStringLiteral("默认组")});
    group->setCheckState(0, Qt::Checked);
    for (int i = 0; i < 10; ++i) new QTreeWidgetItem(group, {QStringLiteral("空行")});
    WatchFirstPaintIfAsked(&window, "controls", mainStarted);
    window.show();
    return app.exec();
}
