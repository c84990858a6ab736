#pragma once

// A journal replayed through the rules alone: the exercise as plain values, with no window. It is what
// the window would hold after the same events, so the rules can be checked against whole exercises,
// and an exercise can be assessed without building a window.

#include "SurveyJournal.h"
#include "SurveyRules.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace SurveyRules {

// The number texts the exercise writes and reads back. The window's are the platform's, which depend
// on the locale; a caller without them passes its own.
struct TextRules {
    std::function<std::string(double)> floatText;
    std::function<double(const std::string&)> readFloat;
    std::function<std::string(std::int32_t)> intText;
    // Nothing when the text is no whole number: the end of line then fails and keeps the text.
    std::function<std::optional<std::int32_t>(const std::string&)> readInt;
    // The course as the readout shows it: whole degrees.
    std::function<std::string(double)> courseText;
};

// The window as an exercise starts in it, at its design layout.
struct ExerciseStart {
    PointF marker{96, 360};
    float markerWidth = 25;
    float markerHeight = 65;
    PointF sheet{100, 100};
    std::string line = "1";
    std::string course = "Курс"; // the course's readout before the vessel first runs
    int speed = 10;              // the speed box
};

struct ModelItem {
    enum class Kind : std::uint8_t { Mark, Label, Track };
    Kind kind = Kind::Label;
    PointF position;
    float width = 0; // a label keeps its control's own size: these stay 0 for labels
    float height = 0;
    float rotation = 0;
    std::string text; // labels only

    friend bool operator==(const ModelItem&, const ModelItem&) = default;
};

struct ExerciseModel {
    // The state variables, named as the survey names them.
    std::int32_t n = 1;
    double X = 0;
    double Y = 0;
    double x1 = 0;
    double y1 = 0;
    double x0 = 0;
    double y0 = 0;
    double rasst = 0;
    double u = 0;
    bool sonar = false;
    bool turnedSinceFix = false; // the course changed since the newest fix

    bool running = false; // the switch, and with it the timer
    // Ticks run so far: the exercise's own clock, a second each, which the log and the debrief read
    // so that a reopened exercise tells the same times as the live one did.
    std::int64_t ticks = 0;
    std::string course; // the course's readout
    PointF marker;
    float markerRotation = 0;
    std::string line;                // the line field
    std::vector<std::string> fixesX; // the fix lists
    std::vector<std::string> fixesY;
    std::vector<ModelItem> chart; // in the order they were laid
    std::vector<ModelItem> tracing;
};

// The first count events of a journal (all of them when count is larger).
ExerciseModel ReplayRules(const SurveyJournal& journal, std::size_t count, const TextRules& texts,
                          const ExerciseStart& start = {});

// The model before the first event.
ExerciseModel StartModel(const ExerciseStart& start = {});
// Runs events from up to (not including) to on a model that stands as the first `from` events left
// it, appending to its item lists, so that a replay can go on from a copy kept on the way.
void ReplayRulesFrom(ExerciseModel& model, const SurveyJournal& journal, std::size_t from, std::size_t to,
                     const TextRules& texts, const ExerciseStart& start = {});

} // namespace SurveyRules
