#include "WholeFile.h"

#include "WriteCalls.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QRandomGenerator>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

std::atomic<const TWriteCalls*> g_standIns{nullptr};

// The system calls of one whole write: the system's own, or a test's stand-ins, chosen once when the
// write starts.
class Calls {
public:
    Calls() : m_standIns(g_standIns.load()) {}

    ssize_t Write(int fd, const void* data, size_t size) const {
        return m_standIns && m_standIns->Write ? m_standIns->Write(fd, data, size) : ::write(fd, data, size);
    }
    int Fsync(int fd) const { return m_standIns && m_standIns->Fsync ? m_standIns->Fsync(fd) : ::fsync(fd); }
    int Rename(const char* from, const char* to) const {
        return m_standIns && m_standIns->Rename ? m_standIns->Rename(from, to) : ::rename(from, to);
    }

private:
    const TWriteCalls* m_standIns;
};

TPathKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return TPathKind::File;
    }
    if (S_ISDIR(mode)) {
        return TPathKind::Folder;
    }
    if (S_ISLNK(mode)) {
        return TPathKind::SymbolicLink;
    }
    if (S_ISFIFO(mode)) {
        return TPathKind::Fifo;
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return TPathKind::Device;
    }
    return S_ISSOCK(mode) ? TPathKind::Socket : TPathKind::Unknown;
}

// A write-only device over a file descriptor that takes every byte or fails. write(2) may take only
// part of what it is offered (a signal, a file size limit, a disk filling up); the rest is offered
// again until the system takes it or says why not, and a call that takes nothing and names no error
// is a failure too. So a caller never sees a short count: a write takes all it was given or returns
// -1. The first failure sticks and every later write fails at once, so writers that do not look at
// what a write returns (an XML stream writer, the image writers, QPdfWriter) cannot hide it:
// WriteWhole asks the device afterwards.
//
// Bytes are gathered into a buffer of 64 KiB first, since the writers above send many small pieces.
class CheckedDevice : public QIODevice {
public:
    CheckedDevice(int fd, const Calls& calls) : m_fd(fd), m_calls(calls) {
        m_buffer.reserve(kBufferSize);
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    bool Failed() const { return m_failed; }
    // The system's error number of the first failure; 0 when the system took nothing and said nothing.
    int Error() const { return m_error; }

    // Hands the buffered bytes to the system.
    bool Drain() {
        if (m_failed) {
            return false;
        }
        const bool put = Put(m_buffer.data(), m_buffer.size());
        m_offset += qint64(m_buffer.size());
        m_buffer.clear();
        return put;
    }

    qint64 size() const override { return m_end; }

    bool seek(qint64 pos) override {
        if (!Drain()) {
            return false;
        }
        if (::lseek(m_fd, off_t(pos), SEEK_SET) < 0) {
            return Fail(errno);
        }
        m_offset = pos;
        return QIODevice::seek(pos);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override {
        if (m_failed) {
            return -1;
        }
        const auto length = size_t(size);
        if (m_buffer.size() + length > kBufferSize) {
            if (!Drain()) {
                return -1;
            }
        }
        if (length >= kBufferSize) {
            if (!Put(data, length)) {
                return -1;
            }
            m_offset += size;
        } else {
            m_buffer.insert(m_buffer.end(), data, data + length);
        }
        m_end = std::max(m_end, m_offset + qint64(m_buffer.size()));
        return size;
    }

private:
    static constexpr size_t kBufferSize = size_t(64) * 1024;

    bool Put(const char* data, size_t size) {
        while (size > 0) {
            errno = 0;
            const ssize_t put = m_calls.Write(m_fd, data, size);
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return Fail(put < 0 ? errno : 0);
            }
            const size_t taken = std::min(size_t(put), size);
            data += taken;
            size -= taken;
        }
        return true;
    }

    bool Fail(int error) {
        if (!m_failed) {
            m_failed = true;
            m_error = error;
            setErrorString(error ? qt_error_string(error) : QString());
        }
        return false;
    }

    int m_fd;
    const Calls& m_calls;
    std::vector<char> m_buffer;
    qint64 m_offset = 0; // where in the file the buffer starts
    qint64 m_end = 0;    // one past the furthest byte written, to the system or to the buffer
    bool m_failed = false;
    int m_error = 0;
};

// The folder part of a path in the system's encoding: "." for a bare name, "/" for a name in the root.
QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// Whether a name is one that Temporary gives: a dot, the target's name, a dot, six letters or digits
// and a tilde (".sheet.pdf.k3XzQa~").
bool IsTemporaryName(const char* name) {
    const size_t size = std::strlen(name);
    if (size < 10 || name[0] != '.' || name[size - 8] != '.' || name[size - 1] != '~') {
        return false;
    }
    for (size_t i = size - 7; i < size - 1; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// A lock of a whole file, of the open file description rather than of the process: the system lets
// go of it when the last descriptor of that opening closes, however the process ends (killed, or the
// machine stopped), and two openings conflict even within one process.
bool LockWhole(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The temporary file, from its creation until it takes the target's place; removed (and closed) when
// it goes out of scope without that, whatever ended the write early, an exception included. Its writer
// holds a write lock on it all that time, by which RemoveStaleTemporaries knows a live one.
class Temporary {
public:
    Temporary() = default;
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        if (!m_path.isEmpty() && !m_placed) {
            ::unlink(m_path.constData());
        }
        // Last: until the file has gone or taken the target's name, it is a live writer's.
        if (m_lockFd >= 0) {
            ::close(m_lockFd);
        }
    }

    // A new hidden file beside target, named after it (".sheet.pdf.k3XzQa~"), so that a file left by
    // a crash says what it was. A replacement starts readable by its owner alone and then takes the
    // old file's owner and mode, before any byte goes in; a new file gets what the umask gives.
    bool Create(const QByteArray& target, const struct stat* old) {
        const QByteArray folder = FolderOf(target);
        QByteArray name = target.mid(target.lastIndexOf('/') + 1);
        // Room for the dot, the random part and the tilde within the 255 bytes a name may have, cut
        // where no UTF-8 character is split.
        if (name.size() > 240) {
            qsizetype cut = 240;
            while (cut > 0 && (uchar(name[cut]) & 0xC0) == 0x80) {
                --cut;
            }
            name.truncate(cut);
        }
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray random(6, 'x');
            for (char& c : random) {
                c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
            }
            const QByteArray path = folder + "/." + name + "." + random + "~";
            const int fd =
                ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old ? 0600 : 0666);
            if (fd < 0) {
                if (errno != EEXIST) {
                    return false;
                }
                continue;
            }
            if (!Hold(fd, path)) {
                ::close(fd);
                continue;
            }
            m_fd = fd;
            m_path = path;
            if (old) {
                TakeOwnerAndMode(*old);
            }
            return true;
        }
        return false;
    }

    int Fd() const { return m_fd; }
    const QByteArray& Path() const { return m_path; }

    // Closes the file; false with errno when the system reports an error on closing.
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        // Linux releases the descriptor even when close is interrupted, and the bytes are synced by then.
        return ::close(fd) == 0 || errno == EINTR;
    }

