/*
 * Keeps a running exercise's journal in a locked file, and finds and reads such files once their
 * writers are gone. The writer turns new journal events into lines in m_pending, writes them to
 * the descriptor, then syncs; the file is made, with a header line first, when the first event is
 * followed. ReadRecovery takes the lines back in the same order into a new journal.
 * TOrphanedRecovery holds the descriptor, and with it the lock, from Find until it is destroyed,
 * so reading, removing or setting aside happens under that lock. The first failure of a writer is
 * kept in m_problem and stops further writing.
 */
#include "RecoveryFile.h"

#include "ExerciseFile.h"
#include "SeabedRecord.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFormatName = "lovremina-recovery";
constexpr int kFormatVersion = 1;
// FileName puts this at the end of each name and Find looks for it there, so a change hides the
// files already left behind.
constexpr std::string_view kSuffix = ".lovremina-journal";
// Lines gather in memory between syncs; past this much they are written anyway.
constexpr std::size_t kGatherLimit = std::size_t(1) << 20;

// Control characters are dropped, not escaped: "a", a line feed and "b" come out as "ab". The
// header thus stays on one line, which ReadRecovery needs, as it ends the header at the first line
// feed.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
        }
        if (static_cast<unsigned char>(ch) >= 0x20) {
            out += ch;
        }
    }
    return out + '"';
}

// The random part keeps two trainers of one process id (in two containers sharing a home) apart.
std::string FileName() {
    std::random_device device;
    const auto random = (std::uint64_t(device()) << 32) | device();
    char text[64];
    std::snprintf(text, sizeof text, "%ld-%016llx", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(random));
    return std::string(text) + std::string(kSuffix);
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped, and a call
// interrupted by a signal is repeated. On failure errno is left for the caller, and part of the
// data may already be in the file.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

std::string DefaultRecoveryFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // Only an absolute path counts as a state home; a relative one is ignored, as desktops do.
    if (state && state[0] == '/') {
        return (fs::path(state) / "lovremina" / "recovery").string();
    }
    const char* home = std::getenv("HOME");
    return (fs::path(home && home[0] == '/' ? home : "/tmp") / ".local" / "state" / "lovremina" / "recovery")
        .string();
}

// ---- Writing ------------------------------------------------------------------------------------

TRecoveryWriter::TRecoveryWriter(std::string folder, std::string program, std::string started)
    : m_folder(std::move(folder)), m_program(std::move(program)), m_started(std::move(started)) {}

// The name is removed before the descriptor is closed. The lock lasts until the close, so in
// between no other start can find the file and take it for one left behind.
TRecoveryWriter::~TRecoveryWriter() {
    if (m_fd < 0) {
        return;
    }
    if (!m_keep) {
        ::unlink(m_path.c_str());
    }
    ::close(m_fd);
}

// Setting m_problem is what stops Follow, Sync and Saved from then on. The gathered lines are
// dropped and their memory released, since nothing will write them. The message names the folder
// until a file has been made.
void TRecoveryWriter::Fail(const std::string& what, int error) {
    m_problem = what + (m_path.empty() ? " в папке «" + m_folder + "»" : " «" + m_path + "»") + ": " +
                std::strerror(error);
    m_pending.clear();
    m_pending.shrink_to_fit();
}

bool TRecoveryWriter::Open() {
    std::error_code error;
    fs::create_directories(m_folder, error);
    if (error) {
        Fail("Не удалось создать папку для файла восстановления", error.value());
        return false;
    }
    // Only the user reads it: the line names and the trainee's work are theirs.
    ::chmod(m_folder.c_str(), 0700);
    const std::string path = (fs::path(m_folder) / FileName()).string();
    // O_EXCL makes a name already taken an error rather than a file shared by two writers.
    // O_CLOEXEC keeps a program started from this one from inheriting the descriptor, which would
    // hold the lock after the writer is gone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        Fail("Не удалось создать файл восстановления", errno);
        return false;
    }
    m_path = path;
    m_fd = fd;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        Fail("Не удалось заблокировать файл восстановления", errno);
        return false;
    }
    std::string header = "{\"format\":\"" + std::string(kFormatName) +
                         "\",\"version\":" + std::to_string(kFormatVersion) +
                         ",\"program\":" + Quoted(m_program) + ",\"started\":" + Quoted(m_started) +
                         (m_seabed.empty() ? std::string() : ",\"seabed\":" + m_seabed) + "}\n";
    // The header goes in front of anything pending because ReadRecovery takes the first line for
    // it. It only gathers here and reaches the file with the next write.
    m_pending.insert(0, header);
    return true;
}

