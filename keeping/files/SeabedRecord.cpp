/*
 * Turns a sea bed choice into JSON text and back, and reads a tide curve from lines of plain text.
 * ReadSeabed parses the JSON and goes down through ChoiceWithTideIn, ChoiceIn and TideIn, whose
 * small helpers check type and range and throw a Refusal at the first bad value; ReadSeabed
 * catches it and hands back its words. ReadTideCurve throws no Refusal: it returns its problem
 * with the line's number. Both ways of reading a tide hold it to the same limits, while the
 * writers check none.
 */
#include "SeabedRecord.h"

#include "JsonNumbers.h"
#include "JsonPull.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <charconv>
#include <cmath>

using SurveyRules::PointD;
using SurveyRules::SeabedChoice;
using SurveyRules::SeabedParameters;
using SurveyRules::SeabedShoal;

namespace {

std::string NumberText(double value) {
    return ShortestNumberText(value);
}

std::string PairText(double a, double b) {
    std::string text = "[";
    text += NumberText(a);
    text += ", ";
    text += NumberText(b);
    text += "]";
    return text;
}

// Carries the problem's words out of any depth of nested reading in one step. ReadSeabed is where
// it is caught, so the helpers that throw it must be called from within its try block.
struct Refusal {
    std::string problem;
};

// Puts the field's name in front, so callers pass just the words that follow it. It does not
// return, and callers rely on that: the code after a failed check uses the value as checked.
[[noreturn]] void Refuse(const std::string& problem) {
    throw Refusal{"поле «seabed»: " + problem};
}

double NumberIn(const QJsonValue& value, double lo, double hi, const std::string& what) {
    if (const std::optional<std::string> problem = NumberProblem(value, lo, hi, what)) {
        Refuse(*problem);
    }
    return value.toDouble();
}

// A width or radius divides a distance: it must be above zero.
double SizeIn(const QJsonValue& value, const std::string& what) {
    // Zero is the lower end of the range asked for here, and the test that follows rules out zero
    // itself.
    const double size = NumberIn(value, 0, kSeabedCoordinateLimit, what);
    if (size <= 0) {
        Refuse(what + " должен быть больше нуля");
    }
    return size;
}

// Qt gives Undefined for a missing key but Null for a key written as null. A null therefore passes
// here and is refused by the type check of whichever helper takes the value. The place is empty at
// the top level and ends in a colon and a space further down.
QJsonValue Field(const QJsonObject& object, const char* key, const std::string& place) {
    QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) {
        Refuse(place + "нет поля «" + key + "»");
    }
    return value;
}

QJsonObject ObjectIn(const QJsonValue& value, const std::string& what) {
    if (!value.isObject()) {
        Refuse(what + " — не объект");
    }
    return value.toObject();
}

// The count is checked before the elements are taken, so [1] and [1, 2, 3] are both refused. Both
// numbers share one limit on either side of zero, and the first is checked first.
PointD PairIn(const QJsonValue& value, double limit, const std::string& what) {
    if (!value.isArray() || value.toArray().size() != 2) {
        Refuse(what + " — не пара чисел");
    }
    const QJsonArray pair = value.toArray();
    return {NumberIn(pair.at(0), -limit, limit, what), NumberIn(pair.at(1), -limit, limit, what)};
}

// The limit counts UTF-16 units, not bytes: 4096 Cyrillic letters pass and become 8192 bytes of
// UTF-8 in the result.
std::string TextIn(const QJsonValue& value, const std::string& what) {
    if (!value.isString()) {
        Refuse(what + " — не строка");
    }
    const QString text = value.toString();
    if (text.isEmpty() || std::size_t(text.size()) > kSeabedTextLimit) {
        Refuse(what + " пусто или длиннее " + std::to_string(kSeabedTextLimit) + " знаков");
    }
    return text.toStdString();
}

