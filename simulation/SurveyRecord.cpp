/*
 * Collects an exercise's fixes and soundings as events and turns them into table rows. A fix that
 * brings a caption opens a new line, and later events point to that line by index until the next
 * caption. Positions are stored in chart and tracing coordinates and converted to ground metres
 * only when a row is made, so SetGround also affects events already held.
 */
#include "SurveyRecord.h"

#include "NumberTexts.h"

#include <algorithm>
#include <cmath>

namespace {

const std::string kCaptionPrefix = "г= ";

} // namespace

void SurveyRecord::Add(SurveyEvent event) {
    // With no line opened yet this is -1, for which Line() gives an empty text.
    event.line = std::int32_t(m_lines.size()) - 1;
    m_events.push_back(event);
    if (OnAdded) {
        OnAdded(m_events.back());
    }
}

void SurveyRecord::FixTaken(std::int32_t number, const std::string& caption, const std::string& x,
                            const std::string& y, double depthX, double depthY, const std::string& depth,
                            double seconds) {
    // Must come before Add, which assigns the newest line. "г= 12" is stored as "12", and a
    // caption without the prefix is stored whole.
    if (!caption.empty()) {
        m_lines.push_back(caption.compare(0, kCaptionPrefix.size(), kCaptionPrefix) == 0
                              ? caption.substr(kCaptionPrefix.size())
                              : caption);
    }
    m_lastFix = number;
    SurveyEvent event;
    event.kind = SurveyEvent::Kind::Fix;
    event.fix = number;
    // The fix lists' texts have 15 significant digits, which a double carries and gives back exactly.
    event.x = StrToFloat(x);
    event.y = StrToFloat(y);
    event.depthX = depthX;
    event.depthY = depthY;
    // copy() writes no terminator, so the last char is left out of its reach; a longer text is cut
    // to fit.
    depth.copy(event.depth, sizeof event.depth - 1);
    event.seconds = seconds;
    Add(event);
}

void SurveyRecord::DepthSounded(double depthX, double depthY, const std::string& depth, double seconds) {
    SurveyEvent event;
    event.kind = SurveyEvent::Kind::Sounding;
    // A sounding carries the number of the fix before it.
    event.fix = m_lastFix;
    event.depthX = depthX;
    event.depthY = depthY;
    depth.copy(event.depth, sizeof event.depth - 1);
    event.seconds = seconds;
    Add(event);
}

std::vector<std::string> SurveyRecord::LinesRun() const {
    std::vector<std::string> lines;
    for (const std::string& line : m_lines) {
        // Lines run as 3, 4, 3 are listed as 3, 4, while m_lines keeps the repeat because events
        // index into it.
        if (std::find(lines.begin(), lines.end(), line) == lines.end()) {
            lines.push_back(line);
        }
    }
    return lines;
}

int SurveyRecord::Count(SurveyEvent::Kind kind) const {
    return int(std::count_if(m_events.begin(), m_events.end(),
                             [kind](const SurveyEvent& event) { return event.kind == kind; }));
}

void SurveyRecord::SetGround(const SurveyRules::GroundFrame& ground, double sheetX, double sheetY) {
    m_ground = ground;
    m_sheetX = sheetX;
    m_sheetY = sheetY;
}

std::vector<std::string> SurveyRecord::Columns() {
    return {
        "Событие",          "Галс",      "№ ОМС", "Время, с", "Восток, м", "Север, м", "Восток глубины, м",
        "Север глубины, м", "Глубина, м"};
}

const std::string& SurveyRecord::Line(const SurveyEvent& event) const {
    // Static, so the returned reference outlives the call.
    static const std::string none;
    return event.line >= 0 && size_t(event.line) < m_lines.size() ? m_lines[size_t(event.line)] : none;
}

// Cells follow the order of Columns(). A sounding leaves both fix cells empty rather than dropping
// them, which keeps its depth cells under their headings. Depth positions are relative to the
// sheet, so its offset is added before the ground conversion.
std::vector<std::string> SurveyRecord::Row(const SurveyEvent& event) const {
    // Tenths of a second are as fine as a trainee's clicks are worth.
    const double seconds = std::round(event.seconds * 10) / 10;
    const bool fix = event.kind == SurveyEvent::Kind::Fix;
    // Metres to the centimetre, with the locale's decimal sign as every number the window shows.
    const auto metres = [](double value) { return FloatToStr(std::round(value * 100) / 100); };
    return {fix ? "ОМС" : "глубина",
            Line(event),
            IntToStr(event.fix),
            FloatToStr(seconds),
            fix ? metres(m_ground.East(event.x)) : std::string(),
            fix ? metres(m_ground.North(event.y)) : std::string(),
            metres(m_ground.East(event.depthX + m_sheetX)),
            metres(m_ground.North(event.depthY + m_sheetY)),
            std::string(event.depth)};
}
