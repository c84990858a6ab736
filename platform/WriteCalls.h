#pragma once

// The system calls through which WriteWhole puts bytes on the disk, syncs them and renames the file
// into place. The program always uses the system's own. A test stands in for them through
// testing/WriteFaults.h, to cut writes short, fill the disk or fail a sync at a chosen byte in every
// format; only a TWriteFaults can hand them in (TBadge), so nothing in the program can.

#include "Forward.h"

#include <sys/types.h>

#include <functional>

struct TWriteCalls {
    std::function<ssize_t(int fd, const void* data, size_t size)> Write;
    std::function<int(int fd)> Fsync;
    std::function<int(const char* from, const char* to)> Rename;
};

class TWriteFaults;

// Makes WriteWhole use calls (which must outlive their use) from its next write on; nullptr goes back
// to the system's own.
void SetWriteCalls(TBadge<TWriteFaults>, const TWriteCalls* calls);
