/*
 * Turns class addresses, topics and messages into text or back into values, checking whatever
 * comes in. The object readers accept just the members that the writers put out, so a change on
 * one side has to be made on the other. Each message reader runs inside Guard: helpers throw a
 * Refusal from any depth, and Guard turns it into the problem of the Reading. Topics are written
 * and read through the same KindLevel table, and NameProblem decides for addresses and topics
 * alike what a name may be. Nothing is kept between calls.
 */
#include "ClassMessages.h"

#include "JsonNumbers.h"
#include "JsonPull.h"
#include "PlanFile.h"

#include <charconv>
#include <cmath>
#include <random>
#include <set>

// [SECTION] Names and the address
// [SECTION] Topics
// [SECTION] Writing messages
// [SECTION] Reading messages

namespace Classroom {

namespace {

// [SECTION] Names and the address

// The length of the well-formed UTF-8 sequence of a letter beyond ASCII at text[i], or 0.
std::size_t Utf8Sequence(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t point = 0;
    // The lead byte gives the length and the top bits of the code point. 0xC0 and 0xC1 could only
    // begin overlong forms and 0xF5 upward only points past 0x10FFFF, so they fall to the last
    // branch together with ASCII and stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    // A following byte must look like 10xxxxxx and adds six bits. For the Cyrillic ж, bytes D0 B6,
    // the lead gives 0x10, and 0x10 << 6 | 0x36 makes 0x436.
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        point = (point << 6) | (byte(i + k) & 0x3F);
    }
    // A point that would have fitted a shorter sequence is refused, so that one letter has one
    // spelling in bytes: E0 80 AF decodes to 0x2F, a slash, which is under 0x800. Surrogate halves
    // are not valid in UTF-8 and are refused as well.
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

// Walks the name a character at a time and stops at the first bad one. ASCII outside the list,
// such as '/', '+', '#' or a space, goes on to Utf8Sequence, which gives 0 for it, and so an
// accepted name stays one topic level.
std::string NameProblem(std::string_view name) {
    if (name.empty()) {
        return "пустое имя";
    }
    // The limit counts bytes and not letters: 64 bytes hold 32 Cyrillic letters.
    if (name.size() > kNameLimit) {
        return "имя длиннее " + std::to_string(kNameLimit) + " байт";
    }
    for (std::size_t i = 0; i < name.size();) {
        const char ch = name[i];
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
            ch == '_' || ch == '.') {
            ++i;
            continue;
        }
        const std::size_t length = Utf8Sequence(name, i);
        if (length == 0) {
            return "в имени недопустимый знак";
        }
        i += length;
    }
    // "." and ".." would read as folders where a collected exercise is saved.
    if (name.find_first_not_of('.') == std::string_view::npos) {
        return "имя из одних точек";
    }
    return {};
}

// Cuts the address from the left: scheme, then host and port up to the first slash, then
// everything after it as the class. The address is put into the reading only at the end, so a
// reading with a problem has no address.
AddressReading ReadClassAddress(std::string_view url) {
    AddressReading reading;
    constexpr std::string_view scheme = "mqtt://";
    constexpr std::string_view tlsScheme = "mqtts://";
    ClassAddress address;
    if (url.starts_with(tlsScheme)) {
        address.tls = true;
        address.port = kDefaultTlsPort;
        url.remove_prefix(tlsScheme.size());
    } else if (url.starts_with(scheme)) {
        url.remove_prefix(scheme.size());
    } else {
        reading.problem = "a class is named as mqtt://HOST[:PORT]/CLASS (mqtts:// over TLS)";
        return reading;
    }
    const std::size_t slash = url.find('/');
    if (slash == std::string_view::npos) {
        reading.problem = "no class after the host (mqtt://HOST[:PORT]/CLASS)";
        return reading;
    }
    std::string_view host = url.substr(0, slash);
    const std::string_view name = url.substr(slash + 1);
    // An IPv6 address stands in brackets, so that its colons are not taken for the port's.
    const std::size_t bracket = host.starts_with('[') ? host.find(']') : std::string_view::npos;
    // The place where the port's colon must be. In [::1]:1884 the bracket closes at 4 and the
    // colon is looked for at 5; in [::1] nothing follows the bracket and the default port stays.
    // For a bare host it is the first colon, if there is one.
    const std::size_t colon = bracket != std::string_view::npos
                                  ? (host.size() > bracket + 1 ? bracket + 1 : host.npos)
                                  : host.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view port = host.substr(colon + 1);
        int value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // After a bracket any character may stand here, so it is checked to be a colon: [::1]x is
        // refused. The number must also use up the whole rest, which turns away 1883x, and a value
        // too large for an int comes back as an error.
        if (host[colon] != ':' || port.empty() || error != std::errc() || end != port.data() + port.size() ||
            value < 1 || value > 65535) {
            reading.problem = "the port is no number from 1 to 65535";
            return reading;
        }
        address.port = value;
        host = host.substr(0, colon);
    }
    if (bracket != std::string_view::npos) {
        host = host.substr(1, bracket - 1);
    }
    if (host.empty() || host.size() > 253) {
        reading.problem = "no host";
        return reading;
    }
    for (const char ch : host) {
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
              ch == '.' || ch == ':')) {
            reading.problem = "the host is no name or address";
            return reading;
        }
    }
    // NameProblem answers in Russian, while this problem goes to the command line in English, so
    // its text is replaced.
    if (const std::string problem = NameProblem(name); !problem.empty()) {
        reading.problem = "the class's name is not one (letters, digits, '-', '_', '.', up to 64 bytes)";
        return reading;
    }
    address.host = std::string(host);
    address.className = std::string(name);
    reading.address = std::move(address);
    return reading;
}

