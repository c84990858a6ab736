// Seeded fuzzing of the station's reader of class messages: the messages of two trainees' exercises,
// mutated (bytes changed, JSON structure replaced by wrong types, huge numbers, deep nesting, long
// strings), cut, padded past their limits, sent under foreign or wrong topics, repeated and shuffled.
// Every input is either taken or dropped and counted; nothing crashes; every copy the station keeps
// is an exercise that could have happened, and collects as a file that reads back as that exercise.
// LOVREMINA_FUZZ_SEED picks the seed (else the clock); LOVREMINA_FUZZ_INPUTS the number of inputs
// (100,000 unless set).

#include "ClassJournals.h"
#include "ClassMessages.h"
#include "ClassRoster.h"
#include "ExerciseFile.h"
#include "JournalCheck.h"
#include "JsonMutations.h"

#include "support/FuzzSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace Classroom;

TEST(ClassMessagesFuzz, EveryMessageIsTakenOrDroppedAndCounted) {
    const std::uint64_t seed = FuzzSeed();
    const long inputs = FuzzInputs(100000);
    std::mt19937_64 random(seed);
    const auto pick = [&](std::uint64_t n) { return random() % n; };
    const std::string className = "fuzz";

    std::vector<ClassMessage> seeds;
    for (const char* trainee : {"a", "Петров"}) {
        ExerciseHeader header;
        header.Program = "lovremina 1.0.0";
        header.Saved = "2026-12-18T10:00:00+01:00";
        header.ClientWidth = 1100;
        header.ClientHeight = 740;
        header.Trainee = trainee;
        const SurveyJournal journal = RandomTraineeJournal(random, 300);
        for (ClassMessage& message : TraineeMessages(className, trainee, NewRunId(), journal, header)) {
            seeds.push_back(std::move(message));
        }
        TraineeState state;
        state.run = NewRunId();
        state.events = 12;
        state.x = 150.5;
        state.course = 90;
        state.speed = 5;
        state.line = "2";
        seeds.push_back({TraineeTopic(className, trainee, TopicKind::State), StateMessageText(state)});
        seeds.push_back({TraineeTopic(className, trainee, TopicKind::Online), OnlineMessageText(true)});
    }
    std::vector<std::string> payloads;
    for (const ClassMessage& message : seeds) {
        payloads.push_back(message.payload);
    }
    const std::vector<std::string> topicLevels = {"events", "state", "online", "exercise",
                                                  "resend", "plan",  "x",      ""};

    ClassRoster roster(className);
    long taken = 0;
    long dropped = 0;
    std::size_t next = 0; // the seeds in their order, so that exercises grow between the faults
    for (long i = 0; i < inputs; ++i) {
        const std::uint64_t how = pick(10);
        const ClassMessage& base = how < 2 ? seeds[next++ % seeds.size()] : seeds[pick(seeds.size())];
        std::string topic = base.topic;
        std::string payload = base.payload;
        switch (how) {
        case 0:
        case 1:
        case 2: // the message as sent: in order, or in a random order and repeated
            break;
        case 3: // a foreign or wrong topic
            topic = pick(2) ? "lovremina/other/trainee/a/events"
                            : "lovremina/" + className + "/trainee/" + (pick(2) ? "a" : "a/b") + "/" +
                                  topicLevels[pick(topicLevels.size())];
            break;
        case 4: // cut short or padded past any limit
            payload = pick(2) ? payload.substr(0, pick(payload.size() + 1))
                              : payload + std::string(std::size_t(1) << (10 + pick(12)), ' ');
            break;
        default: // the JSON mutated
            payload = Mutated(random, {payload});
            break;
        }
        const std::optional<Drop> drop = roster.Receive(topic, payload, i);
        drop ? ++dropped : ++taken;
        if (i % 997 == 0) {
            roster.TakeResendRequests();
        }
    }
    ASSERT_EQ(std::uint64_t(taken), roster.Taken());
    ASSERT_EQ(std::uint64_t(dropped), roster.DroppedTotal());
    for (const auto& [name, trainee] : roster.Trainees()) {
        const auto fault = SurveyRules::FirstFault(trainee->journal);
        EXPECT_FALSE(fault.has_value())
            << "seed " << seed << ": " << name << "'s copy could not have happened";
        if (const std::optional<std::string> text = roster.ExerciseText(*trainee)) {
            const ExerciseReading back = ReadExercise(*text);
            ASSERT_TRUE(back.Journal.has_value()) << "seed " << seed << ": " << back.Problem;
            EXPECT_TRUE(*back.Journal == trainee->journal) << "seed " << seed;
        }
    }
    std::printf("fuzz class messages: %ld inputs (%ld taken, %ld dropped:", inputs, taken, dropped);
    for (std::size_t d = 0; d < kDropKinds; ++d) {
        std::printf(" %s %llu", DropName(Drop(d)), static_cast<unsigned long long>(roster.Dropped(Drop(d))));
    }
    std::printf("), seed %llu: no crash, every copy an exercise\n", static_cast<unsigned long long>(seed));
    EXPECT_GT(taken, 0);
    EXPECT_GT(dropped, 0);
}
