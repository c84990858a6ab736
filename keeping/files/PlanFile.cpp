/*
 * Writes a survey plan as JSON text and reads it back, refusing at the first thing that does not
 * fit. The writers build the text by hand, so the order of fields and the line breaks are set
 * here. Reading goes from a path through ReadLimitedFile to bytes, then through QJsonDocument to
 * small helpers that check the fields. Those helpers report trouble by throwing a Refusal, which
 * ReadPlan and ReadGround catch and turn into the Problem of their result. A ground frame can also
 * be written and read on its own, through GroundText and ReadGround.
 */
#include "PlanFile.h"

#include "Crossings.h"
#include "Crs.h"
#include "JsonNumbers.h"
#include "JsonPull.h"
#include "LimitedFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>
#include <set>

// [SECTION] Writing
// [SECTION] Reading
// [SECTION] Reading a file

using SurveyRules::PlannedLine;
using SurveyRules::PointD;
using SurveyRules::SurveyPlan;

namespace {

constexpr std::string_view kFormatName = "lovremina-plan";

// [SECTION] Writing

std::string NumberText(double value) {
    return ShortestNumberText(value);
}

std::string PointText(PointD point) {
    std::string text = "[";
    text += NumberText(point.x);
    text += ", ";
    text += NumberText(point.y);
    text += "]";
    return text;
}

} // namespace

// The crs is free text, so it goes through AppendJsonString for its escapes. crsName is not
// written: GroundIn takes it anew from CheckProjectedCrs, so the file holds no second name that
// could disagree with the crs.
std::string GroundText(const SurveyRules::GroundFrame& ground) {
    std::string out = "{\"unit\": " + NumberText(ground.unitMetres) +
                      ", \"origin\": " + PointText({ground.eastOrigin, ground.northOrigin});
    if (!ground.crs.empty()) {
        out += ", \"crs\": ";
        AppendJsonString(out, ground.crs);
    }
    out += "}";
    return out;
}

