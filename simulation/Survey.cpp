#include "Survey.h"

#include "ExtMath.h"
#include "NumberTexts.h"
#include "Random.h"
#include "TArcDial.h"
#include "TCircle.h"
#include "TEdit.h"
#include "TEllipse.h"
#include "TLabel.h"
#include "TLine.h"
#include "TListBox.h"
#include "TPanel.h"
#include "TSpinBox.h"
#include "TSwitch.h"
#include "TTimer.h"

#include <cmath>

namespace {

constexpr double kSoundingDistance = 300;
constexpr float kDepthOffset = 10;   // a depth stands this far right of the marker's box corner
constexpr float kNumberOffset = 10;  // a fix number stands this far right of the fix centre
constexpr float kCaptionOffset = 15; // a line caption stands this far below the fix centre
constexpr float kFixMarkSize = 20;

// The whole numbers wrap as 32-bit values do, without undefined behaviour.
std::int32_t WrappingIncrement(std::int32_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
}

// The rotation that points a track line's stroke from (x, y) towards (toX, toY). A line turned by t
// draws from its pivot in the screen direction (-sin t, cos t).
double BearingDegrees(double x, double y, double toX, double toY) {
    double degrees = std::atan2(-(toX - x), toY - y) * 180 / 3.14159265358979323846;
    if (degrees < 0) {
        degrees += 360;
    }
    return degrees;
}

} // namespace

void Survey::FormCreate() {
    c.ArcDial1->SetValue(c.Ellipse1->RotationAngle());
    n = 1;
    c.Panel5->SetWidth(c.Panel3->Width());
    c.Panel5->SetHeight(c.Panel3->Height());
    c.Panel5->Position.SetX(c.Panel3->Position.X());
    c.Panel5->Position.SetY(c.Panel3->Position.Y());
    sonar = false;
    rasst = 0;
}

void Survey::FormResize() {
    c.Panel5->SetWidth(c.Panel3->Width());
    c.Panel5->SetHeight(c.Panel3->Height());
}

// The dial counts counter-clockwise from the top and the course clockwise. At exactly 0 the course
// keeps its value.
void Survey::CourseFromDial() {
    if (c.ArcDial1->Value() < 0) {
        u = std::fabs(c.ArcDial1->Value());
    }
    if (c.ArcDial1->Value() > 0) {
        u = 360 - c.ArcDial1->Value();
    }
}

void Survey::ArcDial1Change() {
    if (!c.Switch1->IsChecked()) {
        return;
    }
    CourseFromDial();
    c.Ellipse1->SetRotationAngle(static_cast<float>(u));
    c.Label2->SetText("Курс= " + FloatToFixedStr(u));
}

void Survey::Switch1Switch() {
    c.Timer1->SetEnabled(c.Switch1->IsChecked());
    CourseFromDial();
    c.Ellipse1->SetRotationAngle(static_cast<float>(u));
    c.Label2->SetText("Курс=" + FloatToFixedStr(u));
}

TLabel* Survey::LayDepth(double x, double y) {
    auto* label = new TLabel(c.Panel5);
    label->SetParent(c.Panel5);
    label->Position.SetX(static_cast<float>(x));
    label->Position.SetY(static_cast<float>(y));
    label->SetText(FloatToStr(Random(10)));
    return label;
}

void Survey::Timer1Timer() {
    const double r = static_cast<double>(static_cast<Extended>(u) * kPiOver180);
    TEllipse* marker = c.Ellipse1;
    marker->Position.SetX(
        static_cast<float>(ExtSin(r) * static_cast<float>(c.SpinBox2->Value()) + marker->Position.X()));
    marker->Position.SetY(
        static_cast<float>(marker->Position.Y() - ExtCos(r) * static_cast<float>(c.SpinBox2->Value())));
    if (n <= 1) {
        return;
    }

    // The anchor is in tracing coordinates and the marker in chart coordinates, so every distance
    // carries the sheet's offset; with the sheet at its place that makes a sounding come on every
    // third tick.
    const double px = marker->Position.X();
    const double py = marker->Position.Y();
    const double d = static_cast<double>(ExtHypot(px - x0, py - y0));
    rasst = d + rasst;
    if (rasst > kSoundingDistance && sonar) {
        const double sx = c.Panel3->Position.X();
        const double sy = c.Panel3->Position.Y();
        L = LayDepth(px + kDepthOffset - sx, py - sy);
        x0 = px + kDepthOffset - sx;
        y0 = py - sy;
        rasst = 0;
    }
}

void Survey::Button1Click() {
    TEllipse* marker = c.Ellipse1;
    const double sx = c.Panel3->Position.X();
    const double sy = c.Panel3->Position.Y();
    sonar = true;
    x0 = marker->Position.X() + kDepthOffset - sx;
    y0 = marker->Position.Y() - sy;

    E = new TCircle(c.Panel2);
    E->SetParent(c.Panel2);
    X = marker->Width() / 2 + marker->Position.X();
    Y = marker->Height() / 2 + marker->Position.Y();
    // The mark's corner goes on the marker's centre, so the fix centre lies half a mark further on.
    E->Position.SetX(static_cast<float>(X));
    E->Position.SetY(static_cast<float>(Y));
    E->SetWidth(kFixMarkSize);
    E->SetHeight(kFixMarkSize);
    X = E->Width() / 2 + X;
    Y = E->Height() / 2 + Y;
    c.ListBox1->Items().Add(FloatToStr(X));
    c.ListBox2->Items().Add(FloatToStr(Y));

    L = new TLabel(c.Panel2);
    L->SetParent(c.Panel2);
    L->Position.SetX(static_cast<float>(X + kNumberOffset));
    L->Position.SetY(static_cast<float>(Y));
    L->SetText(IntToStr(n));

    L = LayDepth(marker->Position.X() + kDepthOffset - sx, marker->Position.Y() - sy);

    if (n == 1) {
        L = new TLabel(c.Panel2);
        L->SetParent(c.Panel2);
        L->Position.SetX(static_cast<float>(X));
        L->Position.SetY(static_cast<float>(Y + kCaptionOffset));
        L->SetText("г= " + c.Edit1->Text());
    } else {
        // The previous fix comes back from its text, as the lists keep it.
        const int count = c.ListBox1->Items().Count();
        x1 = StrToFloat(c.ListBox1->Items()[count - 2]);
        y1 = StrToFloat(c.ListBox2->Items()[count - 2]);
        Li = new TLine(c.Panel2);
        Li->SetParent(c.Panel2);
        Li->RotationCenter.SetPoint({0, 0});
        Li->Position.SetX(static_cast<float>(X));
        Li->Position.SetY(static_cast<float>(Y));
        // The track joins the two fixes even when the course changed between them. Along an unchanged
        // course the bearing is the marker's rotation, and that exact value is kept.
        float rotation = marker->RotationAngle();
        if (x1 != X || y1 != Y) {
            const double bearing = BearingDegrees(X, Y, x1, y1);
            const double off = std::remainder(bearing - rotation, 360.0);
            if (std::fabs(off) > 1e-3) {
                rotation = static_cast<float>(bearing);
            }
        }
        Li->SetRotationAngle(rotation);
        Li->SetWidth(1);
        Li->SetHeight(static_cast<float>(ExtHypot(x1 - X, y1 - Y)));
    }
    n = WrappingIncrement(n);
}

void Survey::Button2Click() {
    n = 1;
    c.ListBox1->Items().Clear();
    c.ListBox2->Items().Clear();
    c.Edit1->SetText(IntToStr(WrappingIncrement(StrToInt(c.Edit1->Text()))));
}
