#include "ClassDebrief.h"

#include "Survey.h"

namespace Classroom {

ClassDebriefer::ClassDebriefer() = default;
ClassDebriefer::~ClassDebriefer() = default;

TSheetTable ClassDebriefer::Table(const ClassRoster& roster, const PlanOf& planOf) {
    TSheetTable table;
    const SurveyRules::SurveyPlan* firstPlan = nullptr;
    for (const auto& [name, trainee] : roster.Trainees()) {
        const SurveyRules::SurveyPlan* plan = planOf(*trainee);
        if (plan != nullptr && !plan->lines.empty() && firstPlan == nullptr) {
            firstPlan = plan;
        }
    }
    const bool withPlan = firstPlan != nullptr;
    table.columns = SurveyRules::MakeDebriefTable({}, withPlan).columns;
    table.columns.insert(table.columns.begin(), "Курсант");
    if (withPlan) {
        table.rule = SurveyRules::PassRuleText(firstPlan->passWithin);
    }
    for (const auto& [name, trainee] : roster.Trainees()) {
        Followed& followed = m_trainees[name];
        const SurveyRules::SurveyPlan* plan = planOf(*trainee);
        // The crossings need every sounding from the first event on, kept only when the plan asks.
        const bool checks = plan != nullptr && !plan->lines.empty() && plan->order.has_value();
        // A new run, or a copy that is not the one followed grown, is debriefed from its start, as the
        // log's debrief is when the window takes another exercise; so is one whose plan has come to
        // ask for the checks since.
        if (!followed.debriefer || followed.run != trainee->run ||
            trainee->journal.Size() < followed.debriefer->EventsSeen() ||
            (checks && !followed.debriefer->KeepsSoundings())) {
            followed.run = trainee->run;
            followed.debriefer = std::make_unique<SurveyRules::Debriefer>(WindowNumberTexts());
            followed.debriefer->KeepSoundings(checks);
        }
        const SurveyRules::SurveyPlan none;
        if (!(followed.debriefer->Plan() == (plan ? *plan : none))) {
            followed.debriefer->SetPlan(plan ? *plan : none);
        }
        // The trainee's soundings are reduced by the tide its exercise ran under, as its own debrief
        // reduces them; the header says which.
        const ExerciseHeader* header = trainee->header ? &trainee->header->header : nullptr;
        followed.debriefer->ReduceBy(header && header->Seabed ? header->Seabed->tide : std::nullopt);
        followed.debriefer->Follow(trainee->journal);
        double unitMetres = 1;
        if (plan != nullptr && plan->ground) {
            unitMetres = plan->ground->unitMetres;
        } else if (trainee->header && trainee->header->header.Ground) {
            unitMetres = trainee->header->header.Ground->unitMetres;
        }
        const std::vector<SurveyRules::LineDebrief> lines = followed.debriefer->Lines();
        SurveyRules::DebriefTable own = SurveyRules::MakeDebriefTable(lines, withPlan, unitMetres);
        for (std::vector<std::string>& row : own.rows) {
            row.insert(row.begin(), name);
            table.rows.push_back(std::move(row));
        }
        if (checks) {
            for (const std::string& note : SurveyRules::SurveyCheckNotes(
                     followed.debriefer->Crossings(unitMetres, plan->crossRadius, *plan->order), lines,
                     *plan->order, plan->crossRadius, followed.debriefer->AreaCovered(),
                     followed.debriefer->TideApplied())) {
                std::string named = name;
                named += ": ";
                named += note;
                table.notes.push_back(std::move(named));
            }
        }
    }
    // The part of a page too narrow for every column: the single debrief's, one column on.
    const SurveyRules::DebriefTable shape = SurveyRules::MakeDebriefTable({}, withPlan);
    table.split = shape.planFrom == 0 ? 0 : shape.planFrom + 1;
    return table;
}

} // namespace Classroom