    void Placed() { m_placed = true; }

private:
    // Locks the file just made, and keeps a second descriptor of the same opening, so that the lock
    // lasts past Close until the rename. Between the creation and the lock, another trainer tidying the
    // folder may have found the file unlocked: it then holds a lock of its own, and this one is
    // refused, or it has removed the name already. Either way the writer leaves that name to it and
    // makes another. Where the file system takes no locks, none tidies and the file is written as it
    // always was.
    bool Hold(int fd, const QByteArray& path) {
        if (!LockWhole(fd, F_WRLCK) && (errno == EAGAIN || errno == EACCES)) {
            return false;
        }
        struct stat made {};
        struct stat named {};
        if (::fstat(fd, &made) != 0 || ::lstat(path.constData(), &named) != 0 || !SameFile(made, named)) {
            return false;
        }
        m_lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (m_lockFd < 0) {
            ::unlink(path.constData()); // still held, and of this name
            return false;
        }
        return true;
    }

    // As root the replacement takes the old file's owner and group; an ordinary user cannot give a
    // file away, so it keeps them where it may (the group, when the user is in it) and is the user's
    // otherwise, as with any program that saves by renaming. The mode is set after the owner, since a
    // change of owner clears the set-user-ID and set-group-ID bits.
    void TakeOwnerAndMode(const struct stat& old) const {
        struct stat made {};
        if (::fstat(m_fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
            if (::fchown(m_fd, old.st_uid, old.st_gid) != 0 && made.st_gid != old.st_gid) {
                [[maybe_unused]] const int groupOnly = ::fchown(m_fd, uid_t(-1), old.st_gid);
            }
        }
        // A file system without modes (FAT) refuses; the file then stays readable by its owner alone.
        [[maybe_unused]] const int moded = ::fchmod(m_fd, old.st_mode & 07777);
    }

    int m_fd = -1;
    int m_lockFd = -1;
    QByteArray m_path;
    bool m_placed = false;
};

TWriteOutcome Failure(int error, TPathKind target) {
    return {false, error ? qt_error_string(error).toStdString() : std::string(), error, target};
}

// Makes the rename itself last through a crash. The file is in its place already, and some file
// systems cannot sync a folder, so a failure here fails nothing.
void SyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void SetWriteCalls(TBadge<TWriteFaults>, const TWriteCalls* calls) {
    g_standIns.store(calls);
}

namespace {

int RemoveStaleIn(const QByteArray& native) {
    const int dir = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return 0;
    }
    const int listed = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!listing) {
        if (listed >= 0) {
            ::close(listed);
        }
        ::close(dir);
        return 0;
    }
    const uid_t user = ::geteuid();
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsTemporaryName(entry->d_name)) {
            continue;
        }
        // Only a regular file of this user's: a link, a folder or a pipe of that name is no temporary
        // of ours, and opening a pipe would block.
        struct stat named {};
        if (::fstatat(dir, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
            named.st_uid != user) {
            continue;
        }
        const int fd =
            ::openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // A read lock is refused while a writer holds its write lock. Held, it keeps a writer that made
        // the file a moment ago from taking the name; the file is removed under it.
        struct stat opened {};
        if (::fstat(fd, &opened) == 0 && SameFile(opened, named) && LockWhole(fd, F_RDLCK) &&
            ::unlinkat(dir, entry->d_name, 0) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    ::closedir(listing);
    ::close(dir);
    return removed;
}

} // namespace

