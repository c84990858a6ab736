#include "SeabedRecord.h"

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

// The shortest text that reads back as the same double, so a reopened bed is the same to the bit.
std::string NumberText(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string PairText(double a, double b) {
    std::string text = "[";
    text += NumberText(a);
    text += ", ";
    text += NumberText(b);
    text += "]";
    return text;
}

struct Refusal {
    std::string problem;
};

[[noreturn]] void Refuse(const std::string& problem) {
    throw Refusal{"поле «seabed»: " + problem};
}

double NumberIn(const QJsonValue& value, double lo, double hi, const std::string& what) {
    if (!value.isDouble()) {
        Refuse(what + " — не число");
    }
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < lo || number > hi) {
        Refuse(what + " " + NumberText(number) + " вне пределов от " + NumberText(lo) + " до " +
               NumberText(hi));
    }
    return number;
}

// A width or radius divides a distance: it must be above zero.
double SizeIn(const QJsonValue& value, const std::string& what) {
    const double size = NumberIn(value, 0, kSeabedCoordinateLimit, what);
    if (size <= 0) {
        Refuse(what + " должен быть больше нуля");
    }
    return size;
}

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

PointD PairIn(const QJsonValue& value, double limit, const std::string& what) {
    if (!value.isArray() || value.toArray().size() != 2) {
        Refuse(what + " — не пара чисел");
    }
    const QJsonArray pair = value.toArray();
    return {NumberIn(pair.at(0), -limit, limit, what), NumberIn(pair.at(1), -limit, limit, what)};
}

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

SeabedChoice ChoiceIn(const QJsonObject& object) {
    const QJsonValue kind = Field(object, "kind", "");
    const bool grid = kind.toString() == QLatin1String("grid");
    if (!grid && kind.toString() != QLatin1String("synthetic")) {
        Refuse("неизвестный вид дна");
    }
    SeabedChoice choice;
    const double seed = NumberIn(Field(object, "seed", ""), 0, kSeabedSeedLimit, "число дна");
    if (seed != std::floor(seed)) {
        Refuse("число дна " + NumberText(seed) + " — не целое");
    }
    choice.seed = static_cast<std::uint64_t>(seed);
    if (grid) {
        choice.gridName = TextIn(Field(object, "name", ""), "имя сетки");
        choice.gridPath = TextIn(Field(object, "path", ""), "путь к сетке");
        choice.gridSha256 = TextIn(Field(object, "sha256", ""), "контрольная сумма сетки");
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
    if (static_cast<std::size_t>(list.size()) > kSeabedShoalsLimit) {
        Refuse("отмелей больше предела в " + std::to_string(kSeabedShoalsLimit));
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        std::string place = "отмель ";
        place += std::to_string(i + 1);
        place += ": ";
        const QJsonObject shoal = ObjectIn(list.at(i), place + "она");
        SeabedShoal s;
        s.centre = PairIn(Field(shoal, "centre", place), kSeabedCoordinateLimit, place + "середина");
        s.radius = SizeIn(Field(shoal, "radius", place), place + "радиус");
        s.height =
            NumberIn(Field(shoal, "height", place), -kSeabedDepthLimit, kSeabedDepthLimit, place + "высота");
        p.shoals.push_back(s);
    }
    const QJsonObject channel = ObjectIn(Field(object, "channel", ""), "канал");
    p.channelThrough =
        PairIn(Field(channel, "through", "канал: "), kSeabedCoordinateLimit, "канал: точка оси");
    p.channelCourse = NumberIn(Field(channel, "course", "канал: "), -360, 360, "канал: направление");
    p.channelDepth =
        NumberIn(Field(channel, "depth", "канал: "), -kSeabedDepthLimit, kSeabedDepthLimit, "канал: глубина");
    p.channelWidth = SizeIn(Field(channel, "width", "канал: "), "канал: ширина");
    return choice;
}

} // namespace

std::string SeabedText(const SeabedChoice& choice) {
    if (choice.IsGrid()) {
        std::string out = "{\"kind\": \"grid\", \"seed\": " + std::to_string(choice.seed) + ", \"name\": ";
        AppendJsonString(out, choice.gridName);
        out += ", \"path\": ";
        AppendJsonString(out, choice.gridPath);
        out += ", \"sha256\": ";
        AppendJsonString(out, choice.gridSha256);
        out += ", \"error\": " + NumberText(choice.gridError) + "}";
        return out;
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
           ", \"width\": " + NumberText(p.channelWidth) + "}}";
    return out;
}

SeabedReading ReadSeabed(std::string_view bytes) {
    SeabedReading reading;
    try {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(
            QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            throw Refusal{"поле «seabed» — не объект"};
        }
        reading.Choice = ChoiceIn(document.object());
    } catch (const Refusal& refusal) {
        reading.Problem = refusal.problem;
    }
    return reading;
}
