// The journal of an exercise: a live run of seeded random inputs through the real window (clicks, drags,
// typing, and the same inputs from code), then its journal replayed into fresh windows that are never
// shown, whole and in prefixes, and compared with the live window item by item, bit for bit.
//
// LOVREMINA_JOURNAL_SEED picks the seed (else the clock); the seed is printed, and the same seed runs
// the same inputs again.

#include "support/RandomInputs.h"
#include "support/TestWindow.h"

#include "Exception.h"
#include "ExerciseModel.h"
#include "NumberTexts.h"
#include "Random.h"
#include "SurveyJournal.h"
#include "TCircle.h"
#include "TLine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

constexpr long kInputs = 10000;
constexpr int kNeverTicks = 1000 * 1000 * 1000; // ticks come from the test only

std::string Bits(float v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", std::bit_cast<std::uint32_t>(v));
    return text;
}

std::string Bits(double v) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
    return text;
}

std::string Describe(const TControl* item) {
    std::string line = typeid(*item).name();
    line += " at " + Bits(item->Position.X()) + "," + Bits(item->Position.Y()) + " size " +
            Bits(item->Width()) + "x" + Bits(item->Height()) + " turned " + Bits(item->RotationAngle()) +
            " about " + Bits(item->RotationCenter.X()) + "," + Bits(item->RotationCenter.Y());
    if (const auto* label = dynamic_cast<const TLabel*>(item)) {
        line += " text \"" + label->Text() + "\"";
    }
    return line;
}

std::vector<TControl*> ItemsOn(const TControl* panel) {
    std::vector<TControl*> items;
    for (TControl* child : panel->Controls()) {
        if (child->IsItem()) {
            items.push_back(child);
        }
    }
    return items;
}

// Where a pointer of the exercise points: which item of which panel.
std::string Where(const TForm1& f, const TControl* item) {
    if (!item) {
        return "none";
    }
    for (const TPanel* panel : {f.Panel2, f.Panel5}) {
        const auto items = ItemsOn(panel);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] == item) {
                return panel->Name() + "#" + std::to_string(i);
            }
        }
    }
    return "elsewhere";
}

// Everything of an exercise that a replay must rebuild, one line of text per fact, floats as their bits.
std::vector<std::string> Snapshot(TForm1& f) {
    std::vector<std::string> lines;
    for (const TPanel* panel : {f.Panel2, f.Panel5}) {
        for (const TControl* item : ItemsOn(panel)) {
            lines.push_back(panel->Name() + ": " + Describe(item));
        }
    }
    for (const TListBox* list : {f.ListBox1, f.ListBox2}) {
        for (int i = 0; i < list->Items().Count(); ++i) {
            lines.push_back(list->Name() + ": " + list->Items()[i]);
        }
    }
    for (const TLabel* label : {f.Label1, f.Label2, f.Label3, f.Label4}) {
        lines.push_back(label->Name() + ": " + label->Text());
    }
    lines.push_back("Edit1: " + f.Edit1->Text());
    lines.push_back("marker: " + Describe(f.Ellipse1));
    lines.push_back(std::string("switch: ") + (f.Switch1->IsChecked() ? "on" : "off") + ", timer " +
                    (f.Timer1->Enabled() ? "on" : "off"));
    const Survey& s = f.Exercise();
    lines.push_back("n " + std::to_string(s.n) + " X " + Bits(s.X) + " Y " + Bits(s.Y) + " x1 " + Bits(s.x1) +
                    " y1 " + Bits(s.y1) + " x0 " + Bits(s.x0) + " y0 " + Bits(s.y0) + " rasst " +
                    Bits(s.rasst) + " u " + Bits(s.u) + " sonar " + (s.sonar ? "1" : "0"));
    lines.push_back("E " + Where(f, s.E) + " L " + Where(f, s.L) + " Li " + Where(f, s.Li));
    return lines;
}

void CompareSnapshots(const std::vector<std::string>& live, const std::vector<std::string>& replayed,
                      std::size_t events) {
    for (std::size_t i = 0; i < std::min(live.size(), replayed.size()); ++i) {
        if (live[i] != replayed[i]) {
            QFAIL(qPrintable(QStringLiteral("after %1 events, line %2: live \"%3\", replayed \"%4\"")
                                 .arg(events)
                                 .arg(i)
                                 .arg(QString::fromStdString(live[i]), QString::fromStdString(replayed[i]))));
        }
    }
    QCOMPARE(replayed.size(), live.size());
}

struct FreeForm {
    void operator()(TForm1* form) const { TComponent::Free(form); }
};
using HiddenWindow = std::unique_ptr<TForm1, FreeForm>;

HiddenWindow ReplayHidden(const SurveyJournal& journal, std::size_t count) {
    HiddenWindow form(new TForm1(nullptr));
    form->Timer1->SetInterval(kNeverTicks);
    form->Exercise().Replay(journal, count);
    return form;
}

