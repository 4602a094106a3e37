/*
 * Fills a page without settings with one wrapped label that tells the user so.
 */
#include "panels/EmptyPage.h"

void rg_MoMianBanLei::InitChildren() {
    notice.ControlSetText(u"本功能没有任何设置，仅用于右上角设置编码转换，用于转换文本文件、网页文件的编码");
    notice.ControlSetFont(u"微软雅黑, 13, 0, 0, 0, 0, 0");
    notice.LabelSetColours(0xC06000);
    notice.LabelSetWordWrap(true);
    CreateChild(notice, 32, 38, 838, 64);
}
