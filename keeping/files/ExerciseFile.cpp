/*
 * Writes an exercise, its header and its journal of events, as JSON text, and reads such text back
 * with every event checked. The reader pulls values one at a time: header values are set aside
 * until the whole text has parsed, while events are checked and journaled as they come. Inside, a
 * problem is thrown as a Refusal; the public readers catch it and hand back its Russian text. A
 * single event goes through the same writing and checking code as the events of a whole file.
 */
#include "ExerciseFile.h"

#include "LimitedFile.h"

#include "JournalCheck.h"

#include "JsonNumbers.h"
#include "JsonPull.h"
#include "PlanFile.h"
#include "SeabedRecord.h"

#include <cmath>
#include <vector>

// [SECTION] Writing
// [SECTION] Reading the header and the events
// [SECTION] Reading a file

namespace {

// Written into each file and compared on reading, so a change here would make files already saved
// unreadable.
constexpr std::string_view kFormatName = "lovremina-exercise";

// [SECTION] Writing

// The shortest text that reads back as the same double, so a replay gets the same bits. Only the sign
// of a zero would be lost, as JSON readers take -0 for the integer 0; but no value journaled is ever
// -0 (the dial's is r * 360 - 180, the speed at least 1).
void AppendNumber(std::string& out, double value) {
    AppendShortestNumber(out, value);
}

void AppendString(std::string& out, const std::string& text) {
    AppendJsonString(out, text);
}

// These names are the file's vocabulary, and KindOf must know the same ones. The switch has no
// default, so a compiler can warn when a new kind is left out.
const char* KindName(JournalKind kind) {
    switch (kind) {
    case JournalKind::Switch:
        return "switch";
    case JournalKind::Dial:
        return "dial";
    case JournalKind::Tick:
        return "tick";
    case JournalKind::Fix:
        return "fix";
    case JournalKind::EndLine:
        return "end";
    }
    return "";
}

// Counts and positions for messages; doubles go through NumberText instead.
std::string Number(std::size_t value) {
    return std::to_string(value);
}

} // namespace

std::string ExerciseFileText(const SurveyJournal& journal, const ExerciseHeader& header) {
    std::string out;
    // Only an estimate to spare reallocations: 1000 events reserve 20256 bytes, and the string
    // still grows if they need more.
    out.reserve(256 + journal.Size() * 20);
    out += "{\n  \"format\": \"";
    out += kFormatName;
    out += "\",\n  \"version\": " + std::to_string(kExerciseFormatVersion) + ",\n  \"program\": ";
    AppendString(out, header.Program);
    out += ",\n  \"saved\": ";
    AppendString(out, header.Saved);
    out += ",\n  \"client\": {\"width\": " + std::to_string(header.ClientWidth) +
           ", \"height\": " + std::to_string(header.ClientHeight) + "},\n  \"trainee\": ";
    // A header without a trainee, as one read from a version 1 file is, gets an empty text, since
    // the text written here carries the current version.
    AppendString(out, header.Trainee.value_or(std::string()));
    // The plan in the plan file's own form, so that it can be cut out and opened as one.
    out += ",\n  \"plan\": ";
    // A plan with no lines is written as null, the same as no plan. Trailing line ends are cut so
    // that the comma follows the closing brace directly, and two spaces after each inner line end
    // shift the plan one level in. JSON strings hold no raw line ends, so only the white space
    // between values changes.
    if (header.Plan && !header.Plan->lines.empty()) {
        std::string plan = PlanFileText(*header.Plan);
        while (!plan.empty() && plan.back() == '\n') {
            plan.pop_back();
        }
        for (const char ch : plan) {
            out += ch;
            if (ch == '\n') {
                out += "  ";
            }
        }
    } else {
        out += "null";
    }
    // The ground is always written, as a default frame when the header has none, whereas the sea
    // bed's key is left out entirely when there is none. CheckHeader accepts a file without
    // either.
    out += ",\n  \"ground\": " + GroundText(header.Ground.value_or(SurveyRules::GroundFrame()));
    if (header.Seabed) {
        out += ",\n  \"seabed\": " + SeabedText(*header.Seabed);
    }
    out += ",\n  \"events\": [";
    for (std::size_t i = 0; i < journal.Size(); ++i) {
        // The separator goes before each event and not after it, so no comma trails the last one,
        // which JSON forbids; an empty journal gives an empty array.
        out += i == 0 ? "\n  " : ",\n  ";
        AppendEventText(out, journal, journal[i]);
    }
    out += "\n  ]\n}\n";
    return out;
}

