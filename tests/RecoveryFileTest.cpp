// The recovery file without a window: what a writer leaves is read back event for event, wherever the
// writer was cut off; a live writer's file is never taken for one left behind; damage is told apart
// from a cut.

#include "RecoveryFile.h"
#include "ExerciseFile.h"
#include "SeabedRecord.h"
#include "SurveyJournal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// Gives a test its own new folder and removes it with everything in it at the end. Declare it
// before the writers and orphans that use it: locals are destroyed in reverse order, so the folder
// then goes last.
struct TempFolder {
    TempFolder() {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/lovremina-recovery-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code error;
        // The overload with an error code does not throw on a failed removal, which matters
        // because a destructor that throws ends the program.
        fs::remove_all(path, error);
    }
    std::string path;
};

// Every kind of event, with depths and a line text that needs escaping.
SurveyJournal SampleJournal() {
    SurveyJournal journal;
    // The switch comes first because the reader refuses a tick while stopped, as the damage rows
    // further down show.
    journal.Add(JournalEvent::Switched(true, -90));
    journal.Add(JournalEvent::Ticked(10));
    journal.Add(JournalEvent::FixTaken(journal.AddText("1 \"А\"\\")));
    // The depth goes to the event added last, so it must be set before the next Add; the reader
    // refuses a fix without one.
    journal.SetLastDepth(5);
    // In doubles this is -0.30000000000000004, not the value nearest -0.3, so a writer that rounds
    // to fewer digits fails the comparison.
    journal.Add(JournalEvent::DialTurned(true, -0.1 - 0.2));
    journal.Add(JournalEvent::Ticked(10));
    journal.Add(JournalEvent::Ticked(10));
    journal.Add(JournalEvent::Ticked(10)); // the third tick after a fix lays a sounding
    journal.SetLastDepth(3);
    journal.Add(JournalEvent::LineEnded(journal.AddText("1 \"А\"\\")));
    return journal;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(RecoveryFile, ReadsBackEveryWholeEventWhereverTheWriterWasCut) {
    TempFolder folder;
    const SurveyJournal journal = SampleJournal();
    std::string bytes;
    {
        TRecoveryWriter writer(folder.path, "lovremina test", "2026-12-17T10:00:00Z");
        writer.Follow(journal, false);
        writer.Sync();
        ASSERT_TRUE(writer.Durable());
        ASSERT_TRUE(writer.Problem().empty()) << writer.Problem();
        // Read while the writer is still alive, since a writer that ends without Keep removes its
        // file.
        bytes = Slurp(writer.Path());
        writer.Keep();
    }
    const TRecoveryReading whole = ReadRecovery(bytes);
    ASSERT_TRUE(whole.Problem.empty()) << whole.Problem;
    ASSERT_TRUE(whole.Journal);
    EXPECT_TRUE(*whole.Journal == journal);
    EXPECT_FALSE(whole.Cut);
    EXPECT_EQ(whole.Started, "2026-12-17T10:00:00Z");

    // Cut at every byte: the events are those whose lines ended before the cut.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        const std::string_view kept(bytes.data(), cut);
        const TRecoveryReading reading = ReadRecovery(kept);
        ASSERT_TRUE(reading.Problem.empty()) << "cut at " << cut << ": " << reading.Problem;
        ASSERT_TRUE(reading.Journal) << cut;
        // The first line is the header and each later one an event, so three line ends before the
        // cut mean two events. A cut inside the header still has to give a journal, an empty one.
        const std::size_t lines = static_cast<std::size_t>(std::count(kept.begin(), kept.end(), '\n'));
        // Without the case for 0 the unsigned subtraction would wrap to a huge count.
        const std::size_t events = lines == 0 ? 0 : lines - 1;
        ASSERT_EQ(reading.Journal->Size(), events) << "cut at " << cut;
        for (std::size_t i = 0; i < events; ++i) {
            ASSERT_TRUE((*reading.Journal)[i] == journal[i]) << "cut at " << cut << ", event " << i;
        }
        // A cut right after a line end leaves no partial line and does not count as one. The test
        // for 0 comes first because back() on an empty view is undefined.
        EXPECT_EQ(reading.Cut, cut > 0 && kept.back() != '\n') << cut;
    }
}

// The sea bed named in the header comes back as it was chosen, to the bit; without one, none.
TEST(RecoveryFile, TheHeaderKeepsTheSeaBedItsSoundingsCameFrom) {
    TempFolder folder;
    const SurveyJournal journal = SampleJournal();
    SurveyRules::SeabedChoice bed = SurveyRules::SeabedChoice::FromSeed(12345);
    SurveyRules::Tide tide; // its points kept, so a restored exercise needs no curve's file
    tide.startHours = 0.1;
    // 1.0 / 3, like 0.1 and 0.7, has no exact binary form, so only a text with enough digits
    // brings the same bits back. The times must rise, as the reader refuses a curve that goes
    // back.
    tide.curve = {{0, 0.2}, {1.0 / 3, 0.7}, {6, -0.25}};
    bed.tide = tide;
    for (const bool withBed : {true, false}) {
        TRecoveryWriter writer(folder.path, "lovremina test", "now");
        if (withBed) {
            // Set before Follow, because the sea bed belongs to the header, which stands ahead of
            // the events.
            writer.SetSeabed(SeabedText(bed));
        }
        writer.Follow(journal, true);
        const TRecoveryReading reading = ReadRecovery(Slurp(writer.Path()));
        ASSERT_TRUE(reading.Problem.empty()) << reading.Problem;
        EXPECT_EQ(reading.Seabed.has_value(), withBed);
        if (withBed) {
            EXPECT_TRUE(*reading.Seabed == bed);
        }
    }
}