// [SECTION] Topics

namespace {

constexpr std::string_view kRoot = "lovremina/";

std::string_view KindLevel(TopicKind kind) {
    switch (kind) {
    case TopicKind::Events:
        return "events";
    case TopicKind::State:
        return "state";
    case TopicKind::Online:
        return "online";
    case TopicKind::Header:
        return "exercise";
    case TopicKind::Resend:
        return "resend";
    case TopicKind::Plan:
        return "plan";
    }
    return "";
}

} // namespace

// Puts the names in without a check, since StationFilters passes "+" for the trainee; other
// callers need names that NameProblem accepts. Class 3a and trainee anna give
// lovremina/3a/trainee/anna/events.
std::string TraineeTopic(const std::string& className, const std::string& trainee, TopicKind kind) {
    return std::string(kRoot) + className + "/trainee/" + trainee + "/" + std::string(KindLevel(kind));
}

std::string PlanTopic(const std::string& className) {
    return std::string(kRoot) + className + "/plan";
}

// "+" is MQTT's wildcard for one whole level, and a name has no slash, so one filter of a kind
// takes in all the class's trainees. Resend is left out because the station itself writes it.
std::vector<std::string> StationFilters(const std::string& className) {
    std::vector<std::string> filters;
    for (const TopicKind kind : {TopicKind::Events, TopicKind::State, TopicKind::Online, TopicKind::Header}) {
        filters.push_back(TraineeTopic(className, "+", kind));
    }
    return filters;
}

std::optional<TopicReading> ReadTopic(std::string_view topic, const std::string& className) {
    // The prefix ends in a slash, so the topics of class 3ab are not taken for those of 3a.
    const std::string prefix = std::string(kRoot) + className + "/";
    if (!topic.starts_with(prefix)) {
        return std::nullopt;
    }
    topic.remove_prefix(prefix.size());
    if (topic == "plan") {
        return TopicReading{TopicKind::Plan, {}};
    }
    constexpr std::string_view trainees = "trainee/";
    if (!topic.starts_with(trainees)) {
        return std::nullopt;
    }
    topic.remove_prefix(trainees.size());
    const std::size_t slash = topic.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view name = topic.substr(0, slash);
    // All that follows the name, slashes included, so a topic with one level too many matches no
    // kind.
    const std::string_view level = topic.substr(slash + 1);
    if (!NameProblem(name).empty()) {
        return std::nullopt;
    }
    for (const TopicKind kind :
         {TopicKind::Events, TopicKind::State, TopicKind::Online, TopicKind::Header, TopicKind::Resend}) {
        if (level == KindLevel(kind)) {
            return TopicReading{kind, std::string(name)};
        }
    }
    return std::nullopt;
}