// Appends one event as a compact array: its kind, its values and, when it has one, its depth. A
// tick at speed 2.5 with depth 3 becomes ["tick",2.5,3]. ParseEvent reads this form, so the order
// of values must stay the same in both.
void AppendEventText(std::string& out, const SurveyJournal& journal, const JournalEvent& event) {
    out += "[\"";
    out += KindName(event.kind);
    out += "\",";
    switch (event.kind) {
    case JournalKind::Switch:
    case JournalKind::Dial:
        out += event.checked ? "true," : "false,";
        AppendNumber(out, event.Value());
        break;
    case JournalKind::Tick:
        AppendNumber(out, event.Value());
        break;
    case JournalKind::Fix:
    case JournalKind::EndLine:
        // The event holds only a reference to its text, which the journal keeps, so the journal
        // passed in must be the one the event came from.
        AppendString(out, journal.Text(event.Text()));
        break;
    }
    if (event.depth != JournalEvent::kNoDepth) {
        out += ',';
        // One character is enough because a depth is a single digit, 0 to 9, the range ParseEvent
        // enforces.
        out += static_cast<char>('0' + event.depth);
    }
    out += ']';
}

// [SECTION] Reading the header and the events

namespace {

using Scalar = JsonPull::Scalar;
using JsonKind = JsonPull::Kind;

// Thrown by Refuse and caught inside this code, so it does not reach callers of the public
// functions. It is a type apart from JsonPull::SyntaxError, which lets the two be caught
// separately.
struct Refusal {
    std::string problem;
};

[[noreturn]] void Refuse(const std::string& problem) {
    throw Refusal{problem};
}

// Events are indexed from 0 but counted from 1 for the user: index 0 is "событие 1".
std::string EventPlace(std::size_t index) {
    return "событие " + Number(index + 1);
}

std::string NumberText(double value) {
    return ShortestNumberText(value);
}

// A value that is missing reads as no number, as a missing key of an object did.
double NumberIn(const Scalar* value, double lo, double hi, const std::string& what) {
    if (value == nullptr || value->kind != JsonKind::Number) {
        Refuse(what + " — не число");
    }
    // NumberProblem judges the bounds and words the complaint; what names the value at the start
    // of the message.
    if (const std::optional<std::string> problem = NumberProblem(value->number, lo, hi, what)) {
        Refuse(*problem);
    }
    return value->number;
}

// Turns a missing value into a null pointer, which NumberIn reports in the same words as a value
// of the wrong type.
const Scalar* Get(const std::optional<Scalar>& value) {
    return value ? &*value : nullptr;
}

// The header's values as the file gives them, the last of each key where a key comes twice, as a JSON
// object keeps it; they are judged once the whole file is read, whatever order the keys came in.
struct HeaderValues {
    std::optional<Scalar> format, version, program, saved;
    std::optional<JsonKind> client;
    std::optional<Scalar> width, height;
    std::optional<Scalar> trainee;
    // Like ground and seabed below, a view into the bytes given to ReadExercise, good only while
    // those bytes live. It is set just for an object; the kind beside it tells a missing key from
    // a value of another type.
    std::optional<std::string_view> plan; // an object's bytes, read by the plan file's reader
    std::optional<JsonKind> planKind;
    std::optional<std::string_view> ground; // an object's bytes
    std::optional<JsonKind> groundKind;
    std::optional<std::string_view> seabed; // an object's bytes
    std::optional<JsonKind> seabedKind;
};

const Scalar& Field(const std::optional<Scalar>& value, const char* key) {
    if (!value) {
        Refuse(std::string("нет поля «") + key + "»");
    }
    return *value;
}

// Judges the values in a fixed order, whatever their order in the file. Format and version come
// first, so a file from a newer program is refused as newer and not for some field that has since
// changed. The first problem found ends the check.
ExerciseHeader CheckHeader(const HeaderValues& values) {
    if (!values.format) {
        Refuse("это не файл упражнения: нет поля «format»");
    }
    if (values.format->kind != JsonKind::String || values.format->text != kFormatName) {
        Refuse("это не файл упражнения: формат не «" + std::string(kFormatName) + "»");
    }
    const double version = NumberIn(&Field(values.version, "version"), 1, 1e9, "версия формата");
    // NumberIn has already held it to 1 or more, so what remains to refuse is a fraction such as
    // 1.5.
    if (version != std::floor(version)) {
        Refuse("версия формата " + NumberText(version) + " — не целое число");
    }
    if (version > kExerciseFormatVersion) {
        Refuse("версия формата " + NumberText(version) + " новее, чем понимает эта программа (" +
               std::to_string(kExerciseFormatVersion) + ")");
    }
    ExerciseHeader header;
    const Scalar& program = Field(values.program, "program");
    const Scalar& saved = Field(values.saved, "saved");
    if (program.kind != JsonKind::String || saved.kind != JsonKind::String) {
        Refuse("поля «program» и «saved» должны быть строками");
    }
    header.Program = program.text;
    header.Saved = saved.text;
    if (!values.client) {
        Refuse("нет поля «client»");
    }
    if (*values.client != JsonKind::Object) {
        Refuse("поле «client» — не объект");
    }
    // The range check comes before the cast, so the number is known to fit an int.
    header.ClientWidth = static_cast<int>(NumberIn(Get(values.width), 1, 100000, "ширина окна"));
    header.ClientHeight = static_cast<int>(NumberIn(Get(values.height), 1, 100000, "высота окна"));
    if (version < 2) {
        return header; // the first version kept neither, and whatever such a file holds beside is ignored
    }
    // From version 2 on, trainee, plan and ground are always present in the result, empty or
    // default where the file lacks them. Only a version 1 file leaves them without a value, which
    // lets a caller tell the two cases apart.
    header.Trainee.emplace();
    if (values.trainee) {
        if (values.trainee->kind != JsonKind::String) {
            Refuse("поле «trainee» — не строка");
        }
        // The limit is in UTF-16 units, not in the bytes of the UTF-8 text: a Cyrillic letter
        // counts as one although it takes two bytes.
        if (values.trainee->utf16 > kTraineeTextLimit) {
            Refuse("имя обучаемого длиннее " + Number(kTraineeTextLimit) + " знаков");
        }
        header.Trainee = values.trainee->text;
    }
    header.Plan.emplace();
    // A missing key and null both pass and leave the empty plan made above.
    if (values.planKind && *values.planKind != JsonKind::Object && *values.planKind != JsonKind::Null) {
        Refuse("поле «plan» — не объект и не null");
    }
    if (values.plan) {
        PlanReading plan = ReadPlan(*values.plan);
        if (!plan.Plan) {
            Refuse("план в файле: " + plan.Problem);
        }
        header.Plan = std::move(*plan.Plan);
    }
    header.Ground.emplace();
    if (values.groundKind && *values.groundKind != JsonKind::Object) {
        Refuse("поле «ground» — не объект");
    }
    // Without bytes here the key was missing, since ReadExercise marks anything else that is no
    // object with a kind refused just above.
    if (values.ground) {
        GroundReading ground = ReadGround(*values.ground);
        if (!ground.Ground) {
            Refuse("поле «ground»: " + ground.Problem);
        }
        header.Ground = std::move(*ground.Ground);
    }
    if (values.seabedKind && *values.seabedKind != JsonKind::Object && *values.seabedKind != JsonKind::Null) {
        Refuse("поле «seabed» — не объект и не null");
    }
    // Unlike the plan and the ground, the sea bed is not given a default: for a missing key or
    // null, header.Seabed stays without a value.
    if (values.seabed) {
        SeabedReading seabed = ReadSeabed(*values.seabed);
        if (!seabed.Choice) {
            Refuse(seabed.Problem);
        }
        header.Seabed = std::move(*seabed.Choice);
    }
    return header;
}

// The reverse of KindName. A value that is no string and a name not listed fall through to the
// same refusal.
JournalKind KindOf(const Scalar& value, const std::string& place) {
    if (value.kind == JsonKind::String) {
        const std::string& name = value.text;
        if (name == "tick") {
            return JournalKind::Tick;
        }
        if (name == "dial") {
            return JournalKind::Dial;
        }
        if (name == "fix") {
            return JournalKind::Fix;
        }
        if (name == "switch") {
            return JournalKind::Switch;
        }
        if (name == "end") {
            return JournalKind::EndLine;
        }
    }
    Refuse(place + ": неизвестный вид события");
}

// Returns a reference to the string inside the scalar, so it lasts only until that scalar is read
// into again.
const std::string& LineText(const Scalar& value, const std::string& place) {
    if (value.kind != JsonKind::String) {
        Refuse(place + ": текст галса — не строка");
    }
    // Counted in UTF-16 units, as the field counts.
    if (value.utf16 > kLineTextLimit) {
        Refuse(place + ": текст галса длиннее " + Number(kLineTextLimit) +
               " знаков, которые вмещает поле «Галс» (эмодзи и другие знаки вне основной плоскости Юникода "
               "занимают в нём по два)");
    }
    return value.text;
}

// The values of one event's array: only its own values are kept, a container among them is checked
// and skipped. The vector and its strings are used again for the next event.
struct EventFields {
    // The vector only grows, and count says how many entries belong to the present event. After an
    // event of four values, one of two leaves size 4 and count 2, the last two being leftovers, so
    // count and not size must be tested.
    std::vector<Scalar> values;
    std::size_t count = 0;

