#pragma once

// The recovery file: while an exercise runs, its journal goes to a file of its own in the user's state
// folder, a line an event (docs/RECOVERY-FORMAT.md), so that a crash, a kill or a power cut loses at
// most the last second of it. A normal end removes the file; the next start offers back one that its
// writer left behind.
//
// Each writer holds a lock on its file for as long as it lives. That is how a start tells a file left
// behind from one that another trainer, running now, is writing: the kernel drops the lock of a
// process that dies however it dies.

#include "Seabed.h"
#include "SurveyJournal.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// $XDG_STATE_HOME/lovremina/recovery, by default ~/.local/state/lovremina/recovery.
std::string DefaultRecoveryFolder();

class TRecoveryWriter {
public:
    // Nothing is created until the first event comes.
    TRecoveryWriter(std::string folder, std::string program, std::string started);
    ~TRecoveryWriter();
    TRecoveryWriter(const TRecoveryWriter&) = delete;
    TRecoveryWriter& operator=(const TRecoveryWriter&) = delete;

    // Takes the events of the journal that the file lacks. They are written at once when durable is
    // set, and otherwise when Sync runs or enough of them have gathered.
    void Follow(const SurveyJournal& journal, bool durable);
    // The sea bed the exercise sounds, as the exercise file writes it (SeabedText), for the header;
    // empty for the random digit. Taken when the file is made, at the first event.
    void SetSeabed(std::string text) { m_seabed = std::move(text); }
    // Writes what has gathered and makes the file reach the disk.
    void Sync();
    // The exercise was saved whole: a file left behind now asks nothing at the next start.
    void Saved();
    // The program ends without a normal quit (a signal): the file stays, durable, for the next start.
    void Keep();

    // The file, once made.
    const std::string& Path() const { return m_path; }
    // Why the file could not be kept; empty while it works. Once it fails it stops trying.
    const std::string& Problem() const { return m_problem; }
    // Whether every event followed is on the disk.
    bool Durable() const { return m_pending.empty() && !m_unsynced; }

private:
    bool Open();
    void Fail(const std::string& what, int error);
    bool WritePending();

    std::string m_folder;
    std::string m_program;
    std::string m_started;
    std::string m_seabed;
    std::string m_path;
    int m_fd = -1;
    std::size_t m_events = 0; // events taken from the journal
    std::string m_pending;    // their lines not yet written
    bool m_unsynced = false;  // written, not yet synced
    bool m_keep = false;
    std::string m_problem;
};

struct TRecoveryReading {
    std::optional<SurveyJournal> Journal; // every whole event, when the file could be read
    std::string Program;
    std::string Started;
    std::optional<SurveyRules::SeabedChoice> Seabed; // the sea bed its soundings came from, if any
    bool Saved = false;  // nothing happened since the exercise was last saved whole
    bool Cut = false;    // the last line was cut off in the middle, and is left out
    std::string Problem; // in Russian, when the file is damaged
};

// Reads a recovery file's bytes. A last line without its end is a write cut short by the end of the
// writer, not damage: the events before it are whole.
TRecoveryReading ReadRecovery(std::string_view bytes);

// A recovery file whose writer is gone, locked by this process while it decides what to do with it, so
// that two trainers starting at once never both offer it.
class TOrphanedRecovery {
public:
    // The folder's files whose writers are gone, the newest first.
    static std::vector<TOrphanedRecovery> Find(const std::string& folder);

    TOrphanedRecovery(TOrphanedRecovery&& other) noexcept;
    TOrphanedRecovery& operator=(TOrphanedRecovery&& other) noexcept;
    ~TOrphanedRecovery();

    const std::string& Path() const { return m_path; }
    TRecoveryReading Read() const;
    // Once its exercise lives on in a writer of this process.
    void Remove();
    // Moves it into the folder's "kept" folder, where no start looks; the new place, or empty.
    std::string SetAside();

private:
    TOrphanedRecovery(std::string path, int fd, long long modified);

    std::string m_path;
    int m_fd = -1;
    long long m_modified = 0;
};