// The kind decides which fields are demanded. A grid returns early with the synthetic parameters
// untouched, and a synthetic bed leaves the grid's fields untouched. Keys that are not asked for
// are ignored. A kind that is not a string reads as empty text and is refused as unknown.
SeabedChoice ChoiceIn(const QJsonObject& object) {
    const QJsonValue kind = Field(object, "kind", "");
    const bool grid = kind.toString() == QLatin1String("grid");
    if (!grid && kind.toString() != QLatin1String("synthetic")) {
        Refuse("неизвестный вид дна");
    }
    SeabedChoice choice;
    const double seed = NumberIn(Field(object, "seed", ""), 0, kSeabedSeedLimit, "число дна");
    // Range and wholeness are settled before the cast, since converting a negative or too large
    // double to an unsigned integer is undefined. 42 passes, 42.5 is refused, and anything up to
    // 2^53 fits.
    if (seed != std::floor(seed)) {
        Refuse("число дна " + NumberText(seed) + " — не целое");
    }
    choice.seed = static_cast<std::uint64_t>(seed);
    if (grid) {
        choice.gridName = TextIn(Field(object, "name", ""), "имя сетки");
        choice.gridPath = TextIn(Field(object, "path", ""), "путь к сетке");
        choice.gridSha256 = TextIn(Field(object, "sha256", ""), "контрольная сумма сетки");
        // Just lower-case digits pass: the same checksum in capitals is refused.
        if (choice.gridSha256.size() != 64 ||
            choice.gridSha256.find_first_not_of("0123456789abcdef") != std::string::npos) {
            Refuse("контрольная сумма сетки — не 64 шестнадцатеричные цифры");
        }
        choice.gridError = NumberIn(Field(object, "error", ""), 0, kSeabedErrorLimit, "ошибка промера, м");
        return choice;
    }
    SeabedParameters& p = choice.parameters;
    p.baseDepth =
        NumberIn(Field(object, "base", ""), -kSeabedDepthLimit, kSeabedDepthLimit, "глубина в начале");
    const PointD slope = PairIn(Field(object, "slope", ""), kSeabedSlopeLimit, "уклон");
    p.slopeX = slope.x;
    p.slopeY = slope.y;
    const QJsonValue shoals = Field(object, "shoals", "");
    if (!shoals.isArray()) {
        Refuse("поле «shoals» — не массив");
    }
    const QJsonArray list = shoals.toArray();
    // The count is checked first, so an overlong list is refused before any of its shoals is read.
    if (static_cast<std::size_t>(list.size()) > kSeabedShoalsLimit) {
        Refuse("отмелей больше предела в " + std::to_string(kSeabedShoalsLimit));
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Shoals are counted from 1 for the user, so a fault in list element 0 is told as one in
        // shoal 1.
        std::string place = "отмель ";
        place += std::to_string(i + 1);
        place += ": ";
        const QJsonObject shoal = ObjectIn(list.at(i), place + "она");
        SeabedShoal s;
        s.centre = PairIn(Field(shoal, "centre", place), kSeabedCoordinateLimit, place + "середина");
        s.radius = SizeIn(Field(shoal, "radius", place), place + "радиус");
        // Unlike the radius, the height may be zero or negative.
        s.height =
            NumberIn(Field(shoal, "height", place), -kSeabedDepthLimit, kSeabedDepthLimit, place + "высота");
        p.shoals.push_back(s);
    }
    const QJsonObject channel = ObjectIn(Field(object, "channel", ""), "канал");
    p.channelThrough =
        PairIn(Field(channel, "through", "канал: "), kSeabedCoordinateLimit, "канал: точка оси");
    // The course is kept as written, not brought into one turn: -90 stays -90 and does not become
    // 270.
    p.channelCourse = NumberIn(Field(channel, "course", "канал: "), -360, 360, "канал: направление");
    p.channelDepth =
        NumberIn(Field(channel, "depth", "канал: "), -kSeabedDepthLimit, kSeabedDepthLimit, "канал: глубина");
    p.channelWidth = SizeIn(Field(channel, "width", "канал: "), "канал: ширина");
    return choice;
}