    void Read(JsonPull& json) {
        count = 0;
        while (json.NextElement()) {
            if (count == values.size()) {
                values.emplace_back();
            }
            json.ReadValue(values[count++]);
        }
    }
};

// One event, its values checked, before it goes into a journal.
struct ParsedEvent {
    // The text points into the EventFields the event was parsed from, so AddEvent has to copy it
    // into the journal before the next Read. A depth of -1 means none was given.
    JournalKind kind = JournalKind::Tick;
    bool checked = false;
    double value = 0;
    const std::string* text = nullptr;
    int depth = -1;
};

// Checks one event by itself: its kind, how many values it has, their types and ranges. Whether it
// may stand at this point of the journal is for JournalChecker.
ParsedEvent ParseEvent(const EventFields& fields, std::size_t index) {
    const std::string place = EventPlace(index);
    if (fields.count == 0) {
        Refuse(place + ": пустой массив");
    }
    const auto at = [&](std::size_t i) -> const Scalar& { return fields.values[i]; };
    ParsedEvent event;
    event.kind = KindOf(at(0), place);
    // The values each kind takes, then an optional depth.
    const std::size_t values = event.kind == JournalKind::Switch || event.kind == JournalKind::Dial ? 2 : 1;
    // The kind itself counts as one, so a tick, fix or end has 2 or 3 entries and a switch or dial
    // 3 or 4. This has to come before the reads below, which index without checking.
    if (fields.count < 1 + values || fields.count > 2 + values) {
        Refuse(place + ": неверное число значений");
    }
    switch (event.kind) {
    case JournalKind::Switch:
    case JournalKind::Dial:
        if (at(1).kind != JsonKind::Bool) {
            Refuse(place + ": состояние хода — не true или false");
        }
        event.checked = at(1).boolean;
        event.value = NumberIn(&at(2), -180, 180, place + ": положение курса");
        break;
    case JournalKind::Tick:
        event.value = NumberIn(&at(1), 1, 10, place + ": скорость");
        break;
    case JournalKind::Fix:
    case JournalKind::EndLine:
        event.text = &LineText(at(1), place);
        break;
    }
    // The depth comes last: entry 2 for a tick, fix or end, entry 3 for a switch or dial.
    if (fields.count == 2 + values) {
        const double depth = NumberIn(&at(1 + values), 0, 9, place + ": глубина");
        if (depth != std::floor(depth)) {
            Refuse(place + ": глубина " + NumberText(depth) + " — не целое число");
        }
        event.depth = static_cast<int>(depth);
    }
    return event;
}

// Expects values ParseEvent has passed. For a fix or an end the text goes into the journal first,
// as the event is built from what AddText returns.
void AddEvent(SurveyJournal& journal, const ParsedEvent& parsed) {
    switch (parsed.kind) {
    case JournalKind::Switch:
        journal.Add(JournalEvent::Switched(parsed.checked, parsed.value));
        break;
    case JournalKind::Dial:
        journal.Add(JournalEvent::DialTurned(parsed.checked, parsed.value));
        break;
    case JournalKind::Tick:
        journal.Add(JournalEvent::Ticked(parsed.value));
        break;
    case JournalKind::Fix:
        journal.Add(JournalEvent::FixTaken(journal.AddText(*parsed.text)));
        break;
    case JournalKind::EndLine:
        journal.Add(JournalEvent::LineEnded(journal.AddText(*parsed.text)));
        break;
    }
    // Set after the event is added, because SetLastDepth works on the newest one.
    if (parsed.depth >= 0) {
        journal.SetLastDepth(parsed.depth);
    }
}

std::string FaultText(const SurveyRules::JournalFault& fault) {
    const std::string place = EventPlace(fault.event);
    switch (fault.kind) {
    case SurveyRules::JournalFault::Kind::TickWhileStopped:
        return place + " не на своём месте: движение при выключенном ходе";
    case SurveyRules::JournalFault::Kind::MissingDepth:
        return place + " не на своём месте: здесь ложится глубина, а её нет";
    case SurveyRules::JournalFault::Kind::StrayDepth:
        return place + " не на своём месте: глубина там, где она не ложится";
    }
    return place + " не на своём месте";
}

// The "events" of a file, read, checked and journaled one at a time. The first problem is kept and
// said only once the whole file has read as JSON and its header is right, as a reader of the whole
// document would say it: a fault of order gives way to a wrong value anywhere after it. The journal is
// dropped at the first problem, since the file will be refused.
struct EventsReading {
    // The flags tell a missing key from one that holds something other than an array, which
    // ReadExercise refuses in different words. The journal has a value only while no problem or
    // fault has been met.
    bool seen = false;
    bool array = false;
    std::optional<SurveyJournal> journal;
    std::string problem;
    std::optional<SurveyRules::JournalFault> fault;

