#pragma once

#include "Geometry.h"
#include "TNativeControl.h"

// A two-state switch. A click toggles it; a press that moves drags the thumb, and on release the state
// is the side on which the thumb's centre ended. OnSwitch fires once per change of state, with
// IsChecked already showing the new state; a drag that ends where it began fires nothing. Setting
// IsChecked from code fires OnSwitch too when the state changes, unless the caller passes TNotify::No.
class TSwitch : public TNativeControl {
public:
    explicit TSwitch(TComponent* AOwner);

    bool IsChecked() const { return m_isChecked; }
    void SetIsChecked(bool checked, TNotify notify = TNotify::Yes);

    TNotifyEvent OnSwitch;

    // The track and the thumb in the switch's own coordinates.
    TRectF TrackRect() const;
    float ThumbWidth() const;
    // Where the thumb's centre rests for a state.
    float ThumbRestCentre(bool checked) const;
    // The state after a press that moved by dragDx before release.
    static bool StateAfterDrag(bool wasChecked, const TRectF& track, float thumbWidth, float dragDx);

private:
    bool m_isChecked = false;
};
