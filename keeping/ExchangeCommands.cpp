// Lines, the run and the soundings to and from the field's tools: the keeper's part, between the
// dialogs, the exercise's places on the ground and the exchange formats.

#include "SurveyKeeping.h"

#include "Crs.h"
#include "Exception.h"
#include "NativeWidget.h"
#include "OgrExchange.h"
#include "PlanFile.h"
#include "SaveFiles.h"
#include "Saving.h"
#include "Seabed.h"
#include "Survey.h"
#include "TForm.h"
#include "TPanel.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

// One row of a save dialog's format list. The suffix is kept in lower case and without a dot,
// because AskTarget compares it with the lowercased suffix of the chosen name.
struct ExportFilter {
    const char* text;
    TVectorFormat format;
    const char* suffix;
};

// The first row of a table also gives the suggested name its suffix, so a plan is offered as
// «план.gpx».
const ExportFilter kPlanFilters[] = {
    {"GPX: маршруты (*.gpx)", TVectorFormat::Gpx, "gpx"},
    {"GeoJSON: линии (*.geojson)", TVectorFormat::GeoJson, "geojson"},
};
const ExportFilter kRunFilters[] = {
    {"GPX: треки галсов (*.gpx)", TVectorFormat::Gpx, "gpx"},
    {"GeoJSON: треки и ОМС (*.geojson)", TVectorFormat::GeoJson, "geojson"},
};
// Neither row is GPX, so ExportSoundings can hand over plain east and north without asking for
// degrees.
const ExportFilter kSoundingFilters[] = {
    {"GeoJSON: точки глубин (*.geojson)", TVectorFormat::GeoJson, "geojson"},
    {"CSV XYZ: восток, север, глубина (*.csv)", TVectorFormat::CsvXyz, "csv"},
};

// A name read as a whole line number, as the debrief reads the line field.
std::optional<std::int32_t> WholeNumber(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    // The whole text must be used up: "12" gives 12, while "12a" stops at the letter and gives
    // nothing. errno, cleared beforehand because strtol never resets it, catches what overflows
    // long; the range test catches what fits a 64-bit long but not 32 bits, such as 3000000000.
    if (*end != '\0' || errno != 0 || number < INT32_MIN || number > INT32_MAX) {
        return std::nullopt;
    }
    return std::int32_t(number);
}

struct ExportTarget {
    std::string path;
    TVectorFormat format = TVectorFormat::GeoJson;
};

// Asks where to write, as the sheet's save does: the filter says the format, unless the name's suffix
// says another of the offered ones.
template <std::size_t N>
std::optional<ExportTarget> AskTarget(TFileDialogs& dialogs, QWidget* parent, const char* title,
                                      const char* name, const ExportFilter (&filters)[N]) {
    TFileRequest request;
    request.Title = title;
    std::vector<std::string> suffixes;
    for (const ExportFilter& filter : filters) {
        request.Filters.emplace_back(filter.text);
        suffixes.emplace_back(filter.suffix);
    }
    request.FileName = std::string(name) + "." + filters[0].suffix;
    const std::optional<TFileChoice> choice = ChooseFileToSave(dialogs, parent, request);
    if (!choice || choice->Path.empty()) {
        return std::nullopt;
    }
    // The index is held within the table whatever the dialog reports: with two filters, -1 becomes
    // 0 and 5 becomes 1.
    const ExportFilter& chosen = filters[std::clamp(choice->Filter, 0, int(N) - 1)];
    ExportTarget target{WithSuffix(choice->Path, chosen.suffix, suffixes), chosen.format};
    // The suffix is read from the final path and lowercased, so «план.GPX» picks GPX even while
    // the GeoJSON filter is selected. A suffix that matches no row leaves the filter's format in
    // force.
    const std::string named = QFileInfo(QString::fromStdString(target.path)).suffix().toLower().toStdString();
    for (const ExportFilter& filter : filters) {
        if (named == filter.suffix) {
            target.format = filter.format;
        }
    }
    // Asked about the final path, since adding a suffix can make it name a different file from the
    // one picked in the dialog.
    if (!MayReplace(dialogs, parent, target.path)) {
        return std::nullopt;
    }
    return target;
}

