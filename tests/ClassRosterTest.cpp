// The station's copy of a class, fed messages as the broker would deliver them: a trainee's stream in
// order gives its exercise exactly; every message of the wrong kind, size, form, order or place is
// dropped, counted by its reason, and leaves the exercise as it was.

#include "ClassRoster.h"
#include "ClassDebrief.h"
#include "ClassJournals.h"
#include "ClassMessages.h"
#include "CsvText.h"
#include "ExerciseFile.h"
#include "Survey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace Classroom;

namespace {

const std::string kClass = "hydro-1";
// A run id here is 16 hexadecimal digits. The row below that sends "xyz" in its place is refused
// as Malformed, so a replacement id has to keep this form.
const std::string kRun = "0123456789abcdef";

// Everything but the name is constant, so two calls for one trainee give equal headers. The tests
// depend on this: one call goes into the message stream and a second builds the expected file
// text, and the two texts are compared whole.
ExerciseHeader Header(const std::string& trainee) {
    ExerciseHeader header;
    header.Program = "lovremina 1.0.0";
    header.Saved = "2026-12-18T10:00:00+01:00";
    header.ClientWidth = 1100;
    header.ClientHeight = 740;
    header.Trainee = trainee;
    return header;
}

// The generator is local and seeded by the argument, so a journal depends only on its two
// arguments and not on which tests ran before. Tests that need journals with different content
// pass different seeds.
SurveyJournal Journal(std::size_t events, std::uint64_t seed = 7) {
    std::mt19937_64 random(seed);
    return RandomTraineeJournal(random, events);
}

} // namespace

TEST(ClassRoster, AStreamInOrderGivesTheTraineesExerciseFileByteForByte) {
    const SurveyJournal journal = Journal(400);
    ClassRoster roster(kClass);
    for (const ClassMessage& message : TraineeMessages(kClass, "Иванов", kRun, journal, Header("Иванов"))) {
        // Receive returns an empty optional for a message it took and the reason for one it
        // dropped. The assertion stops at the first drop, because later events would then fail
        // only as a consequence of the gap.
        ASSERT_FALSE(roster.Receive(message.topic, message.payload, 0).has_value()) << message.payload;
    }
    ASSERT_EQ(roster.Trainees().size(), 1u);
    const TraineeRecord& trainee = *roster.Trainees().at("Иванов");
    EXPECT_TRUE(trainee.journal == journal);
    // ExerciseText gives an optional, so this comparison also fails when the roster has no file to
    // offer.
    EXPECT_EQ(roster.ExerciseText(trainee), ExerciseFileText(journal, Header("Иванов")));
    EXPECT_EQ(roster.DroppedTotal(), 0u);
}

