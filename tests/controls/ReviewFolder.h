// The folder "review-pictures" beside the test program, where the picture tests save what they draw.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <filesystem>

inline QString ReviewFolder() {
    const QString folder =
        QFileInfo(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()))
            .absolutePath() +
        QStringLiteral("/review-pictures");
    QDir().mkpath(folder);
    return folder;
}
