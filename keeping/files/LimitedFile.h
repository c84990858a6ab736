#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>

// A small file read whole, as the exercise and plan files are: only a regular file (a device or a pipe
// could give bytes without end), and never more than limit bytes, even if it grows while it is read.
struct TLimitedFile {
    QByteArray bytes;
    std::string problem; // in Russian; empty when the file was read
};
TLimitedFile ReadLimitedFile(const std::string& path, std::int64_t limit);
