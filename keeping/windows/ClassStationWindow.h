#pragma once

// The instructor's station: a plain window with the class's table (trainee, joined, line, fixes,
// course, speed, last heard), a map of every trainee's vessel and track in a colour of its own, and
// "Разослать план…", which gives every trainee a plan, and "Собрать упражнения", which saves each trainee's
// exercise into a folder as exercise files. It is a view of the station's copy of the class and keeps nothing
// of its own.

#include "ClassMessages.h"

#include <memory>
#include <string>

class QWidget;
class TClassStation;

class TClassStationWindow {
public:
    TClassStationWindow(const Classroom::ClassAddress& address, const std::string& user,
                        const std::string& password);
    ~TClassStationWindow();
    TClassStationWindow(const TClassStationWindow&) = delete;
    TClassStationWindow& operator=(const TClassStationWindow&) = delete;

    void Show();
    // Asks for a folder and saves every trainee's exercise there.
    void CollectExercises();
    // Asks for a plan file and gives its plan to the whole class.
    void PushPlan();
    // Reads the plan file at path and gives its plan to the class; a file that is no plan is refused
    // in the error box.
    void PushPlanFrom(const std::string& path);
    // Saves every trainee's exercise into folder, and says what was saved in the status line.
    void CollectInto(const std::string& folder);

    QWidget* Window() const;
    const TClassStation& Station() const;

private:
    void Refresh();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
