#include "SurveyRecord.h"

#include "NumberTexts.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

const std::string kCaptionPrefix = "г= ";

double SteadySeconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

} // namespace

SurveyRecord::SurveyRecord(Clock clock) : m_clock(clock ? std::move(clock) : Clock(SteadySeconds)) {
    m_start = m_clock();
}

void SurveyRecord::Add(SurveyEvent event) {
    event.line = m_line;
    event.seconds = m_clock() - m_start;
    m_events.push_back(std::move(event));
    if (OnAdded) {
        OnAdded(m_events.back());
    }
}

void SurveyRecord::FixTaken(std::int32_t number, const std::string& caption, const std::string& x,
                            const std::string& y, double depthX, double depthY, const std::string& depth) {
    if (!caption.empty()) {
        m_line = caption.compare(0, kCaptionPrefix.size(), kCaptionPrefix) == 0
                     ? caption.substr(kCaptionPrefix.size())
                     : caption;
    }
    m_lastFix = number;
    SurveyEvent event;
    event.kind = SurveyEvent::Kind::Fix;
    event.fix = number;
    event.x = x;
    event.y = y;
    event.depthX = FloatToStr(depthX);
    event.depthY = FloatToStr(depthY);
    event.depth = depth;
    Add(std::move(event));
}

void SurveyRecord::DepthSounded(double depthX, double depthY, const std::string& depth) {
    SurveyEvent event;
    event.kind = SurveyEvent::Kind::Sounding;
    event.fix = m_lastFix;
    event.depthX = FloatToStr(depthX);
    event.depthY = FloatToStr(depthY);
    event.depth = depth;
    Add(std::move(event));
}

std::vector<std::string> SurveyRecord::LinesRun() const {
    std::vector<std::string> lines;
    for (const SurveyEvent& event : m_events) {
        if (std::find(lines.begin(), lines.end(), event.line) == lines.end()) {
            lines.push_back(event.line);
        }
    }
    return lines;
}

int SurveyRecord::Count(SurveyEvent::Kind kind) const {
    return int(std::count_if(m_events.begin(), m_events.end(),
                             [kind](const SurveyEvent& event) { return event.kind == kind; }));
}

std::vector<std::string> SurveyRecord::Columns() {
    return {"Событие", "Галс", "№ ОМС", "Время, с", "X", "Y", "X глубины", "Y глубины", "Глубина"};
}

std::vector<std::string> SurveyRecord::Row(const SurveyEvent& event) {
    // Tenths of a second are as fine as a trainee's clicks are worth.
    const double seconds = std::round(event.seconds * 10) / 10;
    return {event.kind == SurveyEvent::Kind::Fix ? "ОМС" : "промер",
            event.line,
            IntToStr(event.fix),
            FloatToStr(seconds),
            event.x,
            event.y,
            event.depthX,
            event.depthY,
            event.depth};
}