// [SECTION] Writing messages

std::string NewRunId() {
    std::random_device device;
    const std::uint64_t bits = (std::uint64_t(device()) << 32) ^ std::uint64_t(device());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string run(16, '0');
    for (std::size_t i = 0; i < 16; ++i) {
        run[i] = kHex[(bits >> (60 - 4 * i)) & 0xF];
    }
    return run;
}

// Only lower-case digits pass, as NewRunId writes them: runs are compared as strings, and the same
// number in capitals would count as another run.
bool IsRunId(std::string_view run) {
    return run.size() == 16 && run.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

namespace {

void AppendNumber(std::string& out, double value) {
    AppendShortestNumber(out, value);
}

// Opens the object and leaves it open: the caller goes on with a comma and its own members and
// closes the brace.
void AppendRun(std::string& out, const std::string& run) {
    out += "{\"run\":";
    AppendJsonString(out, run);
}

} // namespace

std::string EventMessageText(const std::string& run, std::uint64_t seq, const SurveyJournal& journal,
                             const JournalEvent& event) {
    std::string out;
    AppendRun(out, run);
    out += ",\"seq\":" + std::to_string(seq) + ",\"event\":";
    AppendEventText(out, journal, event);
    out += '}';
    return out;
}

// Writes the nine members that ReadStateMessage requires. The values are not checked here: a
// course above 360 would be written and then refused by the reader.
std::string StateMessageText(const TraineeState& state) {
    std::string out;
    AppendRun(out, state.run);
    out += ",\"events\":" + std::to_string(state.events) + ",\"x\":";
    AppendNumber(out, state.x);
    out += ",\"y\":";
    AppendNumber(out, state.y);
    out += ",\"course\":";
    AppendNumber(out, state.course);
    out += ",\"speed\":";
    AppendNumber(out, state.speed);
    out += ",\"line\":";
    AppendJsonString(out, state.line);
    out += ",\"fixes\":" + std::to_string(state.fixes);
    out += state.running ? ",\"running\":true}" : ",\"running\":false}";
    return out;
}

std::string OnlineMessageText(bool online) {
    return online ? "{\"online\":true}" : "{\"online\":false}";
}

std::string HeaderMessageText(const std::string& run, const ExerciseHeader& header) {
    std::string out;
    AppendRun(out, run);
    out += ",\"exercise\":";
    // An empty journal goes in, because ReadHeaderMessage refuses a header that carries events.
    out += ExerciseFileText(SurveyJournal(), header);
    out += '}';
    return out;
}

std::string ResendMessageText(const ResendMessage& resend) {
    std::string out;
    AppendRun(out, resend.run);
    out += ",\"from\":" + std::to_string(resend.from) + '}';
    return out;
}

// [SECTION] Reading messages

namespace {

struct Refusal {
    std::string problem;
};

[[noreturn]] void Refuse(std::string problem) {
    throw Refusal{std::move(problem)};
}

using Scalar = JsonPull::Scalar;

// An object whose members are read one at a time by read(json, key), which reads or skips the value and
// says whether the key is one of the message's; a key met twice or unknown refuses the message.
template <class ReadMember>
void ReadObject(std::string_view bytes, std::size_t limit, const ReadMember& readMember) {
    if (bytes.size() > limit) {
        Refuse("сообщение больше " + std::to_string(limit) + " байт");
    }
    // Syntax errors from the member callbacks land here too, since they read from the same json; a
    // Refusal is of another type and passes through to Guard.
    try {
        JsonPull json(bytes);
        if (json.BeginDocument() != '{') {
            Refuse("сообщение не объект JSON");
        }
        json.OpenObject();
        std::set<std::string> seen;
        std::string key;
        while (json.NextMember(key)) {
            // Besides keeping a later value from replacing an earlier one, this lets
            // ReadStateMessage prove by a count alone that no field is missing.
            if (!seen.insert(key).second) {
                Refuse("поле «" + key + "» дважды");
            }
            if (!readMember(json, key)) {
                Refuse("лишнее поле");
            }
        }
        json.EndDocument();
    } catch (const JsonPull::SyntaxError&) {
        Refuse("сообщение не JSON");
    }
}

std::string ReadRun(JsonPull& json) {
    Scalar value;
    json.ReadValue(value);
    if (value.kind != JsonPull::Kind::String || !IsRunId(value.text)) {
        Refuse("«run» не 16 шестнадцатеричных цифр");
    }
    return value.text;
}

// Counts come through a double. The limit passed is 2^40, below the 2^53 up to which a double
// holds every whole number exactly, so nothing is rounded; a limit above that would break this.
std::uint64_t ReadCount(JsonPull& json, const char* what, std::uint64_t limit) {
    Scalar value;
    json.ReadValue(value);
    // Written as !(x >= 0) so that a NaN is refused as well. The range is settled before the cast,
    // which is undefined for a value that does not fit. 1099511627775 passes, 1099511627776 and
    // 1.5 do not.
    if (value.kind != JsonPull::Kind::Number || !(value.number >= 0) ||
        value.number >= static_cast<double>(limit) || value.number != std::floor(value.number)) {
        Refuse(std::string("«") + what + "» не целое от 0 до " + std::to_string(limit - 1));
    }
    return static_cast<std::uint64_t>(value.number);
}

double ReadNumber(JsonPull& json, const char* what, double least, double most) {
    Scalar value;
    json.ReadValue(value);
    if (value.kind != JsonPull::Kind::Number || !(value.number >= least && value.number <= most)) {
        Refuse(std::string("«") + what + "» вне пределов");
    }
    return value.number;
}

// A range of the bytes: the value ahead, skipped.
std::string_view TakeValue(JsonPull& json, std::string_view bytes) {
    // The offsets fit bytes only because json was made over the same bytes. The view points into
    // the message and must not outlive it.
    const std::size_t from = json.Offset();
    json.SkipValue();
    return bytes.substr(from, json.Offset() - from);
}

// Runs a reader's body and fills one side of the reading: the message when the body returns, the
// problem when it throws a Refusal. Other exceptions pass through.
template <class T, class Read> Reading<T> Guard(const Read& read) {
    Reading<T> reading;
    try {
        reading.message = read();
    } catch (const Refusal& refusal) {
        reading.problem = refusal.problem;
    }
    return reading;
}

void Require(bool present, const char* what) {
    if (!present) {
        Refuse(std::string("нет поля «") + what + "»");
    }
}

} // namespace

// The members may come in any order: the event's text is only cut out while the object is read,
// and is parsed by ReadEventText once run and seq are known to be there.
Reading<EventMessage> ReadEventMessage(std::string_view bytes) {
    return Guard<EventMessage>([&] {
        EventMessage message;
        bool haveRun = false;
        bool haveSeq = false;
        std::string_view eventText;
        ReadObject(bytes, kEventMessageLimit, [&](JsonPull& json, const std::string& key) {
            if (key == "run") {
                message.run = ReadRun(json);
                haveRun = true;
            } else if (key == "seq") {
                message.seq = ReadCount(json, "seq", kSequenceLimit);
                haveSeq = true;
            } else if (key == "event") {
                eventText = TakeValue(json, bytes);
            } else {
                return false;
            }
            return true;
        });
        Require(haveRun, "run");
        Require(haveSeq, "seq");
        Require(!eventText.empty(), "event");
        if (std::string problem = ReadEventText(message.event, eventText, 0); !problem.empty()) {
            Refuse(std::move(problem));
        }
        return message;
    });
}

Reading<TraineeState> ReadStateMessage(std::string_view bytes) {
    return Guard<TraineeState>([&] {
        TraineeState state;
        int fields = 0;
        ReadObject(bytes, kSmallMessageLimit, [&](JsonPull& json, const std::string& key) {
            // The chart is some thousand units across; a vessel run off it for a whole lesson stays
            // well within these.
            constexpr double kPlace = 1e9;
            if (key == "run") {
                state.run = ReadRun(json);
            } else if (key == "events") {
                state.events = ReadCount(json, "events", kSequenceLimit);
            } else if (key == "x") {
                state.x = ReadNumber(json, "x", -kPlace, kPlace);
            } else if (key == "y") {
                state.y = ReadNumber(json, "y", -kPlace, kPlace);
            } else if (key == "course") {
                state.course = ReadNumber(json, "course", 0, 360);
            } else if (key == "speed") {
                state.speed = ReadNumber(json, "speed", 0, 10);
            } else if (key == "line") {
                Scalar value;
                json.ReadValue(value);
                // The line is held to its limit in UTF-16 units and not in bytes, so a Cyrillic
                // letter counts as one, though it takes two bytes.
                if (value.kind != JsonPull::Kind::String || value.utf16 > kLineTextLimit) {
                    Refuse("«line» не текст галса");
                }
                state.line = value.text;
            } else if (key == "fixes") {
                state.fixes = ReadCount(json, "fixes", kSequenceLimit);
            } else if (key == "running") {
                Scalar value;
                json.ReadValue(value);
                if (value.kind != JsonPull::Kind::Bool) {
                    Refuse("«running» не true или false");
                }
                state.running = value.boolean;
            } else {
                return false;
            }
            ++fields;
            return true;
        });
        if (fields != 9) {
            Refuse("не все поля состояния");
        }
        // A fix is itself a journal event, so a run cannot have more fixes than events.
        if (state.fixes > state.events) {
            Refuse("отметок больше событий");
        }
        return state;
    });
}

Reading<bool> ReadOnlineMessage(std::string_view bytes) {
    return Guard<bool>([&] {
        // Optional, so that a message without the member is told from one that says false: {} is
        // refused, {"online":false} is not.
        std::optional<bool> online;
        ReadObject(bytes, kSmallMessageLimit, [&](JsonPull& json, const std::string& key) {
            if (key != "online") {
                return false;
            }
            Scalar value;
            json.ReadValue(value);
            if (value.kind != JsonPull::Kind::Bool) {
                Refuse("«online» не true или false");
            }
            online = value.boolean;
            return true;
        });
        Require(online.has_value(), "online");
        return *online;
    });
}

Reading<HeaderMessage> ReadHeaderMessage(std::string_view bytes) {
    return Guard<HeaderMessage>([&] {
        HeaderMessage message;
        bool haveRun = false;
        std::string_view exercise;
        ReadObject(bytes, kHeaderMessageLimit, [&](JsonPull& json, const std::string& key) {
            if (key == "run") {
                message.run = ReadRun(json);
                haveRun = true;
            } else if (key == "exercise") {
                exercise = TakeValue(json, bytes);
            } else {
                return false;
            }
            return true;
        });
        Require(haveRun, "run");
        Require(!exercise.empty(), "exercise");
        // The exercise is read like a file of its own, and its journal has to be there but empty,
        // as events travel in messages of their own.
        ExerciseReading reading = ReadExercise(exercise);
        if (!reading.Journal) {
            Refuse(reading.Problem);
        }
        if (!reading.Journal->Empty()) {
            Refuse("в заголовке есть события");
        }
        message.header = std::move(reading.Header);
        return message;
    });
}

Reading<ResendMessage> ReadResendMessage(std::string_view bytes) {
    return Guard<ResendMessage>([&] {
        ResendMessage message;
        bool haveRun = false;
        // A flag of its own, because 0 is a valid from, asking for the whole run, and so cannot
        // stand for a missing member.
        bool haveFrom = false;
        ReadObject(bytes, kSmallMessageLimit, [&](JsonPull& json, const std::string& key) {
            if (key == "run") {
                message.run = ReadRun(json);
                haveRun = true;
            } else if (key == "from") {
                message.from = ReadCount(json, "from", kSequenceLimit);
                haveFrom = true;
            } else {
                return false;
            }
            return true;
        });
        Require(haveRun, "run");
        Require(haveFrom, "from");
        return message;
    });
}

Reading<SurveyRules::SurveyPlan> ReadPlanMessage(std::string_view bytes) {
    return Guard<SurveyRules::SurveyPlan>([&] {
        // The payload is the plan file itself, with no object around it and no run, so the size is
        // checked here and not by ReadObject.
        if (bytes.size() > std::size_t(kPlanFileLimit)) {
            Refuse("сообщение больше " + std::to_string(kPlanFileLimit) + " байт");
        }
        PlanReading reading = ReadPlan(bytes);
        if (!reading.Plan) {
            Refuse(reading.Problem);
        }
        return std::move(*reading.Plan);
    });
}

} // namespace Classroom
