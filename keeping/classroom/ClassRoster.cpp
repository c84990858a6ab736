/*
 * Keeps the station's copy of each trainee's exercise, built from the broker's messages. Receive
 * sorts a payload by its topic, checks and reads it, and either takes it into the trainee's record
 * or counts why it was dropped. Events go through TakeEvent, which replays them strictly in order
 * on the trainee's model; a gap puts a request into m_resend, which the caller has to fetch with
 * TakeResendRequests and send. StartRun resets a record and must come before its first event is
 * replayed, as it sets up the trainee's checker. ExerciseText and StandingAgainst only read a
 * record.
 */
#include "ClassRoster.h"

#include "Guidance.h"

#include <cmath>
#include <utility>

namespace Classroom {

namespace {

// A station asks again for events still missing after this long: the request or its answer may have
// been lost with a broker that went down.
constexpr std::int64_t kAskAgainMs = 2000;

} // namespace

const char* DropName(Drop drop) {
    switch (drop) {
    case Drop::Foreign:
        return "foreign";
    case Drop::Oversized:
        return "oversized";
    case Drop::Malformed:
        return "malformed";
    case Drop::Duplicate:
        return "duplicate";
    case Drop::OutOfOrder:
        return "out_of_order";
    case Drop::Impossible:
        return "impossible";
    }
    return "";
}

// The one point used for the track, the fixes and the cross-track distance, so that the three
// agree.
SurveyRules::PointD VesselCentre(const SurveyRules::ExerciseModel& model,
                                 const SurveyRules::ExerciseStart& start) {
    return SurveyRules::MarkCentre(
        SurveyRules::MarkerCentre(model.marker, start.markerWidth, start.markerHeight),
        SurveyRules::kFixMarkSize);
}

ClassRoster::ClassRoster(std::string className)
    : m_className(std::move(className)), m_texts(SurveyRules::PlainTexts()) {}

ClassRoster::~ClassRoster() = default;

std::uint64_t ClassRoster::DroppedTotal() const {
    std::uint64_t total = 0;
    for (const std::uint64_t count : m_dropped) {
        total += count;
    }
    return total;
}

// Makes the record at the first call for a name. Receive calls it only after a payload has been
// read, so a malformed message adds no trainee. The record is held by pointer, and a reference to
// it stays good while the map grows.
TraineeRecord& ClassRoster::Trainee(const std::string& name) {
    auto& slot = m_trainees[name];
    if (!slot) {
        slot = std::make_unique<TraineeRecord>();
        slot->name = name;
        slot->model = SurveyRules::StartModel();
    }
    return *slot;
}

// Header, state and online are left as they were, so after a run begun by an event the header can
// still be the old run's. The noted request is erased because it belongs to the old run: had event
// 0 been asked for there, asking for the new run's event 0 could be held back for two seconds.
void ClassRoster::StartRun(TraineeRecord& trainee, const std::string& run) {
    trainee.run = run;
    trainee.journal = SurveyJournal();
    trainee.track.clear();
    trainee.fixes.clear();
    trainee.fixCount = 0;
    trainee.speed = 0;
    trainee.model = SurveyRules::StartModel();
    trainee.track.push_back(VesselCentre(trainee.model, SurveyRules::ExerciseStart()));
    m_checkers.insert_or_assign(trainee.name, SurveyRules::JournalChecker());
    m_asked.erase(trainee.name);
}

std::optional<Drop> ClassRoster::Receive(std::string_view topic, std::string_view payload,
                                         std::int64_t nowMs) {
    const auto drop = [this](Drop why) -> std::optional<Drop> {
        ++m_dropped[static_cast<std::size_t>(why)];
        return why;
    };
    const std::optional<TopicReading> place = ReadTopic(topic, m_className);
    if (!place || place->kind == TopicKind::Plan || place->kind == TopicKind::Resend) {
        return drop(Drop::Foreign);
    }
    // Checked ahead of the readers, which hold the same limits, so that the drop is counted as
    // oversized and not as malformed.
    const std::size_t limit = place->kind == TopicKind::Events   ? kEventMessageLimit
                              : place->kind == TopicKind::Header ? kHeaderMessageLimit
                                                                 : kSmallMessageLimit;
    if (payload.size() > limit) {
        return drop(Drop::Oversized);
    }
    std::optional<Drop> dropped;
    switch (place->kind) {
    case TopicKind::Events: {
        Reading<EventMessage> reading = ReadEventMessage(payload);
        if (!reading.message) {
            return drop(Drop::Malformed);
        }
        TraineeRecord& trainee = Trainee(place->trainee);
        dropped = TakeEvent(trainee, *reading.message);
        if (dropped) {
            ++m_dropped[static_cast<std::size_t>(*dropped)];
        }
        // A dropped event still shows that the trainee is there.
        trainee.lastHeardMs = nowMs;
        trainee.lastEventMs = nowMs;
        // Say 5 is expected and 7 arrives: 6 is stored and a request from 5 is queued. When 8
        // follows within two seconds, nothing is queued; a later event out of order queues the
        // request again. Events past the gap are not kept, so they have to come again too.
        if (dropped == Drop::OutOfOrder) {
            // The first event missing, asked for once, and again when the answer is long in coming.
            auto asked = m_asked.find(trainee.name);
            if (asked == m_asked.end() || asked->second != trainee.Expected() + 1 ||
                nowMs - m_askedAt[trainee.name] >= kAskAgainMs) {
                // Stored one past, so that 0 is a number like the others.
                m_asked[trainee.name] = trainee.Expected() + 1;
                m_askedAt[trainee.name] = nowMs;
                m_resend.emplace_back(trainee.name, ResendMessage{trainee.run, trainee.Expected()});
            }
        }
        break;
    }
    case TopicKind::State: {
        Reading<TraineeState> reading = ReadStateMessage(payload);
        if (!reading.message) {
            return drop(Drop::Malformed);
        }
        TraineeRecord& trainee = Trainee(place->trainee);
        trainee.state = std::move(reading.message);
        trainee.lastHeardMs = nowMs;
        break;
    }
    case TopicKind::Online: {
        Reading<bool> reading = ReadOnlineMessage(payload);
        if (!reading.message) {
            return drop(Drop::Malformed);
        }
        TraineeRecord& trainee = Trainee(place->trainee);
        trainee.online = *reading.message;
        trainee.lastHeardMs = nowMs;
        break;
    }
    case TopicKind::Header: {
        Reading<HeaderMessage> reading = ReadHeaderMessage(payload);
        if (!reading.message) {
            return drop(Drop::Malformed);
        }
        TraineeRecord& trainee = Trainee(place->trainee);
        // The same run's header coming again leaves the journal alone. The run has to be used
        // here, before the message is moved from below.
        if (trainee.run != reading.message->run) {
            StartRun(trainee, reading.message->run);
        }
        trainee.header = std::move(reading.message);
        trainee.lastHeardMs = nowMs;
        break;
    }
    case TopicKind::Plan:
    case TopicKind::Resend:
        break;
    }
    if (!dropped) {
        ++m_taken;
    }
    return dropped;
}

std::optional<Drop> ClassRoster::TakeEvent(TraineeRecord& trainee, const EventMessage& message) {
    if (message.run != trainee.run) {
        // An event of a run that the trainee's header has left behind is late, not a new start.
        if (trainee.header && trainee.header->run == trainee.run) {
            return Drop::Duplicate;
        }
        // A run starts with its first event, or with its header (which may come after its first events,
        // the two being topics of their own); a run the station meets in its middle is asked for from
        // its start.
        StartRun(trainee, message.run);
    }
    if (message.seq < trainee.Expected()) {
        return Drop::Duplicate;
    }
    if (message.seq > trainee.Expected()) {
        return Drop::OutOfOrder;
    }
    // The event's place is checked on a copy of the checker, so that an impossible event leaves the
    // trainee's exercise as it was, ready for the right one.
    SurveyRules::JournalChecker& checker = m_checkers.at(trainee.name);
    SurveyRules::JournalChecker trial = checker;
    if (trial.Check(message.event, 0)) {
        return Drop::Impossible;
    }
    checker = std::move(trial);
    JournalEvent event = message.event[0];
    // The text's index holds only within the message's own journal, so the text is added to the
    // trainee's and the event pointed at its new place; LineText below reads it from there.
    if (event.kind == JournalKind::Fix || event.kind == JournalKind::EndLine) {
        const std::int32_t text = trainee.journal.AddText(message.event.Text(event.Text()));
        event.payload = {static_cast<std::uint32_t>(text), 0};
    }
    trainee.journal.Add(event);
    SurveyRules::KeptDepth depth(event);
    const SurveyRules::ExerciseStart start;
    const SurveyRules::ExerciseChange change = SurveyRules::ApplyEvent(
        trainee.model, event, SurveyRules::LineText(trainee.journal, event), depth, m_texts, start);
    trainee.model.chart.clear();
    trainee.model.tracing.clear();
    if (event.kind == JournalKind::Tick) {
        trainee.speed = event.Value();
    }
    if (change.moved) {
        trainee.track.push_back(VesselCentre(trainee.model, start));
    }
    if (change.fixAdded) {
        trainee.fixes.push_back(VesselCentre(trainee.model, start));
        ++trainee.fixCount;
    }
    // With 5 missing, 6 was stored; once 5 is taken and 6 is expected, the request is done with.
    if (m_asked.count(trainee.name) && trainee.Expected() >= m_asked[trainee.name]) {
        m_asked.erase(trainee.name);
    }
    return std::nullopt;
}

// A request is handed over once; if it gets lost, a later event out of order makes Receive queue
// it anew.
std::vector<std::pair<std::string, ResendMessage>> ClassRoster::TakeResendRequests() {
    return std::exchange(m_resend, {});
}

// Gives nothing until the header of the current run has come, so that one run's events are not
// saved under another's header. The trainee's name is set on a copy, to the one from the topic,
// whatever the header says.
std::optional<std::string> ClassRoster::ExerciseText(const TraineeRecord& trainee) const {
    if (!trainee.header || trainee.header->run != trainee.run) {
        return std::nullopt;
    }
    ExerciseHeader header = trainee.header->header;
    header.Trainee = trainee.name;
    return ExerciseFileText(trainee.journal, header);
}

PlanStanding StandingAgainst(const TraineeRecord& trainee, const SurveyRules::SurveyPlan& plan) {
    PlanStanding standing;
    // The line field read as the debrief reads it at a line's first fix.
    const std::optional<std::int32_t> number = SurveyRules::PlainTexts().readInt(trainee.model.line);
    // The standing points into the plan, which must outlive it. A line field that is no number, or
    // a number the plan lacks, leaves the pointer null.
    standing.line = number ? plan.Find(*number) : nullptr;
    if (standing.line == nullptr) {
        return standing;
    }
    const std::optional<SurveyRules::Guidance> guidance = SurveyRules::Guide(
        *standing.line, VesselCentre(trainee.model, SurveyRules::ExerciseStart()), std::nullopt);
    if (guidance) {
        standing.measured = true;
        standing.crossTrack = guidance->crossTrack;
        // Either side counts alike, and exactly at the tolerance is not yet outside: with a
        // tolerance of 5, -5 is within and -6 is outside.
        standing.outside = std::abs(guidance->crossTrack) > standing.line->tolerance;
    }
    return standing;
}

} // namespace Classroom