// The exercise as the rules alone rebuild it, in the snapshot's terms, for what the rules keep.
std::vector<std::string> RulesFacts(const SurveyRules::ExerciseModel& m) {
    std::vector<std::string> lines;
    const auto item = [](const SurveyRules::ModelItem& i) {
        std::string line = std::to_string(int(i.kind)) + " at " + Bits(i.position.x) + "," +
                           Bits(i.position.y) + " turned " + Bits(i.rotation) + " text \"" + i.text + "\"";
        if (i.kind != SurveyRules::ModelItem::Kind::Label) {
            line += " size " + Bits(i.width) + "x" + Bits(i.height);
        }
        return line;
    };
    for (const auto& i : m.chart) {
        lines.push_back("chart " + item(i));
    }
    for (const auto& i : m.tracing) {
        lines.push_back("tracing " + item(i));
    }
    for (const auto& t : m.fixesX) {
        lines.push_back("x " + t);
    }
    for (const auto& t : m.fixesY) {
        lines.push_back("y " + t);
    }
    lines.push_back("line " + m.line + " marker " + Bits(m.marker.x) + "," + Bits(m.marker.y) + " turned " +
                    Bits(m.markerRotation) + (m.running ? " running" : " stopped"));
    lines.push_back("n " + std::to_string(m.n) + " X " + Bits(m.X) + " Y " + Bits(m.Y) + " x1 " + Bits(m.x1) +
                    " y1 " + Bits(m.y1) + " x0 " + Bits(m.x0) + " y0 " + Bits(m.y0) + " rasst " +
                    Bits(m.rasst) + " u " + Bits(m.u) + " sonar " + (m.sonar ? "1" : "0"));
    return lines;
}

std::vector<std::string> RulesFacts(TForm1& f) {
    SurveyRules::ExerciseModel m;
    m.chart = RulesItems(f.Panel2);
    m.tracing = RulesItems(f.Panel5);
    for (int i = 0; i < f.ListBox1->Items().Count(); ++i) {
        m.fixesX.push_back(f.ListBox1->Items()[i]);
        m.fixesY.push_back(f.ListBox2->Items()[i]);
    }
    const Survey& s = f.Exercise();
    m.line = f.Edit1->Text();
    m.marker = {f.Ellipse1->Position.X(), f.Ellipse1->Position.Y()};
    m.markerRotation = f.Ellipse1->RotationAngle();
    m.running = f.Timer1->Enabled();
    m.n = s.n;
    m.X = s.X;
    m.Y = s.Y;
    m.x1 = s.x1;
    m.y1 = s.y1;
    m.x0 = s.x0;
    m.y0 = s.y0;
    m.rasst = s.rasst;
    m.u = s.u;
    m.sonar = s.sonar;
    return RulesFacts(m);
}

} // namespace

class JournalTest : public QObject {
    Q_OBJECT

private slots:
    void aReplayRebuildsTheLiveExerciseBitForBit() {
        const std::uint64_t seed = SeedFrom("LOVREMINA_JOURNAL_SEED");
        std::printf("journal: seed %llu, %ld inputs\n", static_cast<unsigned long long>(seed), kInputs);
        std::fflush(stdout);

        TestWindow w;
        TForm1& f = w.Form();
        RandomInputs inputs(w, seed);
        const SurveyJournal& journal = w.S().Journal();

        struct Point {
            std::size_t events;
            std::vector<std::string> snapshot;
            std::vector<std::string> rules;
        };
        std::vector<Point> points;
        const long checkAt[] = {1, 700, 2500, 6000, kInputs};
        for (long input = 1; input <= kInputs; ++input) {
            inputs.Next();
            if (std::find(std::begin(checkAt), std::end(checkAt), input) != std::end(checkAt)) {
                points.push_back({journal.Size(), Snapshot(f), RulesFacts(f)});
            }
        }
        // Every end of line that could not read its number showed the box.
        QCOMPARE(inputs.Boxes(), inputs.FailingEnds());
        QVERIFY(inputs.FailingEnds() > 0);
        QVERIFY(journal.Size() >= std::size_t(kInputs));
        std::printf("journal: %zu events, %d failed ends of line, %zu line texts\n", journal.Size(),
                    inputs.FailingEnds(), journal.TextCount());

        for (const Point& point : points) {
            // The replay draws no depth of its own: the generator is where it was before.
            RandSeed(seed);
            const int next = Random(1000000);
            RandSeed(seed);
            const HiddenWindow replayed = ReplayHidden(journal, point.events);
            QCOMPARE(Random(1000000), next);

            QVERIFY(!NativeWidget(replayed.get())->isVisible());
            CompareSnapshots(point.snapshot, Snapshot(*replayed), point.events);

            // It journaled each event once, as the live run did.
            const SurveyJournal& again = replayed->Exercise().Journal();
            QCOMPARE(again.Size(), point.events);
            for (std::size_t i = 0; i < point.events; ++i) {
                QVERIFY2(again[i] == journal[i], qPrintable(QString::number(i)));
                if (again[i].kind == JournalKind::EndLine || again[i].kind == JournalKind::Fix) {
                    QCOMPARE(again.Text(again[i].Text()), journal.Text(journal[i].Text()));
                }
            }

            // The rules alone rebuild the same exercise from the same journal.
            const auto rules = RulesFacts(SurveyRules::ReplayRules(journal, point.events, PlatformTexts()));
            CompareSnapshots(point.rules, rules, point.events);
        }
    }
};

QTEST_MAIN(JournalTest)
#include "JournalTest.moc"