// Fields equal to their defaults are left out, and ReadPlan leaves a missing field as a fresh
// SurveyPlan has it. Writing and reading therefore agree only while a fresh plan holds these same
// constants, and changing a default changes what files without the field mean.
std::string PlanFileText(const SurveyPlan& plan) {
    std::string out = "{\n  \"format\": \"";
    out += kFormatName;
    out += "\",\n  \"version\": " + std::to_string(kPlanFormatVersion) + ",\n";
    if (plan.ground) {
        out += "  \"ground\": " + GroundText(*plan.ground) + ",\n";
    }
    if (plan.passWithin != SurveyPlan::kDefaultPassWithin) {
        out += "  \"pass_within\": " + NumberText(plan.passWithin) + ",\n";
    }
    if (plan.order) {
        out += "  \"s44_order\": \"" + SurveyRules::S44OrderKey(*plan.order) + "\",\n";
    }
    if (plan.crossRadius != SurveyPlan::kDefaultCrossRadius) {
        out += "  \"cross_radius\": " + NumberText(plan.crossRadius) + ",\n";
    }
    out += "  \"lines\": [";
    for (std::size_t i = 0; i < plan.lines.size(); ++i) {
        const PlannedLine& line = plan.lines[i];
        // The comma goes before each line but the first, so none is left hanging after the last,
        // which JSON does not allow.
        out += i == 0 ? "\n    {" : ",\n    {";
        out += "\"number\": " + std::to_string(line.number) + ", \"start\": " + PointText(line.start) +
               ", \"end\": " + PointText(line.end) + ", \"tolerance\": " + NumberText(line.tolerance);
        if (line.interval) {
            out += ", \"interval\": " + std::to_string(*line.interval);
        }
        out += "}";
    }
    // An empty plan closes its bracket at once, giving "lines": [], while a filled one puts the
    // bracket on a row of its own.
    out += plan.lines.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// [SECTION] Reading

namespace {

// Carries a message from any depth of the helpers up to ReadPlan or ReadGround. A new entry point
// that uses the helpers must catch it too, or it escapes to the caller.
struct Refusal {
    std::string problem;
};

[[noreturn]] void Refuse(const std::string& problem) {
    throw Refusal{problem};
}

using SurveyRules::S44OrderFromKey;

SurveyRules::S44Order S44OrderIn(const QJsonValue& value) {
    // toString gives an empty string for a value that is not a string, so the lookup can run
    // before the type is checked. Both tests below come before the optional is opened.
    const std::optional<SurveyRules::S44Order> order = S44OrderFromKey(value.toString().toStdString());
    if (!value.isString() || !order) {
        Refuse("порядок съёмки IHO S-44 — не один из \"exclusive\", \"special\", \"1a\", \"1b\", \"2\"");
    }
    return *order;
}

double NumberIn(const QJsonValue& value, double lo, double hi, const std::string& what) {
    if (const std::optional<std::string> problem = NumberProblem(value, lo, hi, what)) {
        Refuse(*problem);
    }
    return value.toDouble();
}

// Accepts a number written as 12.0 and refuses 12.5. The bounds must lie within the range of
// int32, because the cast of a double outside it is undefined; a double holds each int32 exactly,
// so nothing is rounded.
std::int32_t WholeIn(const QJsonValue& value, double lo, double hi, const std::string& what) {
    const double number = NumberIn(value, lo, hi, what);
    if (number != std::floor(number)) {
        Refuse(what + " " + NumberText(number) + " — не целое число");
    }
    return static_cast<std::int32_t>(number);
}

// The place is put in front of the message as it is, so it must bring its own ": ", or be empty
// for a field of the root. A field that is null counts as present here and is left to the caller's
// type check.
QJsonValue Field(const QJsonObject& object, const char* key, const std::string& place) {
    QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) {
        Refuse(place + std::string("нет поля «") + key + "»");
    }
    return value;
}

PointD PointIn(const QJsonValue& value, const std::string& what) {
    if (!value.isArray() || value.toArray().size() != 2) {
        Refuse(what + " — не пара чисел [x, y]");
    }
    const QJsonArray pair = value.toArray();
    return {NumberIn(pair.at(0), -kPlanCoordinateLimit, kPlanCoordinateLimit, what + ": x"),
            NumberIn(pair.at(1), -kPlanCoordinateLimit, kPlanCoordinateLimit, what + ": y")};
}

// Messages name the line by its place in the list, counted from 1 (index 0 gives "галс 1"), since
// its own number may be the very field that is missing or wrong.
PlannedLine ReadLine(const QJsonValue& value, std::size_t index) {
    const std::string place = "галс " + std::to_string(index + 1) + " в списке";
    if (!value.isObject()) {
        Refuse(place + ": не объект");
    }
    const QJsonObject object = value.toObject();
    const std::string inPlace = place + ": ";
    PlannedLine line;
    line.number = WholeIn(Field(object, "number", inPlace), std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max(), inPlace + "номер");
    line.start = PointIn(Field(object, "start", inPlace), inPlace + "начало");
    line.end = PointIn(Field(object, "end", inPlace), inPlace + "конец");
    if (line.start == line.end) {
        Refuse(inPlace + "начало и конец совпадают");
    }
    const QJsonValue tolerance = object.value(QStringLiteral("tolerance"));
    if (!tolerance.isUndefined()) {
        line.tolerance = NumberIn(tolerance, 0, kPlanToleranceLimit, inPlace + "допуск");
    }
    // A null interval means the same as none, whereas a tolerance that is present, even as null,
    // goes to NumberIn.
    const QJsonValue interval = object.value(QStringLiteral("interval"));
    if (!interval.isUndefined() && !interval.isNull()) {
        line.interval = WholeIn(interval, 1, kPlanIntervalLimit, inPlace + "интервал");
    }
    return line;
}

SurveyRules::GroundFrame GroundIn(const QJsonValue& value) {
    if (!value.isObject()) {
        Refuse("поле «ground» — не объект");
    }
    const QJsonObject object = value.toObject();
    const QJsonValue unit = object.value(QStringLiteral("unit"));
    const double metres = unit.isUndefined()
                              ? SurveyRules::GroundFrame::kDefaultUnitMetres
                              : NumberIn(unit, 0, kGroundUnitLimit, "размер единицы карты на местности, м");
    // A unit has to be more than zero, which a range starting at 0 does not express, so zero gets
    // a check and a message of its own.
    if (metres <= 0) {
        Refuse("размер единицы карты на местности должен быть больше нуля");
    }
    SurveyRules::GroundFrame ground = SurveyRules::GroundFrame::Local(metres);
    const QJsonValue origin = object.value(QStringLiteral("origin"));
    if (!origin.isUndefined()) {
        if (!origin.isArray() || origin.toArray().size() != 2) {
            Refuse("начало координат — не пара чисел [восток, север]");
        }
        ground.eastOrigin = NumberIn(origin.toArray().at(0), -kGroundOriginLimit, kGroundOriginLimit,
                                     "начало координат: восток");
        ground.northOrigin = NumberIn(origin.toArray().at(1), -kGroundOriginLimit, kGroundOriginLimit,
                                      "начало координат: север");
    }
    const QJsonValue crs = object.value(QStringLiteral("crs"));
    if (!crs.isUndefined() && !crs.isNull()) {
        if (!crs.isString()) {
            Refuse("поле «crs» — не строка");
        }
        const QString text = crs.toString();
        // The length is counted in UTF-16 units, not bytes, and is checked before the text is
        // converted and handed to CheckProjectedCrs.
        if (static_cast<std::size_t>(text.size()) > kCrsTextLimit) {
            Refuse("система координат длиннее " + std::to_string(kCrsTextLimit) + " знаков");
        }
        ground.crs = text.toStdString();
        const TCrsCheck check = CheckProjectedCrs(ground.crs);
        if (!check.problem.empty()) {
            Refuse(check.problem);
        }
        ground.crsName = check.name;
    }
    return ground;
}

} // namespace

