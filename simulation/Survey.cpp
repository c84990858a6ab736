#include "Survey.h"
#include "SurveyRecord.h"

#include "Exception.h"
#include "NumberTexts.h"
#include "Random.h"
#include "TArcDial.h"
#include "TEdit.h"
#include "TEllipse.h"
#include "TLabel.h"
#include "TListBox.h"
#include "TPanel.h"
#include "TSpinBox.h"
#include "TSwitch.h"
#include "TTimer.h"

#include <utility>

using namespace SurveyRules;

namespace {

// A digit from the program's generator, as every sounding had before other sources existed.
class GeneratorDepth final : public DepthSource {
public:
    int NextDepth(PointD /*at*/, std::int64_t /*ticks*/) override { return Random(10); }
};

// Whatever the exercise's source gives goes into the journal with the event that laid it.
class JournaledDepth final : public DepthSource {
public:
    JournaledDepth(DepthSource& source, SurveyJournal& journal) : m_source(source), m_journal(journal) {}
    int NextDepth(PointD at, std::int64_t ticks) override {
        const int depth = m_source.NextDepth(at, ticks);
        m_journal.SetLastDepth(depth);
        return depth;
    }

private:
    DepthSource& m_source;
    SurveyJournal& m_journal;
};

const std::string kNoCaption;

// A label is plotted on its panel with its place and text.
TPlotted PlotLabel(TPanel* panel, const ModelItem& item) {
    return {panel, panel->PlotLabel({item.position.x, item.position.y}, item.text)};
}

} // namespace

TextRules WindowNumberTexts() {
    TextRules texts;
    texts.floatText = [](double v) { return FloatToStr(v); };
    texts.readFloat = [](const std::string& s) { return StrToFloat(s); };
    texts.intText = [](std::int32_t v) { return IntToStr(v); };
    texts.readInt = [](const std::string& s) -> std::optional<std::int32_t> {
        try {
            return StrToInt(s);
        } catch (const EConvertError&) {
            return std::nullopt;
        }
    };
    texts.courseText = [](double v) { return FloatToFixedStr(v); };
    return texts;
}

Survey::Survey(const SurveyControls& controls, const SurveyRules::ExerciseStart& start)
    : c(controls), m_engine(WindowNumberTexts(), start), m_depths(std::make_unique<GeneratorDepth>()) {}

Survey::~Survey() = default;

void Survey::SetDepthSource(std::unique_ptr<DepthSource> source) {
    m_depths = source ? std::move(source) : std::make_unique<GeneratorDepth>();
}

void Survey::Start() {
    c.ArcDial1->SetValue(c.Ellipse1->RotationAngle());
    c.Panel5->SetWidth(c.Panel3->Width());
    c.Panel5->SetHeight(c.Panel3->Height());
    c.Panel5->Position.SetX(c.Panel3->Position.X());
    c.Panel5->Position.SetY(c.Panel3->Position.Y());
}

void Survey::FitTracingToSheet() {
    c.Panel5->SetWidth(c.Panel3->Width());
    c.Panel5->SetHeight(c.Panel3->Height());
}

void Survey::SwitchMotion() {
    JournaledDepth depths(*m_depths, m_journal);
    Run(JournalEvent::Switched(c.Switch1->IsChecked(), c.ArcDial1->Value()), depths);
}

void Survey::Steer() {
    JournaledDepth depths(*m_depths, m_journal);
    Run(JournalEvent::DialTurned(c.Switch1->IsChecked(), c.ArcDial1->Value()), depths);
}

void Survey::Tick() {
    JournaledDepth depths(*m_depths, m_journal);
    Run(JournalEvent::Ticked(c.SpinBox2->Value()), depths);
}

void Survey::TakeFix() {
    // Only a line's first fix reads the line field, for its caption, but every fix journals it: the
    // field is part of the exercise as it stood, and an unchanged text costs no more than its index.
    JournaledDepth depths(*m_depths, m_journal);
    Run(JournalEvent::FixTaken(m_journal.AddText(c.Edit1->Text())), depths);
}

void Survey::EndLine() {
    JournaledDepth depths(*m_depths, m_journal);
    Run(JournalEvent::LineEnded(m_journal.AddText(c.Edit1->Text())), depths);
}

void Survey::Run(const JournalEvent& event, DepthSource& depths) {
    // The operations read the marker where it stands. Only the exercise moves it, so this is a no-op
    // but for code that placed it by hand, which the journal cannot know of.
    const ExerciseModel& m = m_engine.Model();
    const PointF marker{c.Ellipse1->Position.X(), c.Ellipse1->Position.Y()};
    if (marker != m.marker || c.Ellipse1->RotationAngle() != m.markerRotation) {
        m_engine.PlaceMarker(marker, c.Ellipse1->RotationAngle());
    }
    m_journal.Add(event);
    const std::string& line = LineText(m_journal, event);
    const ExerciseChange change = m_engine.Apply(event, line, depths);
    Show(change);
    Report(change);
    // The window's panels hold the items now; the engine's copies would double an exercise's memory.
    m_engine.ForgetItems();
    if (OnJournaled) {
        OnJournaled(event);
    }
    if (change.lineUnread) {
        // The platform's parse says why, in its own words; the lists are empty and n is 1 already.
        StrToInt(line);
    }
    if (AfterEvent) {
        AfterEvent();
    }
}

