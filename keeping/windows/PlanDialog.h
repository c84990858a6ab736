#pragma once

#include "SurveyPlan.h"

#include <functional>
#include <memory>

class TFileDialogs;
class TForm;

// A small non-modal window that sets the plan the exercise is held against: loaded from a plan file,
// made from a base line by the usual pattern (and saved to a file if wished), or removed. It holds no
// plan of its own; it hands each new plan on and asks for the one in use. A file that cannot be read
// is refused in the error box and nothing changes.
class TPlanDialog {
public:
    TPlanDialog(TForm& owner, TFileDialogs& dialogs);
    ~TPlanDialog();
    TPlanDialog(const TPlanDialog&) = delete;
    TPlanDialog& operator=(const TPlanDialog&) = delete;

    // A plan read or made; an empty one removes the plan.
    std::function<void(SurveyRules::SurveyPlan)> OnPlan;
    // The plan in use.
    std::function<const SurveyRules::SurveyPlan&()> Current;

    void Show();
    void SetDialogs(TFileDialogs& dialogs);
    // Says what plan is in use; the keeper calls it after every change.
    void PlanChanged();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
