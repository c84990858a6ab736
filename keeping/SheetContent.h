#pragma once

#include <functional>
#include <string>

class TControl;

enum class TSheetFormat { Png, Svg, Pdf };

// Where the depth tracing goes: on a page of its own after the chart's (in a picture file, below the
// chart), or over the chart, where the window shows it when the tabs are switched.
enum class TTracingPlacement { SecondPage, OverChart };

// What a saved or printed sheet shows, by the components that hold it.
struct TSheetContent {
    TControl* Chart = nullptr;   // the chart: the sheet, the marker and everything plotted on it
    TControl* Tracing = nullptr; // the depth tracing, which the window lays over the sheet
    // The title block's account of the exercise: the lines run, the number of fixes and soundings.
    std::function<std::string()> Summary;
};
