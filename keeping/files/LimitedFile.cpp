/*
 * Reads one regular file whole into memory under a byte limit, putting the reason for a refusal
 * into the result as Russian text.
 */
#include "LimitedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

TLimitedFile ReadLimitedFile(const std::string& path, std::int64_t limit) {
    TLimitedFile read;
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists()) {
        read.problem = "нет такого файла";
        return read;
    }
    if (!info.isFile()) {
        read.problem = info.isDir() ? "это папка, а не файл" : "это не обычный файл (устройство или канал)";
        return read;
    }
    const std::string limitText = "файл больше предела в " + std::to_string(limit >> 20) + " МБ";
    if (info.size() > limit) {
        read.problem = limitText + " (" + std::to_string(info.size()) + " байт)";
        return read;
    }
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        read.problem = "файл не читается: " + file.errorString().toStdString();
        return read;
    }
    // One byte more than the limit is asked for, so a file that grew after the size check shows
    // itself: with a limit of 1048576, getting 1048577 bytes means too big. Those bytes stay in
    // the result.
    read.bytes = file.read(limit + 1);
    if (read.bytes.size() > limit) {
        read.problem = limitText;
    } else if (file.error() != QFileDevice::NoError) {
        read.problem = "файл не читается: " + file.errorString().toStdString();
    }
    return read;
}