// Takes the outcome of a write that has already run as the caller's argument: an empty problem
// means success. The folder is remembered only then, so a failed export does not change it.
void Written(const std::string& path, const std::string& what, const std::string& problem) {
    if (!problem.empty()) {
        throw Exception("Не удалось выгрузить " + what + " в «" + path + "»: " + problem);
    }
    RememberFolder(path);
}

} // namespace

// Gives the converter between the ground's east and north and latitude and longitude, or throws
// with `what` opening the message. Only work in degrees comes here, so a chart without a
// coordinate system can still exchange plain metres through ExchangePlace.
const TGeographic& SurveyKeeping::Geographic(const std::string& what) {
    if (!m_ground.Georeferenced()) {
        throw Exception(what + ": карта не привязана к системе координат. Откройте план, в котором «ground» "
                               "задаёт «crs» и «origin».");
    }
    // Made at the first need and kept, as ExchangePlace may ask for it at every point of an
    // export. It is built from the crs of that moment, so a change of ground has to drop it.
    if (!m_geographic) {
        m_geographic = std::make_unique<TGeographic>(m_ground.crs);
    }
    // Tested on every call, not just after making it: a converter that failed stays in place and
    // throws the same problem again.
    if (!m_geographic->Problem().empty()) {
        throw Exception(what + ": " + m_geographic->Problem());
    }
    return *m_geographic;
}

// Turns a chart place into the pair a file holds: east and north, or longitude and latitude when
// `degrees` is set. The flag must agree with ExchangeCrs for the same format, or the coordinates
// would be labelled with the wrong system.
TExchangePoint SurveyKeeping::ExchangePlace(double chartX, double chartY, bool degrees) {
    TExchangePoint p{m_ground.East(chartX), m_ground.North(chartY)};
    if (degrees) {
        double latitude = 0;
        double longitude = 0;
        if (!Geographic("GPX").LatLon(p.x, p.y, latitude, longitude)) {
            throw Exception("GPX: место лежит вне системы координат «" + m_ground.crsName + "»");
        }
        // Longitude goes first, as x, although LatLon gives latitude first. ImportPlan undoes the
        // same swap.
        p = {longitude, latitude};
    }
    return p;
}

std::string SurveyKeeping::ExchangeCrs(TVectorFormat format) const {
    return format == TVectorFormat::Gpx ? std::string("EPSG:4326") : m_ground.crs;
}

void SurveyKeeping::ExportPlan() {
    if (m_plan.lines.empty()) {
        throw Exception(
            "Выгрузить план: план не загружен. Откройте его в «Открыть план…» или загрузите из GPX "
            "или GeoJSON.");
    }
    const std::optional<ExportTarget> target =
        AskTarget(*m_dialogs, NativeWidget(&m_form), "Выгрузить план", "план", kPlanFilters);
    if (!target) {
        return;
    }
    // GPX holds WGS 84 degrees; GeoJSON is written in the ground's own system, which ExchangeCrs
    // names.
    const bool degrees = target->format == TVectorFormat::Gpx;
    std::vector<TExchangeLine> lines;
    lines.reserve(m_plan.lines.size());
    for (const SurveyRules::PlannedLine& line : m_plan.lines) {
        // Every place is converted before the file is written, so one outside the coordinate
        // system throws while the target is still untouched.
        lines.push_back({line.number,
                         "Галс " + std::to_string(line.number),
                         {ExchangePlace(line.start.x, line.start.y, degrees),
                          ExchangePlace(line.end.x, line.end.y, degrees)}});
    }
    Written(target->path, "план",
            WritePlannedLines(target->path, target->format, lines, ExchangeCrs(target->format)));
}

