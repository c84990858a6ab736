#include "Survey.h"
#include "SurveyRecord.h"
#include "SurveyRules.h"

#include "Exception.h"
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

#include <stdexcept>
#include <utility>

using namespace SurveyRules;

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
void Survey::CourseFromDial(double dialValue) {
    const double before = u;
    u = SurveyRules::CourseFromDial(dialValue, u);
    m_turnedSinceFix = m_turnedSinceFix || u != before;
}

void Survey::SwitchMotion() {
    Run(JournalEvent::Switched(c.Switch1->IsChecked(), c.ArcDial1->Value()));
}

void Survey::Steer() {
    Run(JournalEvent::DialTurned(c.Switch1->IsChecked(), c.ArcDial1->Value()));
}

void Survey::Tick() {
    Run(JournalEvent::Ticked(c.SpinBox2->Value()));
}

void Survey::TakeFix() {
    // Only a line's first fix reads the line field, for its caption, but every fix journals it: the
    // field is part of the exercise as it stood, and an unchanged text costs no more than its index.
    Run(JournalEvent::FixTaken(m_journal.AddText(c.Edit1->Text())));
}

void Survey::EndLine() {
    Run(JournalEvent::LineEnded(m_journal.AddText(c.Edit1->Text())));
}

void Survey::Run(const JournalEvent& event) {
    m_journal.Add(event);
    switch (event.kind) {
    case JournalKind::Switch:
        RunSwitch(event.checked, event.Value());
        break;
    case JournalKind::Dial:
        RunSteer(event.checked, event.Value());
        break;
    case JournalKind::Tick:
        RunTick(event.Value());
        break;
    case JournalKind::Fix:
        RunFix(m_journal.Text(event.Text()));
        break;
    case JournalKind::EndLine:
        RunEndLine(m_journal.Text(event.Text()));
        break;
    }
    if (AfterEvent) {
        AfterEvent();
    }
}

void Survey::RunSteer(bool checked, double dialValue) {
    if (!checked) {
        return;
    }
    CourseFromDial(dialValue);
    c.Ellipse1->SetRotationAngle(static_cast<float>(u));
    c.Label2->SetText("Курс= " + FloatToFixedStr(u));
}

void Survey::RunSwitch(bool checked, double dialValue) {
    c.Timer1->SetEnabled(checked);
    CourseFromDial(dialValue);
    c.Ellipse1->SetRotationAngle(static_cast<float>(u));
    c.Label2->SetText("Курс=" + FloatToFixedStr(u));
}

int Survey::DrawDepth() {
    if (m_replaying && m_replayDepth == JournalEvent::kNoDepth) {
        throw std::logic_error("the journal holds no depth for a sounding its replay lays");
    }
    const int depth = m_replaying ? m_replayDepth : Random(10);
    m_journal.SetLastDepth(depth);
    return depth;
}

TLabel* Survey::LayDepth(double x, double y) {
    auto* label = new TLabel(c.Panel5);
    label->SetParent(c.Panel5);
    label->Position.SetX(static_cast<float>(x));
    label->Position.SetY(static_cast<float>(y));
    label->SetText(FloatToStr(DrawDepth()));
    return label;
}

void Survey::RunTick(double speed) {
    TEllipse* marker = c.Ellipse1;
    const PointF step =
        MotionStep({marker->Position.X(), marker->Position.Y()}, u, static_cast<float>(speed));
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

void Survey::RunFix(const std::string& line) {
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
        L->SetText("г= " + line);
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

void Survey::RunEndLine(const std::string& line) {
    n = 1;
    c.ListBox1->Items().Clear();
    c.ListBox2->Items().Clear();
    c.Edit1->SetText(IntToStr(WrappingIncrement(StrToInt(line))));
}

// Each input is shown on its control without firing the control's event: the operation that event
// would run is the one run here, from the journal's values, and the controls only have to look as they
// looked live.
void Survey::Replay(const SurveyJournal& journal, std::size_t count) {
    if (!m_journal.Empty()) {
        throw std::logic_error("a journal replays into a fresh exercise only");
    }
    const std::size_t end = count < journal.Size() ? count : journal.Size();
    m_replaying = true;
    for (std::size_t i = 0; i < end; ++i) {
        JournalEvent event = journal[i];
        m_replayDepth = std::exchange(event.depth, JournalEvent::kNoDepth);
        switch (event.kind) {
        case JournalKind::Switch:
            c.Switch1->SetIsChecked(event.checked, TNotify::No);
            c.ArcDial1->SetValue(event.Value(), TNotify::No);
            break;
        case JournalKind::Dial:
            // The switch as the dial event read it: the same as live, unless a reopened exercise was
            // stopped without an event of its own.
            c.Switch1->SetIsChecked(event.checked, TNotify::No);
            c.Timer1->SetEnabled(event.checked);
            c.ArcDial1->SetValue(event.Value(), TNotify::No);
            break;
        case JournalKind::Tick:
            c.SpinBox2->SetValue(event.Value());
            break;
        case JournalKind::Fix:
        case JournalKind::EndLine: {
            const std::string& line = journal.Text(event.Text());
            c.Edit1->SetText(line);
            event.payload[0] = static_cast<std::uint32_t>(m_journal.AddText(line));
            break;
        }
        }
        try {
            Run(event);
        } catch (const Exception&) {
            // Live, the error box showed this and the exercise went on; the journal has it already.
        }
    }
    m_replaying = false;
    m_replayDepth = JournalEvent::kNoDepth;
}

void Survey::Open(const SurveyJournal& journal) {
    Replay(journal, journal.Size());
    c.Switch1->SetIsChecked(false, TNotify::No);
    c.Timer1->SetEnabled(false);
}
