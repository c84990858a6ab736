// The exercise file reader as it was while it parsed the whole file into one QJsonDocument: the
// reference that the event-by-event reader is held to, input for input and message for message.

#include "WholeDocumentReading.h"

#include "JournalCheck.h"
#include "PlanFile.h"
#include "SeabedRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <charconv>
#include <cmath>

namespace {

// Compared exactly, including case.
constexpr std::string_view kFormatName = "lovremina-exercise";

std::string Number(std::size_t value) {
    return std::to_string(value);
}

} // namespace

namespace {

// Carries a message from any depth of the reading to ReadExerciseWhole. It is not a
// std::exception, and only this type is caught there, so other exceptions pass through.
struct Refusal {
    std::string problem;
};

// Being noreturn lets KindOf end in a refusal without returning a value.
[[noreturn]] void Refuse(const std::string& problem) {
    throw Refusal{problem};
}

// Events are counted from 1 for the reader: index 0 is named as event 1.
std::string EventPlace(std::size_t index) {
    return "событие " + Number(index + 1);
}

// Gives the shortest text that reads back as the same number, whatever the locale: 2.5 stays 2.5,
// but 100000 becomes 1e+05. No terminating zero is written, so the end comes from the result.
std::string NumberText(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Both limits are allowed values. A missing field arrives as an undefined value and is refused as
// not being a number.
double NumberIn(const QJsonValue& value, double lo, double hi, const std::string& what) {
    if (!value.isDouble()) {
        Refuse(what + " — не число");
    }
    const double number = value.toDouble();
    // The finiteness test is needed for NaN, for which both comparisons are false.
    if (!std::isfinite(number) || number < lo || number > hi) {
        Refuse(what + " " + NumberText(number) + " вне пределов от " + NumberText(lo) + " до " +
               NumberText(hi));
    }
    return number;
}

// Only an absent key is refused here; a null is returned, and the caller's type check has to deal
// with it.
QJsonValue Field(const QJsonObject& object, const char* key) {
    QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) {
        Refuse(std::string("нет поля «") + key + "»");
    }
    return value;
}

// The order of the checks decides which problem is reported when there are several. Format and
// version come first, because the meaning of the other fields depends on them.
ExerciseHeader ReadHeader(const QJsonObject& root) {
    const QJsonValue format = root.value(QStringLiteral("format"));
    if (format.isUndefined()) {
        Refuse("это не файл упражнения: нет поля «format»");
    }
    // A format that is not a string converts to an empty one and so fails the comparison too.
    if (format.toString().toStdString() != kFormatName) {
        Refuse("это не файл упражнения: формат не «" + std::string(kFormatName) + "»");
    }
    const QJsonValue versionValue = Field(root, "version");
    const double version = NumberIn(versionValue, 1, 1e9, "версия формата");
    // Version 1.5 lies within the range above but is refused here.
    if (version != std::floor(version)) {
        Refuse("версия формата " + NumberText(version) + " — не целое число");
    }
    if (version > kExerciseFormatVersion) {
        Refuse("версия формата " + NumberText(version) + " новее, чем понимает эта программа (" +
               std::to_string(kExerciseFormatVersion) + ")");
    }
    ExerciseHeader header;
    const QJsonValue program = Field(root, "program");
    const QJsonValue saved = Field(root, "saved");
    // Checked before converting, since toString would quietly turn a number into an empty string.
    if (!program.isString() || !saved.isString()) {
        Refuse("поля «program» и «saved» должны быть строками");
    }
    header.Program = program.toString().toStdString();
    header.Saved = saved.toString().toStdString();
    const QJsonValue client = Field(root, "client");
    if (!client.isObject()) {
        Refuse("поле «client» — не объект");
    }
    const QJsonObject size = client.toObject();
    // The cast drops a fraction, so a width of 800.7 becomes 800; the range check beforehand keeps
    // the value within an int.
    header.ClientWidth =
        static_cast<int>(NumberIn(size.value(QStringLiteral("width")), 1, 100000, "ширина окна"));
    header.ClientHeight =
        static_cast<int>(NumberIn(size.value(QStringLiteral("height")), 1, 100000, "высота окна"));
    // A version 1 header leaves trainee, plan and ground without a value. From version 2 on they
    // are given one even when the field is absent, so the two cases stay distinguishable.
    if (version < 2) {
        return header;
    }
    header.Trainee.emplace();
    const QJsonValue trainee = root.value(QStringLiteral("trainee"));
    if (!trainee.isUndefined()) {
        if (!trainee.isString()) {
            Refuse("поле «trainee» — не строка");
        }
        // Measured in UTF-16 units, before the conversion to UTF-8, where a Cyrillic letter takes
        // two bytes.
        if (static_cast<std::size_t>(trainee.toString().size()) > kTraineeTextLimit) {
            Refuse("имя обучаемого длиннее " + Number(kTraineeTextLimit) + " знаков");
        }
        header.Trainee = trainee.toString().toStdString();
    }
    header.Plan.emplace();
    const QJsonValue plan = root.value(QStringLiteral("plan"));
    // An absent plan and a null one both leave the default value set above.
    if (!plan.isUndefined() && !plan.isNull()) {
        if (!plan.isObject()) {
            Refuse("поле «plan» — не объект и не null");
        }
        // ReadPlan takes text, so the object is written out again. The view passed to it borrows
        // this array, which must live until the call returns.
        const QByteArray text = QJsonDocument(plan.toObject()).toJson(QJsonDocument::Compact);
        PlanReading read =
            ReadPlan(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        if (!read.Plan) {
            Refuse("план в файле: " + read.Problem);
        }
        header.Plan = std::move(*read.Plan);
    }
    header.Ground.emplace();
    const QJsonValue ground = root.value(QStringLiteral("ground"));
    // Unlike the plan, a null ground is refused, as it is neither absent nor an object.
    if (!ground.isUndefined()) {
        if (!ground.isObject()) {
            Refuse("поле «ground» — не объект");
        }
        const QByteArray text = QJsonDocument(ground.toObject()).toJson(QJsonDocument::Compact);
        GroundReading read =
            ReadGround(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        if (!read.Ground) {
            Refuse("поле «ground»: " + read.Problem);
        }
        header.Ground = std::move(*read.Ground);
    }
    const QJsonValue seabed = root.value(QStringLiteral("seabed"));
    // Absent or null leaves the header's seabed as it was constructed; nothing is emplaced for it
    // beforehand.
    if (!seabed.isUndefined() && !seabed.isNull()) {
        if (!seabed.isObject()) {
            Refuse("поле «seabed» — не объект и не null");
        }
        const QByteArray text = QJsonDocument(seabed.toObject()).toJson(QJsonDocument::Compact);
        SeabedReading read =
            ReadSeabed(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        if (!read.Choice) {
            Refuse(read.Problem);
        }
        header.Seabed = std::move(*read.Choice);
    }
    return header;
}

// A value that is not a string compares as an empty name and ends in the refusal at the bottom.
JournalKind KindOf(const QJsonValue& value, const std::string& place) {
    const QString name = value.toString();
    if (name == QLatin1String("tick")) {
        return JournalKind::Tick;
    }
    if (name == QLatin1String("dial")) {
        return JournalKind::Dial;
    }
    if (name == QLatin1String("fix")) {
        return JournalKind::Fix;
    }
    if (name == QLatin1String("switch")) {
        return JournalKind::Switch;
    }
    if (name == QLatin1String("end")) {
        return JournalKind::EndLine;
    }
    Refuse(place + ": неизвестный вид события");
}

std::string LineText(const QJsonValue& value, const std::string& place) {
    if (!value.isString()) {
        Refuse(place + ": текст галса — не строка");
    }
    // A QString's size is in UTF-16 units, as the field's is.
    const QString text = value.toString();
    if (static_cast<std::size_t>(text.size()) > kLineTextLimit) {
        Refuse(place + ": текст галса длиннее " + Number(kLineTextLimit) +
               " знаков, которые вмещает поле «Галс» (эмодзи и другие знаки вне основной плоскости Юникода "
               "занимают в нём по два)");
    }
    return text.toStdString();
}

// Checks one event on its own and appends it. A refusal can leave the journal partly filled, which
// does no harm because the caller then drops it.
void ReadEvent(SurveyJournal& journal, const QJsonValue& value, std::size_t index) {
    const std::string place = EventPlace(index);
    if (!value.isArray()) {
        Refuse(place + ": не массив");
    }
    const QJsonArray fields = value.toArray();
    if (fields.isEmpty()) {
        Refuse(place + ": пустой массив");
    }
    const JournalKind kind = KindOf(fields.at(0), place);
    // The values each kind takes, then an optional depth.
    const qsizetype values = kind == JournalKind::Switch || kind == JournalKind::Dial ? 2 : 1;
    // A dial event takes two values, so it has 3 fields, or 4 with a depth; a tick takes one, so 2
    // or 3.
    if (fields.size() < 1 + values || fields.size() > 2 + values) {
        Refuse(place + ": неверное число значений");
    }
    JournalEvent event;
    switch (kind) {
    case JournalKind::Switch:
    case JournalKind::Dial: {
        // Numbers are not accepted as a state: toBool would read a 1 as false.
        if (!fields.at(1).isBool()) {
            Refuse(place + ": состояние хода — не true или false");
        }
        const bool checked = fields.at(1).toBool();
        const double dial = NumberIn(fields.at(2), -180, 180, place + ": положение курса");
        event = kind == JournalKind::Switch ? JournalEvent::Switched(checked, dial)
                                            : JournalEvent::DialTurned(checked, dial);
        break;
    }
    case JournalKind::Tick:
        event = JournalEvent::Ticked(NumberIn(fields.at(1), 1, 10, place + ": скорость"));
        break;
    case JournalKind::Fix:
        // The text goes into the journal first, and the event is built from what AddText returns.
        event = JournalEvent::FixTaken(journal.AddText(LineText(fields.at(1), place)));
        break;
    case JournalKind::EndLine:
        event = JournalEvent::LineEnded(journal.AddText(LineText(fields.at(1), place)));
        break;
    }
    journal.Add(event);
    // For a tick with speed 5 and depth 3 there are 3 fields, and the depth is at index 2. The
    // event has to be in the journal already, because SetLastDepth works on the last one.
    if (fields.size() == 2 + values) {
        const double depth = NumberIn(fields.at(1 + values), 0, 9, place + ": глубина");
        if (depth != std::floor(depth)) {
            Refuse(place + ": глубина " + NumberText(depth) + " — не целое число");
        }
        journal.SetLastDepth(static_cast<int>(depth));
    }
}

// The final return serves a fault kind that the switch does not list.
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

} // namespace

// Refusals never leave this function; they end up as the Problem text. The journal is moved into
// the result only after every check, so a refused file yields none of its events, though its
// header may already be filled in.
ExerciseReading ReadExerciseWhole(std::string_view bytes) {
    ExerciseReading reading;
    try {
        QJsonParseError error{};
        // The bytes are wrapped without copying, so they must stay valid while parsing.
        const QJsonDocument document = QJsonDocument::fromJson(
            QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
        // Empty input is a parse error as well, but gets a message of its own. Offsets start at 0
        // and are reported from 1: offset 41 in 100 bytes reads as byte 42 of 100.
        if (error.error != QJsonParseError::NoError) {
            Refuse(bytes.empty() ? std::string("файл пуст")
                                 : "это не JSON или файл обрезан: ошибка в байте " +
                                       std::to_string(error.offset + 1) + " из " + Number(bytes.size()));
        }
        if (!document.isObject()) {
            Refuse("это не файл упражнения: в нём не объект JSON");
        }
        const QJsonObject root = document.object();
        reading.Header = ReadHeader(root);
        const QJsonValue eventsValue = Field(root, "events");
        if (!eventsValue.isArray()) {
            Refuse("поле «events» — не массив");
        }
        const QJsonArray events = eventsValue.toArray();
        SurveyJournal journal;
        for (qsizetype i = 0; i < events.size(); ++i) {
            ReadEvent(journal, events.at(i), static_cast<std::size_t>(i));
        }
        // The order of events is judged only once each has passed on its own. If event 2 is out of
        // place and event 9 is malformed, the message therefore names event 9.
        if (const auto fault = SurveyRules::FirstFault(journal)) {
            Refuse(FaultText(*fault));
        }
        reading.Journal = std::move(journal);
    } catch (const Refusal& refusal) {
        reading.Problem = refusal.problem;
    }
    return reading;
}