void SurveyKeeping::ExportRun() {
    const std::optional<ExportTarget> target =
        AskTarget(*m_dialogs, NativeWidget(&m_form), "Выгрузить ход", "ход", kRunFilters);
    if (!target) {
        return;
    }
    const bool degrees = target->format == TVectorFormat::Gpx;
    // A line's track joins its fixes, as the chart draws it; a line of one fix has a fix but no track.
    std::vector<TExchangeLine> tracks;
    std::vector<TExchangeFix> fixes;
    // No sentinel is relied on for the first fix: the test for empty tracks below starts a track
    // whatever its line is.
    std::int32_t lastLine = -1;
    for (const SurveyEvent& event : m_record.Events()) {
        if (event.kind != SurveyEvent::Kind::Fix) {
            continue;
        }
        const std::string& name = m_record.Line(event);
        const TExchangePoint at = ExchangePlace(event.x, event.y, degrees);
        fixes.push_back({name, event.fix, event.seconds, at});
        if (tracks.empty() || event.line != lastLine) {
            // A name that is not a number falls back to the track's place in the list: the size is
            // read before the push, so the first track gets 1 and the third gets 3.
            tracks.push_back({WholeNumber(name).value_or(std::int32_t(tracks.size() + 1)), name, {}});
            lastLine = event.line;
        }
        tracks.back().points.push_back(at);
    }
    // Done after the loop, so the fallback numbers have already counted the short tracks and may
    // show gaps. The fixes themselves stay in `fixes`.
    std::erase_if(tracks, [](const TExchangeLine& track) { return track.points.size() < 2; });
    Written(target->path, "ход",
            WriteRun(target->path, target->format, tracks, fixes, ExchangeCrs(target->format)));
}

void SurveyKeeping::ExportSoundings() {
    const std::optional<ExportTarget> target =
        AskTarget(*m_dialogs, NativeWidget(&m_form), "Выгрузить глубины", "глубины", kSoundingFilters);
    if (!target) {
        return;
    }
    // Every depth on the tracing, a fix's too, where it stands, as the log gives them.
    const SurveyRules::PointF sheet = m_survey.StartLayout().sheet;
    std::vector<TExchangeSounding> soundings;
    soundings.reserve(m_record.Events().size());
    for (const SurveyEvent& event : m_record.Events()) {
        // Depth places are relative to the sheet, so its start position is added before the
        // conversion, which expects chart coordinates. A fix in ExportRun needs no such shift.
        soundings.push_back(
            {m_record.Line(event), event.fix, event.seconds, std::atof(event.depth),
             ExchangePlace(event.depthX + double(sheet.x), event.depthY + double(sheet.y), false)});
    }
    Written(target->path, "глубины",
            WriteSoundings(target->path, target->format, soundings, ExchangeCrs(target->format)));
}