TEST(RecoveryFile, ASaveSinceTheLastEventLeavesNothingToOffer) {
    TempFolder folder;
    SurveyJournal journal = SampleJournal();
    auto writer = std::make_unique<TRecoveryWriter>(folder.path, "lovremina test", "now");
    writer->Follow(journal, true);
    writer->Saved();
    EXPECT_TRUE(ReadRecovery(Slurp(writer->Path())).Saved);
    journal.Add(JournalEvent::Switched(false, 0));
    // The writer gets the whole grown journal again, yet the file must read back equal to it:
    // events already written may not appear twice, and the mark of the save may not count as an
    // event.
    writer->Follow(journal, true);
    const TRecoveryReading after = ReadRecovery(Slurp(writer->Path()));
    EXPECT_FALSE(after.Saved);
    ASSERT_TRUE(after.Journal);
    EXPECT_TRUE(*after.Journal == journal);
}

TEST(RecoveryFile, ALiveWritersFileIsNeverTakenForOneLeftBehind) {
    TempFolder folder;
    const SurveyJournal journal = SampleJournal();
    auto first = std::make_unique<TRecoveryWriter>(folder.path, "lovremina test", "now");
    auto second = std::make_unique<TRecoveryWriter>(folder.path, "lovremina test", "now");
    first->Follow(journal, true);
    second->Follow(journal, true);
    ASSERT_NE(first->Path(), second->Path());
    EXPECT_TRUE(TOrphanedRecovery::Find(folder.path).empty());

    // One ends as a signal ends it, the other normally: only the first is left behind.
    const std::string kept = first->Path();
    first->Keep();
    first.reset();
    // The path is copied first, as the writer is gone after the reset.
    const std::string removed = second->Path();
    second.reset();
    EXPECT_FALSE(fs::exists(removed));
    {
        // The orphans hold their files for as long as this vector lives; the inner block ends that
        // hold before the last check.
        std::vector<TOrphanedRecovery> orphans = TOrphanedRecovery::Find(folder.path);
        ASSERT_EQ(orphans.size(), 1u);
        EXPECT_EQ(orphans[0].Path(), kept);
        // While this process holds it, another start would not offer it too.
        EXPECT_TRUE(TOrphanedRecovery::Find(folder.path).empty());
        const TRecoveryReading reading = orphans[0].Read();
        ASSERT_TRUE(reading.Journal);
        EXPECT_TRUE(*reading.Journal == journal);
    }
    // Reading an orphan does not use it up: once let go, the file is offered again.
    EXPECT_EQ(TOrphanedRecovery::Find(folder.path).size(), 1u);
}

TEST(RecoveryFile, DamageIsToldApartFromACut) {
    const std::string header = R"({"format":"lovremina-recovery","version":1,"program":"p","started":"s"})"
                               "\n";
    // Each row ends in a line end, so none can pass for a cut. A cut gives a journal and no
    // problem; damage must give a problem and no journal.
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"another file", "{\"format\":\"lovremina-exercise\",\"version\":1}\n[\"tick\",10]\n"},
        {"a newer version", R"({"format":"lovremina-recovery","version":2})"
                            "\n"},
        {"a line of no JSON", header + "[\"switch\",true,-90]\n[\"tick\",10\n[\"tick\",10]\n"},
        {"a speed out of range", header + "[\"switch\",true,-90]\n[\"tick\",99]\n"},
        {"a tick while stopped", header + "[\"tick\",10]\n"},
        {"a fix without its depth", header + "[\"switch\",true,-90]\n[\"fix\",\"1\"]\n"},
        {"a sea bed of no known kind",
         R"({"format":"lovremina-recovery","version":1,"program":"p","started":"s","seabed":{"kind":"lava"}})"
         "\n[\"switch\",true,-90]\n"},
        {"a tide whose curve goes back in time",
         R"({"format":"lovremina-recovery","version":1,"program":"p","started":"s","seabed":{"kind":"grid",)"
         R"("seed":1,"name":"b.tif","path":"/b.tif","sha256":")" +
             std::string(64, 'a') +
             R"(","error":0,"tide":{"start":0,"curve":[[1,0],[0.5,1]]}}})"
             "\n[\"switch\",true,-90]\n"},
        {"a sea bed that is no object",
         R"({"format":"lovremina-recovery","version":1,"program":"p","started":"s","seabed":7})"
         "\n[\"switch\",true,-90]\n"},
    };
    for (const auto& row : rows) {
        const TRecoveryReading reading = ReadRecovery(row.bytes);
        EXPECT_FALSE(reading.Problem.empty()) << row.name;
        EXPECT_FALSE(reading.Journal) << row.name;
    }
}

TEST(RecoveryFile, AFolderThatCannotBeMadeIsReportedOnceAndTheExerciseGoesOn) {
    TempFolder folder;
    const std::string blocked = folder.path + "/file";
    // The temporary stream closes at the end of this statement, so the file is in place before the
    // writer starts. A path that leads through a regular file cannot be made into a folder
    // whatever the user's rights, so the failure does not depend on who runs the test.
    std::ofstream(blocked) << "a file where the folder should be";
    TRecoveryWriter writer(blocked + "/recovery", "lovremina test", "now");
    const SurveyJournal journal = SampleJournal();
    writer.Follow(journal, true);
    EXPECT_FALSE(writer.Problem().empty());
    EXPECT_NE(writer.Problem().find(blocked), std::string::npos) << writer.Problem();
    writer.Follow(journal, true); // no second attempt, no throw
}