// Broken JSON and JSON that is no object get the same message, without an offset. The parser reads
// the caller's bytes in place through fromRawData, so they must stay alive for the length of the
// call.
GroundReading ReadGround(std::string_view bytes) {
    GroundReading reading;
    try {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(
            QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            Refuse("поле «ground» — не объект");
        }
        reading.Ground = GroundIn(QJsonValue(document.object()));
    } catch (const Refusal& refusal) {
        reading.Problem = refusal.problem;
    }
    return reading;
}

// The plan is built in a local and moved into the result as the last step, so a refusal halfway
// through leaves Plan empty and sets only Problem.
PlanReading ReadPlan(std::string_view bytes) {
    PlanReading reading;
    try {
        if (static_cast<std::int64_t>(bytes.size()) > kPlanFileLimit) {
            Refuse("файл больше предела в " + std::to_string(kPlanFileLimit >> 20) + " МБ");
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(
            QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
        if (error.error != QJsonParseError::NoError) {
            // Qt counts the offset from 0 and the message counts bytes from 1, so an error at
            // offset 0 of 40 bytes reads as byte 1 of 40.
            Refuse(bytes.empty()
                       ? std::string("файл пуст")
                       : "это не JSON или файл обрезан: ошибка в байте " + std::to_string(error.offset + 1) +
                             " из " + std::to_string(bytes.size()));
        }
        if (!document.isObject()) {
            Refuse("это не файл плана: в нём не объект JSON");
        }
        const QJsonObject root = document.object();
        const QJsonValue format = root.value(QStringLiteral("format"));
        if (format.isUndefined()) {
            Refuse("это не файл плана: нет поля «format»");
        }
        if (format.toString().toStdString() != kFormatName) {
            Refuse("это не файл плана: формат не «" + std::string(kFormatName) + "»");
        }
        // With kPlanFormatVersion at 1, version 2 passes this range and gets the "newer" message
        // below, while 1.5 is refused as not whole. The upper bound of 1e9 still fits int32.
        const std::int32_t version = WholeIn(Field(root, "version", ""), 1, 1e9, "версия формата");
        if (version > kPlanFormatVersion) {
            Refuse("версия формата " + std::to_string(version) + " новее, чем понимает эта программа (" +
                   std::to_string(kPlanFormatVersion) + ")");
        }
        const QJsonValue linesValue = Field(root, "lines", "");
        if (!linesValue.isArray()) {
            Refuse("поле «lines» — не массив");
        }
        const QJsonArray lines = linesValue.toArray();
        // The count is checked before any line is read, so an overlong list costs no work on its
        // lines.
        if (static_cast<std::size_t>(lines.size()) > kPlanLinesLimit) {
            Refuse("галсов " + std::to_string(lines.size()) + ", больше предела в " +
                   std::to_string(kPlanLinesLimit));
        }
        SurveyPlan plan;
        const QJsonValue ground = root.value(QStringLiteral("ground"));
        if (!ground.isUndefined() && !ground.isNull()) {
            plan.ground = GroundIn(ground);
        }
        const QJsonValue passWithin = root.value(QStringLiteral("pass_within"));
        if (!passWithin.isUndefined()) {
            plan.passWithin = NumberIn(passWithin, 0, 100, "доля положений в допуске для зачёта");
        }
        const QJsonValue order = root.value(QStringLiteral("s44_order"));
        if (!order.isUndefined()) {
            plan.order = S44OrderIn(order);
        }
        const QJsonValue crossRadius = root.value(QStringLiteral("cross_radius"));
        if (!crossRadius.isUndefined()) {
            plan.crossRadius = NumberIn(crossRadius, 0, 1e6, "радиус поиска пересечений");
        }
        std::set<std::int32_t> numbers;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            PlannedLine line = ReadLine(lines.at(i), static_cast<std::size_t>(i));
            // insert returns false in second when the number is already in the set, so the later
            // of two equal numbers is the one that refuses the plan.
            if (!numbers.insert(line.number).second) {
                Refuse("номер галса " + std::to_string(line.number) + " встречается дважды");
            }
            plan.lines.push_back(line);
        }
        reading.Plan = std::move(plan);
    } catch (const Refusal& refusal) {
        reading.Problem = refusal.problem;
    }
    return reading;
}

// [SECTION] Reading a file

PlanReading ReadPlanFile(const std::string& path) {
    const TLimitedFile file = ReadLimitedFile(path, kPlanFileLimit);
    if (!file.problem.empty()) {
        PlanReading reading;
        reading.Problem = file.problem;
        return reading;
    }
    return ReadPlan(std::string_view(file.bytes.constData(), static_cast<std::size_t>(file.bytes.size())));
}