void SurveyKeeping::ExportBathymetry() {
    // Refused before any dialog opens, since random depths leave no bed to sample.
    if (!m_seabed) {
        throw Exception("Выгрузить дно: у этого упражнения нет дна, его глубины случайны. Дно выбирается в "
                        "«Дно…» до первого действия упражнения.");
    }
    TFileRequest request;
    request.Title = "Выгрузить дно в GeoTIFF";
    request.Filters = {"GeoTIFF: глубины, м (*.tif)"};
    request.FileName = "дно.tif";
    const std::optional<TFileChoice> choice = ChooseFileToSave(*m_dialogs, NativeWidget(&m_form), request);
    if (!choice || choice->Path.empty()) {
        return;
    }
    const std::string path = WithSuffix(choice->Path, "tif", {"tif", "tiff"});
    if (!MayReplace(*m_dialogs, NativeWidget(&m_form), path)) {
        return;
    }
    // An imported grid goes out as it came in; a bed made from a number is read at the centre of every
    // chart unit of the sheet.
    SurveyRules::SeabedGrid sampled;
    if (!m_grid) {
        const TPanel& sheet = *m_controls.Sheet;
        const double x0 = sheet.Position.X();
        const double y0 = sheet.Position.Y();
        // Rounded up so that a partial unit at the edge still gets a cell: a width of 640.5 gives
        // 641 columns.
        sampled.columns = std::int64_t(std::ceil(sheet.Width()));
        sampled.rows = std::int64_t(std::ceil(sheet.Height()));
        // West and north are the outer corner of the first cell, not its centre; the half unit is
        // added only where the depth is read.
        sampled.west = m_ground.East(x0);
        sampled.north = m_ground.North(y0);
        sampled.cellWidth = m_ground.unitMetres;
        sampled.cellHeight = m_ground.unitMetres;
        sampled.depths.resize(std::size_t(sampled.columns * sampled.rows));
        const SurveyRules::Seabed bed(m_seabed->parameters);
        for (std::int64_t r = 0; r < sampled.rows; ++r) {
            for (std::int64_t c = 0; c < sampled.columns; ++c) {
                // Rows are stored one after another from the sheet's top: with 800 columns, row 2
                // and column 5 land at index 1605.
                sampled.depths[std::size_t(r * sampled.columns + c)] =
                    float(bed.Depth({x0 + double(c) + 0.5, y0 + double(r) + 0.5}));
            }
        }
    }
    Written(path, "дно", WriteDepthGeoTiff(path, m_grid ? *m_grid : sampled, m_ground.crs));
}

void SurveyKeeping::ImportPlan() {
    TFileRequest request;
    request.Title = "Загрузить план из GPX или GeoJSON";
    request.Filters = {"GPX и GeoJSON (*.gpx *.geojson *.json)", "Все файлы (*)"};
    const std::optional<std::string> path = ChooseFileToOpen(*m_dialogs, NativeWidget(&m_form), request);
    if (!path || path->empty()) {
        return;
    }
    // Only builds the exception, so that each place that refuses the file throws it itself and
    // names the path in the same way.
    const auto refuse = [&](const std::string& problem) {
        return Exception("Не удалось загрузить план из «" + *path + "»: " + problem);
    };
    // Nothing changes until the whole file has been read and the plan made from it checked.
    const TLinesReading reading = ReadPlannedLines(*path, m_ground.crs);
    if (!reading.problem.empty()) {
        throw refuse(reading.problem);
    }
    SurveyRules::SurveyPlan plan;
    // Just the lines come from the file; the ground and the passing distance carry over from the
    // present plan.
    plan.ground = m_plan.ground;
    plan.passWithin = m_plan.passWithin;
    for (const TExchangeLine& read : reading.lines) {
        SurveyRules::PlannedLine line;
        line.number = read.number;
        SurveyRules::PointD ends[2];
        for (int i = 0; i < 2; ++i) {
            // Needs two points in every line read: the first becomes the start, the second the
            // end.
            TExchangePoint p = read.points[std::size_t(i)];
            if (reading.degrees) {
                double east = 0;
                double north = 0;
                // The point holds longitude in x and latitude in y, while EastNorth takes latitude
                // first, hence p.y before p.x. The converter is asked for only here, so a file in
                // metres loads without it.
                if (!Geographic("Загрузить план").EastNorth(p.y, p.x, east, north)) {
                    throw refuse("место линии " + std::to_string(read.number) +
                                 " лежит вне системы координат «" + m_ground.crsName + "»");
                }
                p = {east, north};
            }
            ends[i] = {m_ground.ChartX(p.x), m_ground.ChartY(p.y)};
        }
        line.start = ends[0];
        line.end = ends[1];
        plan.lines.push_back(line);
    }
    // Held to what a plan file may hold, with the same words.
    const PlanReading checked = ReadPlan(PlanFileText(plan));
    if (!checked.Plan) {
        throw refuse(checked.Problem);
    }
    SetPlan(plan);
}
