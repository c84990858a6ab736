#include "Survey.h"
#include "SurveyRecord.h"
#include "SurveyRules.h"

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

using namespace SurveyRules;

namespace {

constexpr float kNumberOffset = 10;  // a fix number stands this far right of the fix centre
constexpr float kCaptionOffset = 15; // a line caption stands this far below the fix centre
constexpr float kFixMarkSize = 20;

} // namespace

void Survey::Start() {
    c.ArcDial1->SetValue(c.Ellipse1->RotationAngle());
    n = 1;
    c.Panel5->SetWidth(c.Panel3->Width());
    c.Panel5->SetHeight(c.Panel3->Height());
    c.Panel5->Position.SetX(c.Panel3->Position.X());
    c.Panel5->Position.SetY(c.Panel3->Position.Y());
    sonar = false;
    rasst = 0;
}

void Survey::FitTracingToSheet() {
    c.Panel5->SetWidth(c.Panel3->Width());
    c.Panel5->SetHeight(c.Panel3->Height());
}

// The dial counts counter-clockwise from the top and the course clockwise. At exactly 0 the course
// keeps its value.
void Survey::CourseFromDial() {
    const double before = u;
    u = SurveyRules::CourseFromDial(c.ArcDial1->Value(), u);
    m_turnedSinceFix = m_turnedSinceFix || u != before;
}

void Survey::Steer() {
    if (!c.Switch1->IsChecked()) {
        return;
    }
    CourseFromDial();
    c.Ellipse1->SetRotationAngle(static_cast<float>(u));
    c.Label2->SetText("Курс= " + FloatToFixedStr(u));
}

void Survey::SwitchMotion() {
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

void Survey::Tick() {
    TEllipse* marker = c.Ellipse1;
    const PointF step =
        MotionStep({marker->Position.X(), marker->Position.Y()}, u, static_cast<float>(c.SpinBox2->Value()));
    marker->Position.SetX(step.x);
    marker->Position.SetY(step.y);
    if (n <= 1) {
        return;
    }

    // The anchor is in tracing coordinates and the marker in chart coordinates, so every distance
    // carries the sheet's offset; with the sheet at its place that makes a sounding come on every
    // third tick.
    const double d = SoundingDistance({marker->Position.X(), marker->Position.Y()}, {x0, y0});
    rasst = d + rasst;
    if (SoundingDue(rasst, sonar)) {
        const PointD place = DepthPlace(step, {c.Panel3->Position.X(), c.Panel3->Position.Y()});
        L = LayDepth(place.x, place.y);
        x0 = place.x;
        y0 = place.y;
        rasst = 0;
        if (m_record) {
            m_record->DepthSounded(x0, y0, L->Text());
        }
    }
}

void Survey::TakeFix() {
    TEllipse* marker = c.Ellipse1;
    sonar = true;
    const PointD anchor = DepthPlace({marker->Position.X(), marker->Position.Y()},
                                     {c.Panel3->Position.X(), c.Panel3->Position.Y()});
    x0 = anchor.x;
    y0 = anchor.y;

    E = new TCircle(c.Panel2);
    E->SetParent(c.Panel2);
    // The mark's corner goes on the marker's centre, so the fix centre lies half a mark further on.
    const PointD corner =
        MarkerCentre({marker->Position.X(), marker->Position.Y()}, marker->Width(), marker->Height());
    E->Position.SetX(static_cast<float>(corner.x));
    E->Position.SetY(static_cast<float>(corner.y));
    E->SetWidth(kFixMarkSize);
    E->SetHeight(kFixMarkSize);
    const PointD centre = MarkCentre(corner, E->Width());
    X = centre.x;
    Y = centre.y;
    c.ListBox1->Items().Add(FloatToStr(X));
    c.ListBox2->Items().Add(FloatToStr(Y));

    L = new TLabel(c.Panel2);
    L->SetParent(c.Panel2);
    L->Position.SetX(static_cast<float>(X + kNumberOffset));
    L->Position.SetY(static_cast<float>(Y));
    L->SetText(IntToStr(n));

    L = LayDepth(anchor.x, anchor.y);
    const TLabel* depth = L;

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
        // The track joins the two fixes even when the course changed between them.
        Li->SetRotationAngle(TrackRotation({X, Y}, {x1, y1}, marker->RotationAngle(), m_turnedSinceFix));
        Li->SetWidth(1);
        Li->SetHeight(TrackLength({X, Y}, {x1, y1}));
    }
    if (m_record) {
        const int count = c.ListBox1->Items().Count();
        m_record->FixTaken(n, n == 1 ? L->Text() : std::string(), c.ListBox1->Items()[count - 1],
                           c.ListBox2->Items()[count - 1], x0, y0, depth->Text());
    }
    n = WrappingIncrement(n);
    m_turnedSinceFix = false;
}

void Survey::EndLine() {
    n = 1;
    c.ListBox1->Items().Clear();
    c.ListBox2->Items().Clear();
    c.Edit1->SetText(IntToStr(WrappingIncrement(StrToInt(c.Edit1->Text()))));
}
