#include "base/ui/PasteText.h"

#include <QPointer>
#include <QWidget>

#include "base/ui/ModalServices.h"

Text WhyNothingPasted(const ClipboardContent& content, bool selection) {
    using Kind = ClipboardContent::Kind;
    switch (content.kind) {
        case Kind::Text:
            return Text();
        case Kind::Empty:
            return selection ? u"没有选中的文本，没有粘贴任何内容。" : u"剪贴板是空的，没有粘贴任何内容。";
        case Kind::NoText:
            return selection ? u"选中的内容不是文本，没有粘贴任何内容。"
                             : u"剪贴板中没有文本（只有图片等其它内容），没有粘贴任何内容。";
        case Kind::TooLong:
            return Text(selection ? u"选中的" : u"剪贴板中的") + content.problem + u"，没有粘贴任何内容。";
        case Kind::Unreadable:
            return Text(selection ? u"未能取得选中的文本" : u"未能从剪贴板取得文本") +
                   (content.problem.empty() ? Text() : u"：" + content.problem) + u"。没有粘贴任何内容，可以再试一次。";
    }
    return Text();
}

std::optional<Text> TextToPaste(QWidget* near, bool selection, const ClipboardProgress& progress,
                                std::optional<QPoint> at, uint64_t mostUnits) {
    // A large text is waited for while messages are handled: the control may go meanwhile.
    const QPointer<QWidget> control = near;
    ClipboardContent content = ReadClipboard(selection, progress, mostUnits);
    if (content.kind == ClipboardContent::Kind::Text) return std::move(content.text);
    if (near && !control) return std::nullopt;
    ShowNotice(WhyNothingPasted(content, selection), control, at);
    return std::nullopt;
}