// Each row is one message sent to a roster that already holds a header and event 0, so the next
// number it expects is 1. Rows about other faults therefore carry number 1 where they carry an
// event, leaving order out of the question.
TEST(ClassRoster, MessagesDroppedAndCountedByTheirReason) {
    const SurveyJournal journal = Journal(50);
    const std::string events = TraineeTopic(kClass, "a", TopicKind::Events);
    const std::string state = TraineeTopic(kClass, "a", TopicKind::State);
    const std::string event0 = EventMessageText(kRun, 0, journal, journal[0]);
    const std::string event1 = EventMessageText(kRun, 1, journal, journal[1]);
    struct Row {
        const char* proves;
        std::string topic;
        std::string payload;
        Drop drop;
    };
    // An event is written together with the journal that holds it, so each special event gets a
    // small journal of its own. These journals only supply message text and are never fed to the
    // roster as a whole.
    SurveyJournal tickWhileStopped;
    tickWhileStopped.Add(JournalEvent::Ticked(5));
    // A tick of 11 is refused for its form, while the tick of 5 above gets past that check and is
    // refused only because the vessel is stopped. The two rows keep Malformed and Impossible
    // apart.
    SurveyJournal outOfRange;
    outOfRange.Add(JournalEvent::Ticked(11));
    TraineeState goodState;
    goodState.run = kRun;
    goodState.events = 3;
    goodState.line = "1";
    // The size rows sit just over their limits: 256 KiB of spaces plus the event itself, and 65
    // KiB for a state. The state row is nothing but spaces, which is no JSON either, yet it must
    // count as Oversized, so size is judged before form. The unknown field row cuts the closing
    // brace and adds it again after the new field, so the text stays valid JSON and only the field
    // is at fault.
    const std::vector<Row> rows = {
        {"another class's topic", TraineeTopic("other", "a", TopicKind::Events), event1, Drop::Foreign},
        {"a topic outside the program's", "sensors/a/events", event1, Drop::Foreign},
        {"a trainee's name with a wildcard", "lovremina/" + kClass + "/trainee/+/events", event1,
         Drop::Foreign},
        {"the station's own request to send again", TraineeTopic(kClass, "a", TopicKind::Resend), event1,
         Drop::Foreign},
        {"an event of more than 256 KiB", events, event1 + std::string(256 << 10, ' '), Drop::Oversized},
        {"a state of more than 64 KiB", state, std::string(65 << 10, ' '), Drop::Oversized},
        {"no JSON", events, "{\"run\":", Drop::Malformed},
        {"an unknown field", events, event1.substr(0, event1.size() - 1) + ",\"x\":1}", Drop::Malformed},
        {"a field twice", events,
         "{\"run\":\"" + kRun + "\",\"run\":\"" + kRun + "\",\"seq\":1,\"event\":[\"tick\",5]}",
         Drop::Malformed},
        {"a sequence number below 0", events, "{\"run\":\"" + kRun + "\",\"seq\":-1,\"event\":[\"tick\",5]}",
         Drop::Malformed},
        {"a sequence number with a fraction", events,
         "{\"run\":\"" + kRun + "\",\"seq\":1.5,\"event\":[\"tick\",5]}", Drop::Malformed},
        {"a run that is no run", events, "{\"run\":\"xyz\",\"seq\":1,\"event\":[\"tick\",5]}",
         Drop::Malformed},
        {"a speed out of range", events, EventMessageText(kRun, 1, outOfRange, outOfRange[0]),
         Drop::Malformed},
        {"a state with a course past 360", state,
         [&] {
             // The text replaced is 10 characters long and relies on goodState leaving its course
             // at 0. If the state were written differently, find would return npos and replace
             // would throw, so a change of format shows up here.
             std::string text = StateMessageText(goodState);
             return text.replace(text.find("\"course\":0"), 10, "\"course\":361");
         }(),
         Drop::Malformed},
        {"a state missing a field", state, "{\"run\":\"" + kRun + "\",\"events\":1}", Drop::Malformed},
        {"the event already taken", events, event0, Drop::Duplicate},
        {"an event past one missing", events, EventMessageText(kRun, 2, journal, journal[2]),
         Drop::OutOfOrder},
        {"a tick while the vessel is stopped", events,
         EventMessageText(kRun, 1, tickWhileStopped, tickWhileStopped[0]), Drop::Impossible},
    };
    // Every row gets a fresh roster, which is why its counters can be compared with exactly 1.
    for (const Row& row : rows) {
        ClassRoster roster(kClass);
        ASSERT_FALSE(roster.Receive(TraineeTopic(kClass, "a", TopicKind::Header),
                                    HeaderMessageText(kRun, Header("a")), 0));
        // The switch turned off: a tick after it could not have happened.
        SurveyJournal off;
        off.Add(JournalEvent::Switched(false, 0));
        ASSERT_FALSE(roster.Receive(events, EventMessageText(kRun, 0, off, off[0]), 0));
        const std::optional<Drop> drop = roster.Receive(row.topic, row.payload, 0);
        ASSERT_TRUE(drop.has_value()) << row.proves;
        EXPECT_EQ(*drop, row.drop) << row.proves;
        // The count for the reason and the total must both be 1, so the message was counted once
        // and under no second reason.
        EXPECT_EQ(roster.Dropped(row.drop), 1u) << row.proves;
        EXPECT_EQ(roster.DroppedTotal(), 1u) << row.proves;
        EXPECT_EQ(roster.Trainees().at("a")->journal.Size(), 1u) << row.proves;
        // The exercise takes its next event as if nothing had come between.
        SurveyJournal on;
        // Number 1 must still be free after the drop. This holds for the row that sent number 2 as
        // well: an event past a gap does not move the expected number forward.
        on.Add(JournalEvent::Switched(true, 0));
        EXPECT_FALSE(roster.Receive(events, EventMessageText(kRun, 1, on, on[0]), 0)) << row.proves;
    }
}