    // Consumes the whole value whatever it holds, so that the parser stands at the next member
    // afterwards and a syntax error further on is still found.
    void Read(JsonPull& json) {
        // A key that comes again replaces what came before.
        *this = EventsReading();
        seen = true;
        if (!json.AtArray()) {
            json.SkipValue();
            return;
        }
        array = true;
        journal.emplace();
        SurveyRules::JournalChecker checker;
        EventFields fields;
        json.EnterArray();
        for (std::size_t index = 0; json.NextElement(); ++index) {
            // Once a value has been found wrong, later events are only skipped over, so the first
            // problem is the one kept.
            if (!problem.empty() || !json.AtArray()) {
                if (problem.empty()) {
                    problem = EventPlace(index) + ": не массив";
                    journal.reset();
                }
                json.SkipValue();
                continue;
            }
            json.EnterArray();
            // The event's array is read to its end before anything is checked, so when ParseEvent
            // refuses, the parser already stands at the next event.
            fields.Read(json);
            try {
                const ParsedEvent event = ParseEvent(fields, index);
                // Skipping the checker here also keeps the first fault from being overwritten by a
                // later one.
                if (!journal) {
                    continue; // after a fault of order, only the values are checked
                }
                AddEvent(*journal, event);
                // The checker looks at the event in its place in the journal. The index fits both
                // the file and the journal, because every event before this one was added.
                fault = checker.Check(*journal, index);
                if (fault) {
                    journal.reset();
                }
            } catch (const Refusal& refusal) {
                problem = refusal.problem;
                journal.reset();
            }
        }
    }
};

// Width and height are cleared first, so a repeated "client" does not inherit them from the
// earlier one. For a value that is no object only its kind is kept, for CheckHeader to refuse.
void ReadClient(JsonPull& json, HeaderValues& header) {
    header.width.reset();
    header.height.reset();
    if (!json.AtObject()) {
        Scalar value;
        json.ReadValue(value);
        header.client = value.kind;
        return;
    }
    header.client = JsonKind::Object;
    json.EnterObject();
    std::string key;
    while (json.NextMember(key)) {
        if (key == "width") {
            json.ReadValue(header.width.emplace());
        } else if (key == "height") {
            json.ReadValue(header.height.emplace());
        } else {
            json.SkipValue();
        }
    }
}

} // namespace