bool TRecoveryWriter::WritePending() {
    if (m_pending.empty()) {
        return true;
    }
    if (!WriteAll(m_fd, m_pending.data(), m_pending.size())) {
        Fail("Не удалось записать файл восстановления", errno);
        return false;
    }
    m_pending.clear();
    m_unsynced = true;
    return true;
}

// m_events is the place reached in the journal, so each call must be given the same growing
// journal: with 9 taken and 12 there, events 9, 10 and 11 are added. Without durable, the lines
// stay in memory until Sync runs or kGatherLimit is reached.
void TRecoveryWriter::Follow(const SurveyJournal& journal, bool durable) {
    if (!m_problem.empty() || journal.Size() <= m_events) {
        return;
    }
    if (m_fd < 0 && !Open()) {
        return;
    }
    for (; m_events < journal.Size(); ++m_events) {
        AppendEventText(m_pending, journal, journal[m_events]);
        m_pending += '\n';
    }
    if (durable) {
        Sync();
    } else if (m_pending.size() >= kGatherLimit) {
        WritePending();
    }
}

void TRecoveryWriter::Sync() {
    // WritePending runs inside this condition and must come before the test of m_unsynced, which
    // it sets when it has written something.
    if (m_fd < 0 || !m_problem.empty() || !WritePending() || !m_unsynced) {
        return;
    }
    if (::fdatasync(m_fd) != 0) {
        Fail("Не удалось сохранить на диск файл восстановления", errno);
        return;
    }
    m_unsynced = false;
}

// The marker follows the events taken so far, as in ["saved",12]. ReadRecovery looks at its first
// characters and its position, not at the count.
void TRecoveryWriter::Saved() {
    if (m_fd < 0 || !m_problem.empty()) {
        return;
    }
    m_pending += "[\"saved\"," + std::to_string(m_events) + "]\n";
    Sync();
}

void TRecoveryWriter::Keep() {
    // Set before the sync, so the destructor leaves the file in place even if syncing fails.
    m_keep = true;
    Sync();
}

// ---- Reading ------------------------------------------------------------------------------------