TEST(ClassRoster, AGapIsAskedForOnceAndFilledByTheEventsSentAgain) {
    const SurveyJournal journal = Journal(30);
    // The header is message 0, so event n is message n + 1. The loops below are shifted by one for
    // that reason: messages 11 to 20, which are skipped, carry events 10 to 19.
    const std::vector<ClassMessage> messages = TraineeMessages(kClass, "b", kRun, journal, Header("b"));
    ClassRoster roster(kClass);
    // The header and events 0 to 9 arrive, 10 to 19 are lost, 20 to 29 arrive.
    for (std::size_t i = 0; i <= 10; ++i) {
        ASSERT_FALSE(roster.Receive(messages[i].topic, messages[i].payload, 0));
    }
    for (std::size_t i = 21; i < messages.size(); ++i) {
        // Each event past the gap is dropped, not held back for later, so the sender has to repeat
        // these as well as the lost ones.
        EXPECT_EQ(roster.Receive(messages[i].topic, messages[i].payload, 100), Drop::OutOfOrder);
    }
    // Several events came too early, but they make a single request, and it names the first
    // missing event, 10, rather than the last one seen.
    const auto asked = roster.TakeResendRequests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "b");
    EXPECT_EQ(asked[0].second.run, kRun);
    EXPECT_EQ(asked[0].second.from, 10u);
    // Taking the requests clears them. With no message in between, a second call has nothing to
    // give.
    EXPECT_TRUE(roster.TakeResendRequests().empty());
    // Sent again from 10: the copy is whole, nothing twice.
    for (std::size_t i = 11; i < messages.size(); ++i) {
        // Events from 20 on were refused earlier and are taken now, because each one is the next
        // in order when it arrives. A refused event leaves no trace that would make its repeat a
        // Duplicate.
        EXPECT_FALSE(roster.Receive(messages[i].topic, messages[i].payload, 200));
    }
    EXPECT_TRUE(roster.Trainees().at("b")->journal == journal);
    // The header was sent only once, before the gap, and must still be there for the file text.
    EXPECT_EQ(roster.ExerciseText(*roster.Trainees().at("b")), ExerciseFileText(journal, Header("b")));
}

TEST(ClassRoster, ANewRunStartsANewCopyAndALateEventOfTheOldOneIsDropped) {
    const SurveyJournal first = Journal(20, 1);
    const SurveyJournal second = Journal(10, 2);
    const std::string otherRun = "fedcba9876543210";
    ClassRoster roster(kClass);
    for (const ClassMessage& message : TraineeMessages(kClass, "c", kRun, first, Header("c"))) {
        ASSERT_FALSE(roster.Receive(message.topic, message.payload, 0));
    }
    // The trainee's name is the same and only the run id differs. That is enough for the roster to
    // replace the copy instead of treating these events, numbered from 0 again, as repeats.
    for (const ClassMessage& message : TraineeMessages(kClass, "c", otherRun, second, Header("c"))) {
        ASSERT_FALSE(roster.Receive(message.topic, message.payload, 0));
    }
    EXPECT_TRUE(roster.Trainees().at("c")->journal == second);
    // Number 20 would have been the next event of the first run, and it lies past the ten events
    // asked for in the second. Judged by number against the current copy it would be OutOfOrder,
    // so Duplicate shows that the earlier run is recognised by its id.
    EXPECT_EQ(roster.Receive(TraineeTopic(kClass, "c", TopicKind::Events),
                             EventMessageText(kRun, 20, first, first[19]), 0),
              Drop::Duplicate);
    EXPECT_TRUE(roster.Trainees().at("c")->journal == second);
}