// Problems are reported in a set order: broken JSON, a root that is no object, the header, a wrong
// event value, and last an event out of order. The journal is handed over only when all of these
// pass; when just the events are refused, Header is already filled in, so success is to be judged
// by Problem or Journal.
ExerciseReading ReadExercise(std::string_view bytes) {
    ExerciseReading reading;
    try {
        if (bytes.empty()) {
            Refuse("файл пуст");
        }
        HeaderValues header;
        EventsReading events;
        bool object = false;
        try {
            JsonPull json(bytes);
            if (json.BeginDocument() == '[') {
                // An array at the root is still read to its end, so that a damaged file is
                // reported as damaged before it is said to be of the wrong shape.
                json.OpenArray();
                while (json.NextElement()) {
                    json.SkipValue();
                }
            } else {
                object = true;
                json.OpenObject();
                std::string key;
                while (json.NextMember(key)) {
                    if (key == "events") {
                        events.Read(json);
                    } else if (key == "format") {
                        json.ReadValue(header.format.emplace());
                    } else if (key == "version") {
                        json.ReadValue(header.version.emplace());
                    } else if (key == "program") {
                        json.ReadValue(header.program.emplace());
                    } else if (key == "saved") {
                        json.ReadValue(header.saved.emplace());
                    } else if (key == "client") {
                        ReadClient(json, header);
                    } else if (key == "trainee") {
                        json.ReadValue(header.trainee.emplace());
                    } else if (key == "ground") {
                        header.ground.reset();
                        // The offsets before and after the skip bound the object's bytes: from 100
                        // to 140, the view takes 40 bytes from 100. The skip checks them as JSON,
                        // and CheckHeader has them interpreted later.
                        const std::size_t start = json.Offset();
                        header.groundKind = json.AtObject() ? JsonKind::Object : JsonKind::Null;
                        json.SkipValue();
                        if (header.groundKind == JsonKind::Object) {
                            header.ground = bytes.substr(start, json.Offset() - start);
                        } else {
                            // Null ends up here as well, so a ground of null is refused, unlike a
                            // plan or sea bed of null.
                            header.groundKind = JsonKind::Array; // anything but an object is refused
                        }
                    } else if (key == "seabed") {
                        // Cleared first, so that when the key comes again with null, the bytes of
                        // the earlier object do not remain. The plan below is handled the same
                        // way.
                        header.seabed.reset();
                        if (json.AtObject()) {
                            const std::size_t start = json.Offset();
                            json.SkipValue();
                            header.seabed = bytes.substr(start, json.Offset() - start);
                            header.seabedKind = JsonKind::Object;
                        } else {
                            Scalar value;
                            json.ReadValue(value);
                            header.seabedKind = value.kind;
                        }
                    } else if (key == "plan") {
                        header.plan.reset();
                        if (json.AtObject()) {
                            const std::size_t start = json.Offset();
                            json.SkipValue();
                            header.plan = bytes.substr(start, json.Offset() - start);
                            header.planKind = JsonKind::Object;
                        } else {
                            Scalar value;
                            json.ReadValue(value);
                            header.planKind = value.kind;
                        }
                    } else {
                        json.SkipValue();
                    }
                }
            }
            json.EndDocument();
        } catch (const JsonPull::SyntaxError& error) {
            // The offset counts from 0 and the message from 1, so an error at offset 0 is shown as
            // byte 1.
            Refuse("это не JSON или файл обрезан: ошибка в байте " + Number(error.offset + 1) + " из " +
                   Number(bytes.size()));
        }
        if (!object) {
            Refuse("это не файл упражнения: в нём не объект JSON");
        }
        // The header is judged before the events are looked at, although they may have failed long
        // before the file ended.
        reading.Header = CheckHeader(header);
        if (!events.seen) {
            Refuse("нет поля «events»");
        }
        if (!events.array) {
            Refuse("поле «events» — не массив");
        }
        if (!events.problem.empty()) {
            Refuse(events.problem);
        }
        // Comes after the wrong values because those are looked for even past the first fault.
        if (events.fault) {
            Refuse(FaultText(*events.fault));
        }
        reading.Journal = std::move(events.journal);
    } catch (const Refusal& refusal) {
        reading.Problem = refusal.problem;
    }
    return reading;
}

