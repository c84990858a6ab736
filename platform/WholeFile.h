#pragma once

// The one write through which every file the program makes goes: whole or not at all. Qt-facing (the
// caller fills a QIODevice); the layers that build on it use Qt privately.

#include <atomic>
#include <functional>
#include <string>

class QIODevice;

// What lies at a path, as far as putting a file there goes. A symbolic link at the path's end is not
// followed: it is what lies there.
enum class TPathKind { Nothing, File, Folder, SymbolicLink, Fifo, Device, Socket, Unknown };

// What lies at path; Unknown when the system cannot say (a part of the path is a file, no permission
// to look), with the system's error number in *error when error is given.
TPathKind KindOfPath(const std::string& path, int* error = nullptr);

struct TWriteOutcome {
    bool Written = false;
    // Why the file was not written, as the system says it; empty when write itself gave up or the
    // system said nothing.
    std::string Reason;
    // The system's error number where the failing step left one, else 0.
    int Error = 0;
    // What lay at the path. Anything but Nothing and File is refused before a byte is written.
    TPathKind Target = TPathKind::Nothing;
};

// Writes a file whole or not at all. write fills a device over a new temporary file in the target's
// folder; every byte is checked as it goes to the system, so a write cut short is an error even when
// write itself did not look (the device remembers the first failure and refuses all later writes).
// Then the file is flushed and synced, and renamed over the target only when all of that succeeded.
// On any failure, or when write returns false or throws, the temporary file is removed and the
// target stays as it was.
//
// Only a missing target or a regular file is written: a folder, a symbolic link, a named pipe, a device
// or a socket is refused (TWriteOutcome::Target says which). A replaced file keeps its mode and, where
// the system allows it (as root), its owner and group. Safe to call from any thread.
//
// cancelled, when given, is another thread's word that the file is no longer wanted: once write has
// returned and the file is synced, it is looked at last before the rename, and when set the write
// fails as if write had returned false.
TWriteOutcome WriteWhole(const std::string& path, const std::function<bool(QIODevice&)>& write,
                         const std::atomic<bool>* cancelled = nullptr);

// Removes from folder the temporary files of writes that never ended (their program was killed, or
// the machine stopped, mid-way), and nothing else: only regular files of this user's named as
// WriteWhole names its temporaries, and of those only the ones no writer holds. A write holds a lock
// on its temporary file from its creation until it has taken the target's place or gone, and the
// system lets go of a lock when its holder ends, however it ends, so a temporary that nobody holds is
// one whose writer is gone, whichever process or machine it ran on. (A process id in the name could
// not say as much: ids are reused, and mean nothing on another machine that shares the folder.)
// WriteWhole tidies the target's folder so before each write. Returns how many files it removed.
int RemoveStaleTemporaries(const std::string& folder);
