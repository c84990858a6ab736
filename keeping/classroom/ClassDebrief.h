#pragma once

// The class's debrief: every trainee's lines worked by the same debrief as a lone exercise's, from the
// station's copy of its journal, one row per trainee and line, the trainee's name first and the
// single debrief's columns after it, with the same texts. Each trainee's copy is followed as it grows,
// so a lesson's debrief costs each event once.

#include "ClassRoster.h"
#include "Debrief.h"
#include "SheetContent.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Classroom {

// The plan a trainee's lines are held against; null for none.
using PlanOf = std::function<const SurveyRules::SurveyPlan*(const TraineeRecord&)>;

class ClassDebriefer {
public:
    ClassDebriefer();
    ~ClassDebriefer();
    ClassDebriefer(const ClassDebriefer&) = delete;
    ClassDebriefer& operator=(const ClassDebriefer&) = delete;

    // The debrief of every trainee's lines so far, in the order of the trainees' names and then of the
    // lines run. The columns against the plan come when any trainee has a plan, empty for one without;
    // lengths are in metres of the plan's ground, else of the one the trainee's exercise brought. The
    // rule is the first plan's. No totals: each trainee's are its own debrief's. The notes are the
    // survey's checks of each trainee whose plan asks for them, as its own debrief words them, each
    // after the trainee's name and a colon.
    TSheetTable Table(const ClassRoster& roster, const PlanOf& planOf);

private:
    struct Followed {
        std::string run;
        std::unique_ptr<SurveyRules::Debriefer> debriefer;
    };
    std::map<std::string, Followed> m_trainees;
};

} // namespace Classroom
