// Seeking in a replayed journal: every moment, reached from the copies kept on the way, is the moment
// a replay from the start reaches. No Qt in this target.

#include "ExerciseReplay.h"
#include "ExerciseEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>

using namespace SurveyRules;

namespace {

TextRules Texts() {
    return PlainTexts();
}

// A seeded exercise as a trainee runs one: mostly ticks, turns, fixes, now and then an end of line,
// some with a line text that is no number.
void AddRandomEvents(SurveyJournal& journal, std::mt19937& random, std::size_t count) {
    const auto pick = [&](unsigned n) { return unsigned(random() % n); };
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned kind = pick(100);
        if (kind < 70) {
            journal.Add(JournalEvent::Ticked(double(1 + pick(10))));
            journal.SetLastDepth(int(pick(10)));
        } else if (kind < 80) {
            journal.Add(JournalEvent::DialTurned(pick(4) != 0, double(pick(36000)) / 100 - 180));
        } else if (kind < 83) {
            journal.Add(JournalEvent::Switched(pick(4) != 0, double(pick(36000)) / 100 - 180));
        } else if (kind < 97) {
            journal.Add(JournalEvent::FixTaken(journal.AddText(pick(2) ? "3" : "г")));
            journal.SetLastDepth(int(pick(10)));
        } else {
            journal.Add(JournalEvent::LineEnded(journal.AddText(pick(5) ? std::to_string(pick(99)) : "x")));
        }
    }
}

void ExpectSame(const ExerciseModel& seek, const ExerciseModel& full, std::size_t count) {
    SCOPED_TRACE("after " + std::to_string(count) + " events");
    EXPECT_EQ(seek.chart, full.chart);
    EXPECT_EQ(seek.tracing, full.tracing);
    EXPECT_EQ(seek.fixesX, full.fixesX);
    EXPECT_EQ(seek.fixesY, full.fixesY);
    EXPECT_EQ(seek.line, full.line);
    EXPECT_EQ(seek.marker.x, full.marker.x);
    EXPECT_EQ(seek.marker.y, full.marker.y);
    EXPECT_EQ(seek.markerRotation, full.markerRotation);
    EXPECT_EQ(seek.running, full.running);
    EXPECT_EQ(seek.n, full.n);
    EXPECT_EQ(seek.X, full.X);
    EXPECT_EQ(seek.Y, full.Y);
    EXPECT_EQ(seek.x0, full.x0);
    EXPECT_EQ(seek.y0, full.y0);
    EXPECT_EQ(seek.rasst, full.rasst);
    EXPECT_EQ(seek.u, full.u);
    EXPECT_EQ(seek.sonar, full.sonar);
}

} // namespace

TEST(ExerciseReplay, EveryMomentEqualsAReplayFromTheStart) {
    std::mt19937 random(7);
    SurveyJournal journal;
    AddRandomEvents(journal, random, 5000);
    ExerciseReplay replay(journal, Texts());
    replay.CatchUp();
    ASSERT_EQ(replay.Events(), journal.Size());
    const std::size_t every = ExerciseReplay::kCheckpointEvery;
    for (const std::size_t count : {std::size_t(0), std::size_t(1), every - 1, every, every + 1,
                                    3 * every + 17, journal.Size() - 1, journal.Size()}) {
        ExpectSame(replay.ModelAt(count), ReplayRules(journal, count, Texts()), count);
    }
    // Backwards after forwards changes nothing: a moment depends on its count alone.
    ExpectSame(replay.ModelAt(every + 1), ReplayRules(journal, every + 1, Texts()), every + 1);
}

TEST(ExerciseReplay, FollowsAJournalThatGrows) {
    std::mt19937 random(11);
    SurveyJournal journal;
    ExerciseReplay replay(journal, Texts());
    for (const std::size_t more : {std::size_t(10), std::size_t(1500), std::size_t(1), std::size_t(2100)}) {
        AddRandomEvents(journal, random, more);
        replay.CatchUp();
        ASSERT_EQ(replay.Events(), journal.Size());
        ExpectSame(replay.ModelAt(journal.Size()), ReplayRules(journal, journal.Size(), Texts()),
                   journal.Size());
    }
    // A count past the events replayed stops at them.
    const ReplayMoment end = replay.At(journal.Size() + 100);
    EXPECT_EQ(end.chartItems, replay.Chart().size());
    EXPECT_EQ(end.tracingItems, replay.Tracing().size());
    EXPECT_FALSE(replay.Chart().empty());
}
