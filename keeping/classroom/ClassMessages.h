#pragma once

// What travels between a trainee and the instructor's station through the class's broker: the topics
// and the messages, as functions of bytes alone. A message read from the broker is checked like a file
// (its size, its form, its values); whatever fails is refused with the reason, and the reader counts
// it and goes on. docs/CLASSROOM.md lists the topics and the messages.

#include "ExerciseFile.h"
#include "SurveyJournal.h"
#include "SurveyPlan.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Classroom {

// A message larger than this is refused unread: an event with the longest line text the field holds
// takes some 100 KB, a header with the largest plan somewhat over 1 MB.
constexpr std::size_t kEventMessageLimit = std::size_t(256) << 10;
constexpr std::size_t kSmallMessageLimit = std::size_t(64) << 10;
constexpr std::size_t kHeaderMessageLimit = std::size_t(2) << 20;
// A class's and a trainee's names are topic levels and broker user names: short, and free of the
// topic's separators and wildcards.
constexpr std::size_t kNameLimit = 64;
// The events of one exercise a station takes from one trainee; far beyond a lesson.
constexpr std::uint64_t kSequenceLimit = std::uint64_t(1) << 40;
constexpr int kDefaultPort = 1883;
constexpr int kDefaultTlsPort = 8883;

// Whether a name can be a class's or a trainee's: 1 to kNameLimit bytes of letters (any script, as
// well-formed UTF-8), digits, '-', '_' and '.'; empty when it can, else in Russian why not.
std::string NameProblem(std::string_view name);

// mqtt://HOST[:PORT]/CLASS, or mqtts:// for a broker that listens over TLS (port 8883 unless named).
struct ClassAddress {
    std::string host;
    int port = kDefaultPort;
    std::string className;
    // Over TLS, the broker's certificate checked against the certificates the system trusts.
    bool tls = false;
};
struct AddressReading {
    std::optional<ClassAddress> address;
    std::string problem; // in English, for the command line
};
AddressReading ReadClassAddress(std::string_view url);

// [SECTION] Topics
enum class TopicKind : std::uint8_t { Events, State, Online, Header, Resend, Plan };

std::string TraineeTopic(const std::string& className, const std::string& trainee, TopicKind kind);
std::string PlanTopic(const std::string& className);
// What the station subscribes to: the topics its class's trainees write, and nothing else.
std::vector<std::string> StationFilters(const std::string& className);

struct TopicReading {
    TopicKind kind = TopicKind::Events;
    std::string trainee; // empty for the class's plan
};
// The topic's kind and trainee when it is one of this class's; nothing for any other.
std::optional<TopicReading> ReadTopic(std::string_view topic, const std::string& className);

// [SECTION] Messages

// An exercise run is named by 16 hex digits drawn at its start, so that a trainee who starts over
// under the same name starts a new copy at the station instead of going on with the old one.
std::string NewRunId();
bool IsRunId(std::string_view run);

// One journal event, the seq-th of its run, counted from 0.
struct EventMessage {
    std::string run;
    std::uint64_t seq = 0;
    // The one event, with its line text, as a journal of one.
    SurveyJournal event;
};
std::string EventMessageText(const std::string& run, std::uint64_t seq, const SurveyJournal& journal,
                             const JournalEvent& event);

// The trainee's state, retained by the broker, about once a second.
struct TraineeState {
    std::string run;
    std::uint64_t events = 0; // journal events so far
    double x = 0;             // the vessel's centre on the chart
    double y = 0;
    double course = 0; // degrees clockwise from up the sheet, 0 to 360
    double speed = 0;  // the speed the last tick ran at, 0 before the first
    std::string line;  // the line field
    std::uint64_t fixes = 0;
    bool running = false;

    friend bool operator==(const TraineeState&, const TraineeState&) = default;
};
std::string StateMessageText(const TraineeState& state);

// Whether the trainee is joined: its own message at joining, and its last will, which the broker sends
// when the trainee goes without leaving.
std::string OnlineMessageText(bool online);

// The exercise's header as the exercise file writes it (no events): what a collected file starts with.
struct HeaderMessage {
    std::string run;
    ExerciseHeader header;
};
std::string HeaderMessageText(const std::string& run, const ExerciseHeader& header);

// The station asks a trainee to send its run's events again from one on, when it finds some missing.
struct ResendMessage {
    std::string run;
    std::uint64_t from = 0;
};
std::string ResendMessageText(const ResendMessage& resend);

// Either the message or, in Russian, why it was refused.
template <class T> struct Reading {
    std::optional<T> message;
    std::string problem;
};
Reading<EventMessage> ReadEventMessage(std::string_view bytes);
Reading<TraineeState> ReadStateMessage(std::string_view bytes);
Reading<bool> ReadOnlineMessage(std::string_view bytes);
Reading<HeaderMessage> ReadHeaderMessage(std::string_view bytes);
Reading<ResendMessage> ReadResendMessage(std::string_view bytes);
Reading<SurveyRules::SurveyPlan> ReadPlanMessage(std::string_view bytes);

} // namespace Classroom
