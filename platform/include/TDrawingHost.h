#pragma once

#include "Geometry.h"

#include <cstddef>

class TControl;

// What a drawn control tells the surface that paints it. Controls call their host through this alone,
// and the surface calls back into the controls it paints, so the calls go one way each.
class TDrawingHost {
public:
    // Whether the form has loaded: controls parented from then on are items.
    virtual bool Live() const = 0;
    virtual void ControlAttached(TControl* control) = 0;
    virtual void ControlDetached(TControl* control) = 0;
    // oldBounds is where the control was drawn before the change, in the host's coordinates;
    // movedBelow says that what is drawn below the control moved or changed with it.
    virtual void ControlChanged(TControl* control, const TRectF& oldBounds, bool movedBelow) = 0;
    // A panel plotted the item of that index in its store (TPanel::Items).
    virtual void ItemPlotted(TControl* panel, std::size_t index) = 0;
    // A panel emptied its store: what it had plotted is drawn no more.
    virtual void ItemsCleared(TControl* panel) = 0;
    // The host's widget was resized by its control, which Qt tells the widget only once it shows again.
    virtual void FitLayerToSize() = 0;

protected:
    TDrawingHost() = default;
    TDrawingHost(const TDrawingHost&) = default;
    TDrawingHost& operator=(const TDrawingHost&) = default;
    ~TDrawingHost() = default;
};