int RemoveStaleTemporaries(const std::string& folder) {
    return RemoveStaleIn(QFile::encodeName(QString::fromStdString(folder)));
}

TPathKind KindOfPath(const std::string& path, int* error) {
    struct stat status {};
    if (::lstat(QFile::encodeName(QString::fromStdString(path)).constData(), &status) != 0) {
        if (error) {
            *error = errno;
        }
        return errno == ENOENT ? TPathKind::Nothing : TPathKind::Unknown;
    }
    return KindOf(status.st_mode);
}

TWriteOutcome WriteWhole(const std::string& path, const std::function<bool(QIODevice&)>& write,
                         const std::atomic<bool>* cancelled) {
    const QByteArray target = QFile::encodeName(QString::fromStdString(path));
    // What lies there, not following a link at the end. A symbolic link is refused rather than written
    // through: the file it names lies in a folder the user did not choose and may belong to someone
    // else (as root, writing through a link that another user put in a shared folder is the classic
    // way to have root overwrite a file of the system), and replacing the link itself by a file would
    // leave the file it names as it was, which is not what saving over it means either. Refusing costs
    // one more choice in the dialog; the reason says to pick the file itself. A folder, a named pipe, a
    // device or a socket is refused too: none of them is a file that a save could replace, and opening
    // a pipe or a device to look would block or act on it.
    struct stat old {};
    const bool exists = ::lstat(target.constData(), &old) == 0;
    if (!exists && errno != ENOENT) {
        return Failure(errno, TPathKind::Unknown);
    }
    const TPathKind kind = exists ? KindOf(old.st_mode) : TPathKind::Nothing;
    if (kind != TPathKind::Nothing && kind != TPathKind::File) {
        return {false, {}, 0, kind};
    }
    // A file that its owner made read-only stays as it is, though its folder would let a new one take
    // its place. A file with other hard links gets a new one; its other names keep the old bytes.
    if (exists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0) {
        return Failure(errno, kind);
    }

    RemoveStaleIn(FolderOf(target));
    const Calls calls;
    Temporary temporary;
    if (!temporary.Create(target, exists ? &old : nullptr)) {
        return Failure(errno, kind);
    }
    CheckedDevice device(temporary.Fd(), calls);
    const bool written = write(device);
    // The device's own failure first: it names the system's reason, where write may only have given up.
    if (!device.Drain() || device.Failed()) {
        return Failure(device.Error(), kind);
    }
    if (!written) {
        return Failure(0, kind);
    }
    errno = 0;
    if (calls.Fsync(temporary.Fd()) != 0) {
        return Failure(errno, kind);
    }
    errno = 0;
    if (!temporary.Close()) {
        return Failure(errno, kind);
    }
    if (cancelled && cancelled->load()) {
        return Failure(0, kind);
    }
    errno = 0;
    if (calls.Rename(temporary.Path().constData(), target.constData()) != 0) {
        return Failure(errno, kind);
    }
    temporary.Placed();
    SyncFolder(FolderOf(target));
    return {true, {}, 0, kind};
}
