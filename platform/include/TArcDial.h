#pragma once

#include "TNativeControl.h"

// A rotary dial. Value is an angle in degrees in (-180, 180], counter-clockwise positive, measured from
// the dial's own +x axis (turn the dial with RotationAngle to point that axis elsewhere). It is stored
// as a relative position r in (0, 1] with Value = r * 360 - 180, so any angle set wraps into range.
//
// Dragging with the left button held sets Value to the pointer's angle about the centre, wherever the
// pointer goes; a change of 0.0001 or less is ignored. OnChange fires after every change of Value,
// from the pointer or from code (unless the caller passes TNotify::No), and once more on release when
// Value differs from its value at the press. The dial takes no keyboard focus and ignores the wheel.
class TArcDial : public TNativeControl {
public:
    explicit TArcDial(TComponent* AOwner);

    double Value() const { return ValueFromRelative(m_relative); }
    void SetValue(double value, TNotify notify = TNotify::Yes);

    // How assistive technology reads and sets the dial: Value itself, or, read clockwise, the bearing
    // -Value in [0, 360).
    bool ReadClockwise() const { return m_readClockwise; }
    void SetReadClockwise(bool clockwise) { m_readClockwise = clockwise; }
    double ReadValue() const;
    void SetReadValue(double value);

    TNotifyEvent OnChange;

    static double RelativeFromValue(double value);
    static double ValueFromRelative(double relative) { return relative * 360 - 180; }
    // The Value that points at a screen offset (dx right, dy down) from the centre of a dial turned
    // clockwise by rotationDegrees.
    static double ValueTowards(double dx, double dy, double rotationDegrees);

private:
    friend class ArcDialWidget;
    void PointerPressed();
    void PointerMoved(double dx, double dy);
    void PointerReleased();

    double m_relative = 0.5;
    double m_valueAtPress = 0;
    bool m_dragging = false;
    bool m_readClockwise = false;
};