void Survey::Show(const ExerciseChange& change) {
    const ExerciseModel& m = m_engine.Model();
    if (change.runningSet) {
        c.Timer1->SetEnabled(m.running);
    }
    if (change.steered) {
        c.Ellipse1->SetRotationAngle(m.markerRotation);
        c.Label2->SetText(m.course);
    }
    if (change.moved) {
        c.Ellipse1->Position.SetX(m.marker.x);
        c.Ellipse1->Position.SetY(m.marker.y);
    }
    if (change.fixAdded) {
        // A fix lays its mark and number, its depth, then its caption or track, and L is left on the
        // last label of them, as the items were made in that order.
        ShowChartItems(change.chartFrom, change.chartFrom + 2);
        ShowTracingItems(change.tracingFrom);
        ShowChartItems(change.chartFrom + 2, m.chart.size());
        c.ListBox1->Items().Add(m.fixesX.back());
        c.ListBox2->Items().Add(m.fixesY.back());
    } else {
        ShowChartItems(change.chartFrom, m.chart.size());
        ShowTracingItems(change.tracingFrom);
    }
    if (change.listsCleared) {
        c.ListBox1->Items().Clear();
        c.ListBox2->Items().Clear();
    }
    if (change.lineRewritten) {
        c.Edit1->SetText(m.line);
    }
}

void Survey::ShowChartItems(std::size_t from, std::size_t to) {
    const std::vector<ModelItem>& items = m_engine.Model().chart;
    for (std::size_t i = from; i < to && i < items.size(); ++i) {
        const ModelItem& item = items[i];
        switch (item.kind) {
        case ModelItem::Kind::Mark:
            E = {c.Panel2, c.Panel2->PlotCircle({item.position.x, item.position.y}, item.width, item.height)};
            break;
        case ModelItem::Kind::Label:
            L = PlotLabel(c.Panel2, item);
            break;
        case ModelItem::Kind::Track:
            // A track turns about its top left corner, where the previous fix's centre is.
            Li = {c.Panel2, c.Panel2->PlotLine({item.position.x, item.position.y}, item.rotation, item.width,
                                               item.height)};
            break;
        }
    }
}

void Survey::ShowTracingItems(std::size_t from) {
    const std::vector<ModelItem>& items = m_engine.Model().tracing;
    for (std::size_t i = from; i < items.size(); ++i) {
        L = PlotLabel(c.Panel5, items[i]);
    }
}

// The log's times are the exercise's own, a second a tick, so a reopened exercise tells the same.
void Survey::Report(const ExerciseChange& change) {
    if (!m_record) {
        return;
    }
    const ExerciseModel& m = m_engine.Model();
    const auto seconds = static_cast<double>(m.ticks);
    if (change.fixAdded) {
        const std::string& caption = change.captioned ? m.chart.back().text : kNoCaption;
        m_record->FixTaken(change.fixNumber, caption, m.fixesX.back(), m.fixesY.back(), m.x0, m.y0,
                           m.tracing.back().text, seconds);
    }
    if (change.sounded) {
        m_record->DepthSounded(m.x0, m.y0, m.tracing.back().text, seconds);
    }
}

// Each input is shown on its control without firing the control's event: the operation that event
// would run is the one run here, from the journal's values, and the controls only have to look as they
// looked live.
void Survey::Replay(const SurveyJournal& journal, std::size_t count) {
    if (!m_journal.Empty()) {
        throw std::logic_error("a journal replays into a fresh exercise only");
    }
    const std::size_t end = count < journal.Size() ? count : journal.Size();
    for (std::size_t i = 0; i < end; ++i) {
        JournalEvent event = journal[i];
        KeptDepth depths(event);
        event.depth = JournalEvent::kNoDepth;
        switch (event.kind) {
        case JournalKind::Switch:
        case JournalKind::Dial:
            c.Switch1->SetIsChecked(event.checked, TNotify::No);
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
        JournaledDepth journaled(depths, m_journal);
        try {
            Run(event, journaled);
        } catch (const Exception&) {
            // Live, the error box showed this and the exercise went on; the journal has it already.
        }
    }
}

void Survey::Reset() {
    c.Panel2->ClearItems();
    c.Panel5->ClearItems();
    E = {};
    L = {};
    Li = {};
    const ExerciseStart start = m_engine.Start();
    m_engine = ExerciseEngine(WindowNumberTexts(), start);
    m_journal = SurveyJournal();
    ++m_resets;
    c.Switch1->SetIsChecked(false, TNotify::No);
    c.Timer1->SetEnabled(false);
    c.Ellipse1->Position.SetX(start.marker.x);
    c.Ellipse1->Position.SetY(start.marker.y);
    c.Ellipse1->SetRotationAngle(0);
    c.ArcDial1->SetValue(c.Ellipse1->RotationAngle(), TNotify::No);
    c.Label2->SetText(start.course);
    c.Edit1->SetText(start.line);
    c.SpinBox2->SetValue(start.speed);
    c.ListBox1->Items().Clear();
    c.ListBox2->Items().Clear();
}

void Survey::Open(const SurveyJournal& journal) {
    Replay(journal, journal.Size());
    m_engine.Stop();
    c.Switch1->SetIsChecked(false, TNotify::No);
    c.Timer1->SetEnabled(false);
}
