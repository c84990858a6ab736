#pragma once

#include "TNativeControl.h"

#include <optional>
#include <string>

// A whole-number field with up and down buttons. Only "0123456789-+" can be typed or pasted. Typed
// text takes effect on Enter, on leaving the field or on a step button: it is read as a number, kept
// within Min..Max and shown again; text that cannot be read keeps the previous Value. Until then Value
// keeps the previous value. Up and Down, Page Up and Page Down (ten steps) and the mouse wheel step
// the value as the buttons do.
class TSpinBox : public TNativeControl {
public:
    explicit TSpinBox(TComponent* AOwner);

    double Value() const { return m_value; }
    void SetValue(double value);
    double Min() const { return m_min; }
    double Max() const { return m_max; }
    void SetRange(double min, double max);

    // What a screen reader calls the step buttons; the window names them in its own language.
    void SetStepNames(const std::string& up, const std::string& down);

    // The number that an entry reads as, if any: an optional sign and decimal digits.
    static std::optional<double> ReadEntry(const std::string& text);

private:
    friend class SpinBoxWidget;
    void Commit();
    // Takes what was typed, then moves the value by steps increments within Min..Max.
    void Step(int steps);
    void ShowValue();

    double m_value = 0;
    double m_min = 0;
    double m_max = 100;
    double m_increment = 1;
};
