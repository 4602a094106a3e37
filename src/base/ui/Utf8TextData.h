// A text for the clipboard or a drag, held as the UTF-8 bytes it was copied as and made a QString
// only when a program asks for it: a copy of hundreds of megabytes then costs a copy of its bytes,
// not a conversion of them all while the window waits (the text may never be pasted at all).
#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <string>

class Utf8TextData : public QMimeData {
  public:
    explicit Utf8TextData(std::string utf8) : own_(std::move(utf8)), data_(own_.data()), size_(own_.size()) {}
    explicit Utf8TextData(QByteArray utf8) : shared_(std::move(utf8)), data_(shared_.constData()), size_(size_t(shared_.size())) {}

    QStringList formats() const override {
        QStringList list = QMimeData::formats();
        if (!list.contains(TextFormat())) list.prepend(TextFormat());
        return list;
    }
    bool hasFormat(const QString& format) const override { return format == TextFormat() || QMimeData::hasFormat(format); }

  protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        if (format == TextFormat()) return QString::fromUtf8(data_, qsizetype(size_));
        return QMimeData::retrieveData(format, type);
    }

  private:
    static QString TextFormat() { return QStringLiteral("text/plain"); }
    // The bytes, the data's own or shared with the editor's copy.
    const std::string own_;
    const QByteArray shared_;
    const char* const data_;
    const size_t size_;
};
