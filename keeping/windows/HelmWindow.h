#pragma once

// The helmsman's display: a plain window beside the chart, in large type readable from a step away,
// that shows the planned line being run, how far off it the vessel is and to which side (in metres,
// with a bar), what is left to its end, the course back onto it and the count-down to the next fix.
// The steering keys work in it as in the main window.

#include <functional>
#include <memory>
#include <optional>
#include <string>

class TForm;

struct THelmReading {
    std::string line;          // "Галс 2"; or why there is no guidance
    bool guided = false;       // the rest is there
    double crossTrackM = 0;    // positive: right of the line, seen along it
    double toleranceM = 0;     // the line's tolerance, the bar's mark
    double toEndM = 0;         // negative past the end
    double steer = 0;          // the course back onto the line
    std::optional<long> toFix; // seconds until the next fix is due, with a planned interval
};

class THelmWindow {
public:
    // reading gives what to show now; steer turns the dial clockwise by so many degrees.
    THelmWindow(TForm& owner, std::function<THelmReading()> reading, std::function<void(double)> steer);
    ~THelmWindow();
    THelmWindow(const THelmWindow&) = delete;
    THelmWindow& operator=(const THelmWindow&) = delete;

    void Show();
    // The exercise changed: what is shown follows.
    void Update();
    bool Visible() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
