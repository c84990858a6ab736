#include "ExerciseSnapshot.h"

#include "Exception.h"
#include "NumberTexts.h"
#include "TCircle.h"
#include "TLine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <typeinfo>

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

std::vector<TControl*> ItemsOn(const TControl* panel) {
    std::vector<TControl*> items;
    for (TControl* child : panel->Controls()) {
        if (child->IsItem()) {
            items.push_back(child);
        }
    }
    return items;
}

namespace {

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

} // namespace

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

const std::vector<const char*>& LineTexts() {
    static const std::vector<const char*> texts = {
        "7",   "12", "-3", "$A",  "0x1F",        " 41", "2147483647", "-2147483648", "abc",  "7 ", "Галс 2",
        "1.5", "+9", "x",  "--1", "99999999999", "0",   "$FFFF",      "г",           "ЩЁ&;", "q1", "00012"};
    return texts;
}

RandomRun RunRandomInputs(TestWindow& w, std::uint64_t seed, long inputs,
                          const std::function<void(long input)>& afterInput) {
    std::mt19937_64 random(seed);
    const auto pick = [&](long n) { return long(random() % std::uint64_t(n)); };
    const auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    const std::vector<const char*>& lineTexts = LineTexts();
    const auto lineText = [&] {
        return QString::fromUtf8(lineTexts[std::size_t(pick(long(lineTexts.size())))]);
    };

    RandomRun run;
    // The error box is answered from inside its own loop as soon as it shows.
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++run.boxes;
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        }
    });

    for (long input = 1; input <= inputs; ++input) {
        TForm1& f = w.Form();
        const long kind = pick(100);
        if (kind < 40) { // a tick, when the vessel runs; else the switch
            if (f.Timer1->Enabled()) {
                w.Tick();
            } else {
                w.ClickSwitch();
            }
        } else if (kind < 48) { // the switch, by the mouse or from code
            pick(3) ? w.ClickSwitch() : f.Switch1->SetIsChecked(!f.Switch1->IsChecked());
        } else if (kind < 62) { // the dial, dragged or set from code, now and then exactly to 0
            if (pick(5) < 3) {
                const double angle = uniform(0, 6.283185307179586);
                const double radius = uniform(15, 400);
                w.DragDial(QPointF(radius * std::sin(angle), -radius * std::cos(angle)));
            } else {
                f.ArcDial1->SetValue(pick(6) == 0 ? 0.0 : uniform(-180, 180));
            }
        } else if (kind < 70) { // the speed, typed (also out of range) or set from code
            if (pick(2)) {
                w.TypeSpeed(QString::number(pick(16)), true);
            } else {
                f.SpinBox2->SetValue(double(1 + pick(10)));
            }
        } else if (kind < 90) { // a fix, by the button or from code, now and then with a typed line
            if (pick(8) == 0) {
                w.TypeLineNumber(lineText());
            }
            pick(4) ? w.TakeFix() : w.S().TakeFix();
        } else { // an end of line, often with a typed line number that may be no number at all
            if (pick(3)) {
                w.TypeLineNumber(lineText());
            }
            try {
                StrToInt(f.Edit1->Text());
            } catch (const EConvertError&) {
                ++run.failingEnds;
            }
            answer.start();
            w.EndLine();
            answer.stop();
        }
        if (afterInput) {
            afterInput(input);
        }
    }
    return run;
}