TEST(ClassAddress, ReadsHostPortAndClass) {
    struct Row {
        const char* url;
        const char* host;
        int port;
        const char* className;
        bool tls;
    };
    // Without a port, mqtt gives 1883 and mqtts gives 8883; a port in the address overrides
    // either. The last row shows that TLS follows the scheme and not the port: mqtts on 1883 is
    // still TLS. The brackets around an IPv6 host are not part of the host that is read.
    for (const Row& row : {Row{"mqtt://127.0.0.1:18830/hydro-1", "127.0.0.1", 18830, "hydro-1", false},
                           Row{"mqtt://school.example/класс_3", "school.example", 1883, "класс_3", false},
                           Row{"mqtt://[::1]:2000/a", "::1", 2000, "a", false},
                           Row{"mqtts://school.example/b", "school.example", 8883, "b", true},
                           Row{"mqtts://10.0.0.2:1883/c", "10.0.0.2", 1883, "c", true}}) {
        const AddressReading reading = ReadClassAddress(row.url);
        ASSERT_TRUE(reading.address) << row.url << ": " << reading.problem;
        EXPECT_EQ(reading.address->host, row.host);
        EXPECT_EQ(reading.address->port, row.port);
        EXPECT_EQ(reading.address->className, row.className);
        EXPECT_EQ(reading.address->tls, row.tls) << row.url;
    }
    // The refusals cover another scheme, a missing or nested class, ports 0 and 70000, an empty
    // host, spaces, the topic wildcards + and #, and a class named "..". An mqtts address with no
    // class is refused just like an mqtt one.
    for (const char* url : {"http://h/c", "mqtt://h", "mqtt://h/", "mqtt://h:0/c", "mqtt://h:70000/c",
                            "mqtt://h/a/b", "mqtts:/h/c", "mqtts://h", "mqtt s://h/c", "mqtt://h/+",
                            "mqtt://h/#", "mqtt://:1883/c", "mqtt://h h/c", "mqtt://h/.."}) {
        EXPECT_FALSE(ReadClassAddress(url).address) << url;
    }
}

TEST(ClassRoster, AStandingIsTheDistanceOffThePlannedLineOfTheLineField) {
    TraineeRecord trainee;
    trainee.model = SurveyRules::StartModel();
    // The point the debrief holds against the plan: a fix mark's centre, its corner at the marker's centre.
    const SurveyRules::PointD at = VesselCentre(trainee.model, SurveyRules::ExerciseStart());
    SurveyRules::SurveyPlan plan;
    SurveyRules::PlannedLine east; // 4 above the vessel, start to end to the right on the chart
    east.number = 2;
    east.start = {at.x - 50, at.y - 4};
    east.end = {at.x + 50, at.y - 4};
    east.tolerance = 5;
    // The copy keeps the tolerance of 5, so the distance of 12 falls outside it while the 4 of the
    // first line falls within. Both distances are positive because the vessel lies to the right of
    // the direction of travel each time.
    SurveyRules::PlannedLine south = east; // 12 east of the vessel, running down the chart
    south.number = 3;
    south.start = {at.x + 12, at.y - 50};
    south.end = {at.x + 12, at.y + 50};
    SurveyRules::PlannedLine point = east; // no length, so no way to be off it
    point.number = 4;
    point.end = point.start;
    plan.lines = {east, south, point};
    // The cases point at elements of plan.lines, so they can be set up only once the vector is
    // filled, and the vector must not change afterwards. The local lines are copies and would not
    // compare equal.
    const struct {
        const char* line;
        const SurveyRules::PlannedLine* planned;
        std::optional<double> crossTrack;
        bool outside;
    } cases[] = {
        {"2", &plan.lines[0], 4.0, false}, // right (below) of a line running east, within 5
        {"3", &plan.lines[1], 12.0, true}, // right (west) of a line running south, beyond 5
        {"4", &plan.lines[2], std::nullopt, false},
        {"9", nullptr, std::nullopt, false}, // no such planned line
        {"2a", nullptr, std::nullopt, false},
        {"", nullptr, std::nullopt, false},
    };
    for (const auto& c : cases) {
        trainee.model.line = c.line;
        const PlanStanding standing = StandingAgainst(trainee, plan);
        // Addresses are compared, not values: a standing points into the plan it was given, so
        // that plan has to outlive it.
        EXPECT_EQ(standing.line, c.planned) << c.line;
        ASSERT_EQ(standing.measured, c.crossTrack.has_value()) << c.line;
        // When nothing was measured the distance is expected to be 0, which looks like a vessel
        // exactly on the line. Callers have to look at measured first.
        EXPECT_NEAR(standing.crossTrack, c.crossTrack.value_or(0), 1e-9) << c.line;
        EXPECT_EQ(standing.outside, c.outside) << c.line;
    }
    trainee.model.line = "2";
    // Line "2" was found in the plan above, so only the empty plan can explain the null pointer.
    // The plan is a temporary, gone after this statement, which is harmless as the pointer is only
    // compared with null.
    EXPECT_EQ(StandingAgainst(trainee, SurveyRules::SurveyPlan()).line, nullptr);
}