// Reads one of two forms that share "start": a curve of points, which returns early, or a mean
// level with constituents. The form not used keeps its defaults, and TideText tells them apart by
// whether the curve is empty.
SurveyRules::Tide TideIn(const QJsonValue& value) {
    const QJsonObject object = ObjectIn(value, "прилив");
    SurveyRules::Tide tide;
    tide.startHours =
        NumberIn(Field(object, "start", "прилив: "), -kTideHoursLimit, kTideHoursLimit, "прилив: начало, ч");
    const QJsonValue curve = object.value(QLatin1String("curve"));
    const QJsonValue constituents = object.value(QLatin1String("constituents"));
    // The mean level belongs to the constituents, so a curve beside "mean" alone is refused too.
    // contains also notices a mean written as null.
    if (!curve.isUndefined() && (!constituents.isUndefined() || object.contains(QLatin1String("mean")))) {
        Refuse("прилив: и кривая, и гармоники — нужно что-то одно");
    }
    if (!curve.isUndefined()) {
        if (!curve.isArray()) {
            Refuse("прилив: кривая — не массив");
        }
        const QJsonArray points = curve.toArray();
        if (points.size() < 2 || static_cast<std::size_t>(points.size()) > kTideCurveLimit) {
            Refuse("прилив: в кривой должно быть от 2 до " + std::to_string(kTideCurveLimit) + " точек");
        }
        for (qsizetype i = 0; i < points.size(); ++i) {
            const std::string place = "прилив: точка " + std::to_string(i + 1) + ": ";
            if (!points.at(i).isArray() || points.at(i).toArray().size() != 2) {
                Refuse(place + "не пара чисел");
            }
            const QJsonArray pair = points.at(i).toArray();
            const SurveyRules::TidePoint p{
                NumberIn(pair.at(0), -kTideHoursLimit, kTideHoursLimit, place + "время, ч"),
                NumberIn(pair.at(1), -kTideHeightLimit, kTideHeightLimit, place + "высота, м")};
            // Times must rise strictly: with hours 0, 6, 6 the third point is refused, so no hour
            // has two heights.
            if (!tide.curve.empty() && p.hours <= tide.curve.back().hours) {
                Refuse(place + "время не больше предыдущего");
            }
            tide.curve.push_back(p);
        }
        return tide;
    }
    tide.meanLevel = NumberIn(Field(object, "mean", "прилив: "), -kTideHeightLimit, kTideHeightLimit,
                              "прилив: средний уровень, м");
    // A missing "constituents" comes here as Undefined and gets this same message. An empty array
    // passes and leaves the mean level alone.
    if (!constituents.isArray()) {
        Refuse("прилив: поле «constituents» — не массив");
    }
    const QJsonArray list = constituents.toArray();
    if (static_cast<std::size_t>(list.size()) > SurveyRules::Tide::kConstituents) {
        Refuse("прилив: гармоник больше " + std::to_string(SurveyRules::Tide::kConstituents));
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        const std::string place = "прилив: гармоника " + std::to_string(i + 1) + ": ";
        const QJsonObject one = ObjectIn(list.at(i), place + "она");
        SurveyRules::TideConstituent c;
        c.amplitude = NumberIn(Field(one, "amplitude", place), 0, kTideHeightLimit, place + "амплитуда, м");
        c.periodHours = NumberIn(Field(one, "period", place), 0, kTidePeriodLimit, place + "период, ч");
        // An amplitude of 0 is accepted, but a period of 0 is not.
        if (c.periodHours <= 0) {
            Refuse(place + "период должен быть больше нуля");
        }
        c.phaseDegrees = NumberIn(Field(one, "phase", place), -360, 360, place + "фаза, °");
        tide.constituents.push_back(c);
    }
    return tide;
}

// A curve that has points is written alone, without mean or constituents, because TideIn refuses
// the two forms together.
std::string TideText(const SurveyRules::Tide& tide) {
    std::string out = "{\"start\": " + NumberText(tide.startHours);
    if (!tide.curve.empty()) {
        out += ", \"curve\": [";
        for (std::size_t i = 0; i < tide.curve.size(); ++i) {
            out += i == 0 ? "" : ", ";
            out += PairText(tide.curve[i].hours, tide.curve[i].height);
        }
        return out + "]}";
    }
    out += ", \"mean\": " + NumberText(tide.meanLevel) + ", \"constituents\": [";
    for (std::size_t i = 0; i < tide.constituents.size(); ++i) {
        const SurveyRules::TideConstituent& c = tide.constituents[i];
        out += i == 0 ? "" : ", ";
        out += "{\"amplitude\": " + NumberText(c.amplitude) + ", \"period\": " + NumberText(c.periodHours) +
               ", \"phase\": " + NumberText(c.phaseDegrees) + "}";
    }
    return out + "]}";
}

// Either kind of bed may have a tide. A missing key leaves it unset, while a tide written as null
// counts as present and is refused for not being an object.
SeabedChoice ChoiceWithTideIn(const QJsonObject& object) {
    SeabedChoice choice = ChoiceIn(object);
    if (const QJsonValue tide = object.value(QLatin1String("tide")); !tide.isUndefined()) {
        choice.tide = TideIn(tide);
    }
    return choice;
}

} // namespace

