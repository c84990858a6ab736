#pragma once

#include "GroundFrame.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TControl;
class TPanel;

enum class TSheetFormat { Png, Svg, Pdf };

// Where the depth tracing goes: on a page of its own after the chart's (in a picture file, below the
// chart), or over the chart, where the window shows it when the tabs are switched.
enum class TTracingPlacement { SecondPage, OverChart };

// A table the sheet prints after the chart: the debrief of the lines run. Every row has as many cells
// as there are columns; so have the totals, when there are any, which close the table.
struct TSheetTable {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> totals;
    std::string rule; // how a line passes, when the lines are judged against a plan
    // Where a page too narrow for every column breaks the table in two, one under the other, the first
    // column repeated in the second part; 0 keeps it whole.
    std::size_t split = 0;
    // The survey's checks, when the plan asks for them: the area swept and the crossings' summary,
    // then each crossing. A sheet prints the first kSheetNotes of them under the totals.
    std::vector<std::string> notes;
    static constexpr std::size_t kSheetNotes = 2;
};

// A planned line as the sheet draws it, dashed, in chart coordinates.
struct TPlannedStroke {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string label; // the line's number
};

// What a saved or printed sheet shows, by the components that hold it.
struct TSheetContent {
    TPanel* Chart = nullptr;   // the chart: the sheet, the marker and everything plotted on it
    TPanel* Tracing = nullptr; // the depth tracing, which the window lays over the sheet
    // The title block's account of the exercise: the lines run, the number of fixes and soundings.
    std::function<std::string()> Summary;
    // The debrief of every line; none when empty or unset.
    std::function<TSheetTable()> Debrief;
    // The instructor's plan, while one is loaded; none when empty or unset.
    std::function<std::vector<TPlannedStroke>()> Planned;
    // Where the chart lies on the ground, for the scale, the scale bar and the grid; a local grid of
    // 1 m a unit when unset.
    std::function<SurveyRules::GroundFrame()> Ground;
};
