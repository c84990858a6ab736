#pragma once

#include "GroundFrame.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One fix or automatic sounding. A long course logs hundreds of thousands, so an event holds numbers
// and the record makes the texts the log shows from them (SurveyRecord::Row).
struct SurveyEvent {
    enum class Kind : std::uint8_t { Fix, Sounding };
    Kind kind = Kind::Fix;
    char depth[7] = {};     // the depth as plotted: one digit
    std::int32_t line = -1; // which of the record's line names, -1 for none
    std::int32_t fix = 0;   // the fix's number; for a sounding, the number of the line's newest fix
    double seconds = 0;     // of the exercise's own time: its ticks so far, a second each
    double x = 0;           // the fix centre; its float text is the one the fix lists keep
    double y = 0;
    double depthX = 0; // where the depth stands on the tracing
    double depthY = 0;
};

// What the exercise has done so far, in the order it happened. The survey reports into it as it
// plots, so the log and the title of a saved sheet never have to read the window's items back.
class SurveyRecord {
public:
    // caption is the text of the line caption laid with this fix, or empty when it laid none. seconds is
    // the exercise's time, which the exercise keeps itself, so a replay records what the live run did.
    void FixTaken(std::int32_t number, const std::string& caption, const std::string& x, const std::string& y,
                  double depthX, double depthY, const std::string& depth, double seconds);
    void DepthSounded(double depthX, double depthY, const std::string& depth, double seconds);

    const std::vector<SurveyEvent>& Events() const { return m_events; }
    // The names of the lines that have fixes, each once, in the order they were run.
    std::vector<std::string> LinesRun() const;
    int Count(SurveyEvent::Kind kind) const;
    // Forgets every event, for another exercise; the ground stays.
    void Clear() { m_events.clear(); }

    // Where the chart lies on the ground, which the rows' coordinates are given in; the tracing's
    // corner is at sheetX, sheetY on the chart. A local grid of 1 m a unit until set.
    void SetGround(const SurveyRules::GroundFrame& ground, double sheetX, double sheetY);

    // The log's table: its header, and one row of texts for an event. Places are eastings and
    // northings in metres, to the centimetre, as the log shows and its CSV keeps them.
    static std::vector<std::string> Columns();
    std::vector<std::string> Row(const SurveyEvent& event) const;
    // The name of the line an event belongs to: its caption after "г= ".
    const std::string& Line(const SurveyEvent& event) const;

    // Runs after every event added.
    std::function<void(const SurveyEvent&)> OnAdded;

private:
    void Add(SurveyEvent event);

    SurveyRules::GroundFrame m_ground;
    double m_sheetX = 0;
    double m_sheetY = 0;
    std::vector<std::string> m_lines; // each line's name, in the order the lines began
    std::int32_t m_lastFix = 0;
    std::vector<SurveyEvent> m_events;
};