// Writes the very keys ChoiceIn demands for the same kind, so a field added to one must be added
// to the other. Texts go through AppendJsonString, which supplies their quotes; the tide comes
// last and is left out when there is none.
std::string SeabedText(const SeabedChoice& choice) {
    if (choice.IsGrid()) {
        std::string out = "{\"kind\": \"grid\", \"seed\": " + std::to_string(choice.seed) + ", \"name\": ";
        AppendJsonString(out, choice.gridName);
        out += ", \"path\": ";
        AppendJsonString(out, choice.gridPath);
        out += ", \"sha256\": ";
        AppendJsonString(out, choice.gridSha256);
        out += ", \"error\": " + NumberText(choice.gridError);
        if (choice.tide) {
            out += ", \"tide\": " + TideText(*choice.tide);
        }
        return out + "}";
    }
    const SeabedParameters& p = choice.parameters;
    std::string out = "{\"kind\": \"synthetic\", \"seed\": " + std::to_string(choice.seed) +
                      ", \"base\": " + NumberText(p.baseDepth) +
                      ", \"slope\": " + PairText(p.slopeX, p.slopeY) + ", \"shoals\": [";
    for (std::size_t i = 0; i < p.shoals.size(); ++i) {
        const SeabedShoal& s = p.shoals[i];
        out += i == 0 ? "" : ", ";
        out += "{\"centre\": " + PairText(s.centre.x, s.centre.y) + ", \"radius\": " + NumberText(s.radius) +
               ", \"height\": " + NumberText(s.height) + "}";
    }
    out += "], \"channel\": {\"through\": " + PairText(p.channelThrough.x, p.channelThrough.y) +
           ", \"course\": " + NumberText(p.channelCourse) + ", \"depth\": " + NumberText(p.channelDepth) +
           ", \"width\": " + NumberText(p.channelWidth) + "}";
    if (choice.tide) {
        out += ", \"tide\": " + TideText(*choice.tide);
    }
    return out + "}";
}

// Sets either Choice or Problem, not both. Text that is no JSON at all and JSON whose top is not
// an object give the same words.
SeabedReading ReadSeabed(std::string_view bytes) {
    SeabedReading reading;
    try {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(
            QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            throw Refusal{"поле «seabed» — не объект"};
        }
        reading.Choice = ChoiceWithTideIn(document.object());
    } catch (const Refusal& refusal) {
        reading.Problem = refusal.problem;
    }
    return reading;
}

TideCurveReading ReadTideCurve(std::string_view bytes) {
    TideCurveReading reading;
    // Drops the points read so far, so that a problem does not come with part of a curve.
    const auto refuse = [&reading](std::size_t line, const std::string& problem) {
        reading.Curve.clear();
        reading.Problem = "строка " + std::to_string(line) + ": " + problem;
        return reading;
    };
    // Trims blanks and the carriage return of a CRLF line, then demands that the whole rest is a
    // number: "1.5" passes, "1.5m" does not. from_chars ignores the locale, so a point is the
    // separator everywhere. It also reads "inf" and "nan", hence the last test.
    const auto number = [](std::string_view text, double& value) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
            text.remove_prefix(1);
        }
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
            text.remove_suffix(1);
        }
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size() &&
               std::isfinite(value);
    };
    std::size_t line = 0;
    while (!bytes.empty()) {
        // Skipped lines are counted too, so the number told matches the one a text editor shows.
        ++line;
        const std::size_t end = bytes.find('\n');
        std::string_view text = bytes.substr(0, end);
        // A last line without a newline takes all that is left. Without this case npos + 1 would
        // wrap to 0, nothing would be removed and the loop would not end.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        // The comment is cut before anything is read, so "6,1.2 # high" gives 6 and 1.2.
        text = text.substr(0, text.find('#'));
        if (text.find_first_not_of(" \t\r") == std::string_view::npos) {
            continue;
        }
        // The first comma divides the line. In "1,5,2" the second part is "5,2", which is no
        // number, so decimal commas here are refused.
        const std::size_t comma = text.find(',');
        SurveyRules::TidePoint p;
        if (comma == std::string_view::npos || !number(text.substr(0, comma), p.hours) ||
            !number(text.substr(comma + 1), p.height)) {
            return refuse(line, "нужны два числа через запятую, часы и высота в метрах, с точкой в дробях");
        }
        if (std::fabs(p.hours) > kTideHoursLimit) {
            return refuse(line,
                          "время " + NumberText(p.hours) + " ч вне пределов ±" + NumberText(kTideHoursLimit));
        }
        if (std::fabs(p.height) > kTideHeightLimit) {
            return refuse(line, "высота " + NumberText(p.height) + " м вне пределов ±" +
                                    NumberText(kTideHeightLimit));
        }
        if (!reading.Curve.empty() && p.hours <= reading.Curve.back().hours) {
            return refuse(line, "время не больше, чем в предыдущей точке");
        }
        // Tested before the point is added: a curve of exactly kTideCurveLimit points is accepted
        // and one more is refused.
        if (reading.Curve.size() == kTideCurveLimit) {
            return refuse(line, "точек больше предела в " + std::to_string(kTideCurveLimit));
        }
        reading.Curve.push_back(p);
    }
    // This concerns the file as a whole, so it names no line. A file of comments alone ends here
    // too.
    if (reading.Curve.size() < 2) {
        reading.Curve.clear();
        reading.Problem = "в файле меньше двух точек «часы,высота»";
    }
    return reading;
}