// Reads one event in the form AppendEventText writes and adds it to the journal, returning the
// problem or an empty text. The index serves only to name the event in messages. The order of
// events is not checked here; JournalFaultText does that for a whole journal.
std::string ReadEventText(SurveyJournal& journal, std::string_view text, std::size_t index) {
    try {
        EventFields fields;
        try {
            JsonPull json(text);
            if (json.BeginDocument() != '[') {
                // This Refusal passes the inner catch, which takes only syntax errors, and is
                // turned into the returned text by the outer one.
                Refuse(EventPlace(index) + ": не массив JSON");
            }
            json.OpenArray();
            fields.Read(json);
            json.EndDocument();
        } catch (const JsonPull::SyntaxError&) {
            Refuse(EventPlace(index) + ": не массив JSON");
        }
        // ParseEvent finishes before AddEvent begins, so a refused event leaves the journal as it
        // was.
        AddEvent(journal, ParseEvent(fields, index));
    } catch (const Refusal& refusal) {
        return refusal.problem;
    }
    return {};
}

// Gives the first event out of place in a journal already built, in the words used for a file, or
// an empty text when there is none.
std::string JournalFaultText(const SurveyJournal& journal) {
    const auto fault = SurveyRules::FirstFault(journal);
    return fault ? FaultText(*fault) : std::string();
}

// [SECTION] Reading a file

ExerciseReading ReadExerciseFile(const std::string& path) {
    // The size limit is applied while the file is being read in, ahead of any parsing.
    const TLimitedFile file = ReadLimitedFile(path, kExerciseFileLimit);
    if (!file.problem.empty()) {
        ExerciseReading reading;
        reading.Problem = file.problem;
        return reading;
    }
    // The view borrows the file's bytes, which live until this function returns; the reading must
    // therefore hold no views into them, and HeaderValues, which does, stays inside ReadExercise.
    return ReadExercise(
        std::string_view(file.bytes.constData(), static_cast<std::size_t>(file.bytes.size())));
}
