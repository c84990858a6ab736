#pragma once

// The instructor's station's copy of the class, as plain values: every message from the broker goes
// through Receive, which checks it and either takes it into a trainee's exercise or drops and counts
// it. Each trainee's exercise is kept as its journal, which the same engine as the trainer's applies,
// so that the table, the map and a collected exercise file are all read from what arrived.

#include "ClassMessages.h"
#include "ExerciseEngine.h"
#include "JournalCheck.h"
#include "SurveyPlan.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Classroom {

// Why a message was dropped; each is counted.
enum class Drop : std::uint8_t {
    Foreign,    // not a topic of this class's trainees, or one a trainee never writes
    Oversized,  // larger than its kind's limit
    Malformed,  // no message of its kind: its form or a value
    Duplicate,  // an event already taken (the broker may deliver one twice), or of a run left behind
    OutOfOrder, // an event past one still missing, or of a run whose start never came
    Impossible, // an event that could not have happened where it stands
};
constexpr std::size_t kDropKinds = 6;
const char* DropName(Drop drop);

struct TraineeRecord {
    std::string name;
    bool online = false;
    std::int64_t lastHeardMs = -1; // the receiver's clock, when anything of the trainee's was taken
    std::int64_t lastEventMs = -1; // and when an event last came, taken or not
    std::optional<TraineeState> state;
    std::optional<HeaderMessage> header;
    // The run whose events are kept; empty until one starts.
    std::string run;
    SurveyJournal journal;
    // Where the vessel has been: its centre after every event that moved it, for the map.
    std::vector<SurveyRules::PointD> track;
    std::vector<SurveyRules::PointD> fixes;
    std::uint64_t fixCount = 0;
    SurveyRules::ExerciseModel model; // without its items, which the map does not draw
    double speed = 0;                 // the last tick's

    std::uint64_t Expected() const { return journal.Size(); }
};

class ClassRoster {
public:
    explicit ClassRoster(std::string className);
    ~ClassRoster();

    // Takes one message as the broker delivered it; nothing when it was taken, else why it was dropped.
    // nowMs is the receiver's clock.
    std::optional<Drop> Receive(std::string_view topic, std::string_view payload, std::int64_t nowMs);

    const std::string& ClassName() const { return m_className; }
    // The trainees heard from, by name.
    const std::map<std::string, std::unique_ptr<TraineeRecord>>& Trainees() const { return m_trainees; }
    std::uint64_t Dropped(Drop drop) const { return m_dropped[static_cast<std::size_t>(drop)]; }
    std::uint64_t DroppedTotal() const;
    std::uint64_t Taken() const { return m_taken; }

    // The trainees whose runs miss events the station has seen pass: the run and the first event
    // missing, for a request to send again. Each gap is told once until more arrives.
    std::vector<std::pair<std::string, ResendMessage>> TakeResendRequests();

    // A trainee's exercise as an exercise file, header as the trainee sent it; nothing before the
    // header of its run has come.
    std::optional<std::string> ExerciseText(const TraineeRecord& trainee) const;

private:
    std::optional<Drop> TakeEvent(TraineeRecord& trainee, const EventMessage& message);
    void StartRun(TraineeRecord& trainee, const std::string& run);
    TraineeRecord& Trainee(const std::string& name);

    std::string m_className;
    std::map<std::string, std::unique_ptr<TraineeRecord>> m_trainees;
    // One checker a trainee, beside its record: the place of each event is checked before it is kept.
    std::map<std::string, SurveyRules::JournalChecker> m_checkers;
    // The first missing event last asked for, one past, and when, a trainee.
    std::map<std::string, std::uint64_t> m_asked;
    std::map<std::string, std::int64_t> m_askedAt;
    std::vector<std::pair<std::string, ResendMessage>> m_resend;
    std::uint64_t m_dropped[kDropKinds] = {};
    std::uint64_t m_taken = 0;
    SurveyRules::TextRules m_texts;
};

// The vessel's centre on the chart for a model: the marker's centre.
SurveyRules::PointD VesselCentre(const SurveyRules::ExerciseModel& model,
                                 const SurveyRules::ExerciseStart& start);

// Where a trainee stands now against a plan: the planned line whose number the line field holds, and
// how far the vessel is off it, measured from the same point the debrief holds against the plan.
struct PlanStanding {
    const SurveyRules::PlannedLine* line = nullptr; // none without a plan, or when the field names none of it
    bool measured = false;                          // whether there is a line of some length to be off
    double crossTrack = 0;                          // chart units, positive to the line's right
    bool outside = false;                           // farther off than the line's tolerance
};
PlanStanding StandingAgainst(const TraineeRecord& trainee, const SurveyRules::SurveyPlan& plan);

} // namespace Classroom