TEST(ClassDebrief, EachTraineesLinesAsItsOwnDebriefAfterItsNameFollowedAsTheCopiesGrow) {
    SurveyRules::PlanPattern pattern;
    pattern.start = {100, 600};
    pattern.end = {100, 100};
    pattern.count = 12;
    SurveyRules::SurveyPlan plan = SurveyRules::GeneratePlan(pattern);
    plan.ground = SurveyRules::GroundFrame();
    // The same 2.5 is passed as the scale when the expected table for "-x" is built below. If one
    // changes, the other must follow, or the rows will differ.
    plan.ground->unitMetres = 2.5;
    ExerciseHeader planned = Header("-x");
    planned.Plan = plan;
    // "-x" would be a formula to a spreadsheet; "b" has no plan, so its cells against it stay empty.
    const std::vector<std::pair<std::string, SurveyJournal>> trainees = {{"b", Journal(900, 3)},
                                                                         {"-x", Journal(1200, 4)}};
    std::map<std::string, std::vector<ClassMessage>> streams;
    for (const auto& [name, journal] : trainees) {
        // Both trainees use the same run id, so the roster has to keep runs apart by trainee. Only
        // the header of "-x" carries the plan.
        streams[name] = TraineeMessages(kClass, name, kRun, journal, name == "-x" ? planned : Header(name));
    }
    // The pointer refers to the plan inside the roster's own record, so nothing is copied and it
    // is good only while that record keeps its header. Null stands for no header yet or a header
    // without a plan.
    const auto planOf = [](const TraineeRecord& trainee) -> const SurveyRules::SurveyPlan* {
        return trainee.header && trainee.header->header.Plan ? &*trainee.header->header.Plan : nullptr;
    };
    // Builds the reference rows independently of the roster: the first events of each journal are
    // copied into a new one, debriefed alone, and the trainee's name is put in front of each row.
    const auto expected = [&](std::size_t events) {
        TSheetTable table;
        // By name: "-x" sorts before "b".
        for (const char* name : {"-x", "b"}) {
            const SurveyJournal& whole = name == std::string("-x") ? trainees[1].second : trainees[0].second;
            SurveyJournal part;
            for (std::size_t i = 0; i < std::min(events, whole.Size()); ++i) {
                JournalEvent event = whole[i];
                // These two kinds hold in their payload a reference into the texts of their own
                // journal. The text is added to the partial journal and the payload rewritten,
                // since the old reference would have no meaning there.
                if (event.kind == JournalKind::Fix || event.kind == JournalKind::EndLine) {
                    event.payload = {std::uint32_t(part.AddText(whole.Text(event.Text()))), 0};
                }
                part.Add(event);
            }
            const bool own = name == std::string("-x");
            const SurveyRules::DebriefTable single = SurveyRules::MakeDebriefTable(
                SurveyRules::Debrief(part, WindowNumberTexts(), {}, own ? plan : SurveyRules::SurveyPlan()),
                true, own ? 2.5 : 1);
            for (std::vector<std::string> row : single.rows) {
                row.insert(row.begin(), name);
                table.rows.push_back(row);
            }
        }
        return table.rows;
    };

    ClassRoster roster(kClass);
    Classroom::ClassDebriefer debriefer;
    // The header and the first 600 events of each, then the rest.
    for (auto& [name, stream] : streams) {
        // 601 messages are the header and 600 events, which leaves both journals unfinished when
        // the first table is made.
        for (std::size_t i = 0; i < 601; ++i) {
            ASSERT_FALSE(roster.Receive(stream[i].topic, stream[i].payload, 0));
        }
    }
    // The same debriefer makes this table and the later ones, so what it keeps between calls is
    // under test too. A new one for each call would hide faults in following a growing copy.
    const TSheetTable early = debriefer.Table(roster, planOf);
    EXPECT_EQ(early.rows, expected(600));
    for (auto& [name, stream] : streams) {
        for (std::size_t i = 601; i < stream.size(); ++i) {
            ASSERT_FALSE(roster.Receive(stream[i].topic, stream[i].payload, 0));
        }
    }
    const TSheetTable late = debriefer.Table(roster, planOf);
    // The journal of "b" was made with 900 events, so the limit of 1200 takes it whole; the
    // reference stops at the journal's size.
    EXPECT_EQ(late.rows, expected(1200));
    EXPECT_GT(late.rows.size(), early.rows.size());
    // Some line of "-x" was held against its plan, and none of "b"'s was.
    const std::size_t across = late.split; // the first column against the plan, after the name
    ASSERT_GT(across, 1u);
    EXPECT_TRUE(std::any_of(late.rows.begin(), late.rows.end(),
                            [&](const auto& row) { return row[0] == "-x" && !row[across].empty(); }));
    EXPECT_TRUE(std::none_of(late.rows.begin(), late.rows.end(),
                             [&](const auto& row) { return row[0] == "b" && !row[across].empty(); }));
    EXPECT_EQ(late.columns.front(), "Курсант");
    EXPECT_EQ(late.rule, SurveyRules::PassRuleText(plan.passWithin));
    // Followed as it grew, the same as worked once from the whole copies.
    Classroom::ClassDebriefer fresh;
    EXPECT_EQ(fresh.Table(roster, planOf).rows, late.rows);

    // The CSV guards the names and the line texts a spreadsheet would run.
    const std::string csv = DebriefCsvText(late.columns, late.rows, late.totals);
    // The name is the first cell, so it comes straight after a line break. The apostrophe in front
    // makes a spreadsheet read it as text, and the next check makes sure no row starts with the
    // bare name.
    EXPECT_NE(csv.find("\r\n'-x,"), std::string::npos);
    EXPECT_EQ(csv.find("\r\n-x,"), std::string::npos);

    // A trainee who starts again is debriefed from the new run's start.
    const SurveyJournal again = Journal(300, 9);
    for (const ClassMessage& message : TraineeMessages(kClass, "b", "fedcba9876543210", again, Header("b"))) {
        ASSERT_FALSE(roster.Receive(message.topic, message.payload, 0));
    }
    // The reference is worked from the new journal alone, with no plan and the default scale, as
    // for "b" above. Any row left over from the earlier run would break the comparison.
    const SurveyRules::DebriefTable single =
        SurveyRules::MakeDebriefTable(SurveyRules::Debrief(again, WindowNumberTexts()), true);
    std::size_t bRows = 0;
    for (const std::vector<std::string>& row : debriefer.Table(roster, planOf).rows) {
        if (row.front() == "b") {
            // The check comes before the index is used, so surplus rows fail the test instead of
            // reading past the end. The count after the loop catches the opposite case, rows that
            // are missing.
            ASSERT_LT(bRows, single.rows.size());
            EXPECT_EQ(std::vector<std::string>(row.begin() + 1, row.end()), single.rows[bRows]);
            ++bRows;
        }
    }
    EXPECT_EQ(bRows, single.rows.size());
}