TRecoveryReading ReadRecovery(std::string_view bytes) {
    TRecoveryReading reading;
    const auto refuse = [&reading](std::string problem) {
        reading.Problem = std::move(problem);
        return reading;
    };
    std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) {
        // Not even the header is whole: its writer ended before the first event reached the file.
        reading.Cut = !bytes.empty();
        // An empty journal, as opposed to none, says that the file was readable and held no
        // events.
        reading.Journal.emplace();
        return reading;
    }
    const std::string_view headerText = bytes.substr(0, end);
    QJsonParseError error{};
    const QJsonDocument header = QJsonDocument::fromJson(
        QByteArray::fromRawData(headerText.data(), static_cast<qsizetype>(headerText.size())), &error);
    const QJsonObject object = header.object();
    if (error.error != QJsonParseError::NoError || !header.isObject() ||
        object.value(QStringLiteral("format")).toString().toStdString() != kFormatName) {
        return refuse("это не файл восстановления: первая строка — не его заголовок");
    }
    // A missing version, or one that is not a number, becomes 0 and so is refused below.
    const double version = object.value(QStringLiteral("version")).toDouble();
    if (version != kFormatVersion) {
        return refuse("версия формата файла восстановления не " + std::to_string(kFormatVersion));
    }
    reading.Program = object.value(QStringLiteral("program")).toString().toStdString();
    reading.Started = object.value(QStringLiteral("started")).toString().toStdString();
    if (object.contains(QStringLiteral("seabed"))) {
        const QJsonValue value = object.value(QStringLiteral("seabed"));
        const QByteArray text = value.isObject()
                                    ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                                    : QByteArray("null");
        SeabedReading bed =
            ReadSeabed(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        if (!bed.Choice) {
            return refuse("в заголовке файла восстановления неверно дно: " + bed.Problem);
        }
        reading.Seabed = std::move(bed.Choice);
    }

    SurveyJournal journal;
    std::size_t at = end + 1;
    while (at < bytes.size()) {
        end = bytes.find('\n', at);
        if (end == std::string_view::npos) {
            reading.Cut = true;
            break;
        }
        const std::string_view line = bytes.substr(at, end - at);
        at = end + 1;
        // Each whole line sets this anew, so the last one decides: a marker followed by an event
        // gives false, an event followed by a marker gives true.
        reading.Saved = line.rfind("[\"saved\",", 0) == 0;
        if (reading.Saved) {
            continue;
        }
        if (std::string problem = ReadEventText(journal, line, journal.Size()); !problem.empty()) {
            return refuse(std::move(problem));
        }
    }
    if (std::string problem = JournalFaultText(journal); !problem.empty()) {
        return refuse(std::move(problem));
    }
    reading.Journal = std::move(journal);
    return reading;
}

// ---- Files left behind --------------------------------------------------------------------------

TOrphanedRecovery::TOrphanedRecovery(std::string path, int fd, long long modified)
    : m_path(std::move(path)), m_fd(fd), m_modified(modified) {}

// The source is left with -1, so its destructor does not close the descriptor and drop the lock
// that now belongs to this object.
TOrphanedRecovery::TOrphanedRecovery(TOrphanedRecovery&& other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)), m_modified(other.m_modified) {}

TOrphanedRecovery& TOrphanedRecovery::operator=(TOrphanedRecovery&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
        m_modified = other.m_modified;
    }
    return *this;
}

TOrphanedRecovery::~TOrphanedRecovery() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// A folder that is missing or cannot be read ends the loop at once and gives an empty list.
// Subfolders are not entered, which is why files moved to "kept" are not offered again.
std::vector<TOrphanedRecovery> TOrphanedRecovery::Find(const std::string& folder) {
    std::vector<TOrphanedRecovery> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.size() <= kSuffix.size() ||
            name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
            continue;
        }
        // O_NOFOLLOW: a link planted in the folder is never read through.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        // The checks use the open descriptor, not the path, so the file examined, locked and later
        // read is the same one even if its name changes hands.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Not a file, or its writer is alive.
            ::close(fd);
            continue;
        }
        found.push_back(TOrphanedRecovery(path.string(), fd, static_cast<long long>(info.st_mtime)));
    }
    std::sort(found.begin(), found.end(), [](const TOrphanedRecovery& a, const TOrphanedRecovery& b) {
        return a.m_modified > b.m_modified;
    });
    return found;
}

// pread takes its own offset and leaves the descriptor's position alone, so Read can be repeated.
// A file of 150000 bytes comes as at least three pieces, and a read of 0 bytes marks the end.
TRecoveryReading TOrphanedRecovery::Read() const {
    std::string bytes;
    char buffer[1 << 16];
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(m_fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            TRecoveryReading reading;
            reading.Problem = std::string("файл не читается: ") + std::strerror(errno);
            return reading;
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    return ReadRecovery(bytes);
}

void TOrphanedRecovery::Remove() {
    ::unlink(m_path.c_str());
}

// The rename overwrites the error of creating the folder, so its outcome alone decides the result;
// without the folder it fails too. m_path keeps the old place.
std::string TOrphanedRecovery::SetAside() {
    const fs::path from(m_path);
    const fs::path kept = from.parent_path() / "kept";
    std::error_code error;
    fs::create_directories(kept, error);
    const fs::path to = kept / from.filename();
    fs::rename(from, to, error);
    return error ? std::string() : to.string();
}
