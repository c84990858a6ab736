#pragma once

// Only test targets include this header: faults injected at the whole-file write's system calls, the
// way SQLite tests its I/O, so that every format (PDF, SVG, PNG, CSV, printing to a file) meets a short
// write, a full disk and a failed sync through the same path a real one takes.

#include "WriteCalls.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

// While it lives, every whole-file write in the process meets fault.
class TWriteFaults {
public:
    enum class Fault {
        // write(2) takes at most 7 bytes a call: no fault at all, the file must come out whole.
        Pieces,
        // The disk fills at byte At: the write that reaches it is cut short there, the next fails with
        // ENOSPC.
        FullAt,
        // At byte At, write(2) takes nothing and names no error.
        StallAt,
        // fsync fails with EIO once every byte went out.
        SyncFails,
        // The rename into place fails with EPERM.
        RenameFails,
    };

    explicit TWriteFaults(Fault fault, long long at = 0) : m_fault(fault), m_at(at) {
        m_calls.Write = [this](int fd, const void* data, size_t size) -> ssize_t {
            ++m_writes;
            size_t take = size;
            if (m_fault == Fault::Pieces) {
                take = std::min<size_t>(size, 7);
            } else if (m_fault == Fault::FullAt || m_fault == Fault::StallAt) {
                const long long room = std::max(0LL, m_at - m_taken);
                if (room == 0) {
                    if (m_fault == Fault::StallAt) {
                        return 0;
                    }
                    errno = ENOSPC;
                    return -1;
                }
                take = std::min<size_t>(size, size_t(room));
            }
            const ssize_t put = ::write(fd, data, take);
            m_taken += put > 0 ? put : 0;
            return put;
        };
        m_calls.Fsync = [this](int fd) {
            if (m_fault == Fault::SyncFails) {
                errno = EIO;
                return -1;
            }
            return ::fsync(fd);
        };
        m_calls.Rename = [this](const char* from, const char* to) {
            if (m_fault == Fault::RenameFails) {
                errno = EPERM;
                return -1;
            }
            return std::rename(from, to);
        };
        SetWriteCalls({}, &m_calls);
    }
    ~TWriteFaults() { SetWriteCalls({}, nullptr); }
    TWriteFaults(const TWriteFaults&) = delete;
    TWriteFaults& operator=(const TWriteFaults&) = delete;

    // The calls to write(2) made, and the bytes the system took, so far.
    long long Writes() const { return m_writes; }
    long long Taken() const { return m_taken; }

private:
    Fault m_fault;
    long long m_at;
    long long m_writes = 0;
    long long m_taken = 0;
    TWriteCalls m_calls;
};
