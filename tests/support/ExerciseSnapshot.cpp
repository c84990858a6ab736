/*
 * Writes the state of a window's exercise as text lines and compares two such lists. Snapshot
 * walks both panels, the lists, the labels, the marker and the model in a fixed order, so equal
 * exercises give equal lists. Numbers go through Bits, which makes the comparison exact.
 */
#include "ExerciseSnapshot.h"

#include "TCircle.h"
#include "TLine.h"

#include <QTest>

#include <bit>
#include <cstdio>
#include <typeinfo>

// Equal text means equal bits: 1.0f gives 3f800000, and 0.0f and -0.0f differ although they
// compare equal.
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

ItemList ItemsOn(const TControl* panel) {
    return ItemList(panel);
}

namespace {

std::string Describe(const TControl* item) {
    // The name is that of the item's actual class. Its spelling depends on the compiler, so
    // snapshots are comparable only within one build.
    std::string line = typeid(*item).name();
    line += " at " + Bits(item->Position.X()) + "," + Bits(item->Position.Y()) + " size " +
            Bits(item->Width()) + "x" + Bits(item->Height()) + " turned " + Bits(item->RotationAngle()) +
            " about " + Bits(item->RotationCenter.X()) + "," + Bits(item->RotationCenter.Y());
    if (const auto* label = dynamic_cast<const TLabel*>(item)) {
        line += " text \"" + label->Text() + "\"";
    }
    return line;
}

// Where a handle of the exercise points: which item of which panel.
std::string Where(const TForm1& f, const TPlotted& item) {
    if (!item) {
        return "none";
    }
    for (const TPanel* panel : {f.Panel2, f.Panel5}) {
        // The index must still lie inside the panel's store; a handle past its end is reported as
        // elsewhere.
        if (item.Panel == panel && item.Index < panel->Items().Size()) {
            return panel->Name() + "#" + std::to_string(item.Index);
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
    lines.push_back("n " + std::to_string(s.Model().n) + " X " + Bits(s.Model().X) + " Y " +
                    Bits(s.Model().Y) + " x1 " + Bits(s.Model().x1) + " y1 " + Bits(s.Model().y1) + " x0 " +
                    Bits(s.Model().x0) + " y0 " + Bits(s.Model().y0) + " rasst " + Bits(s.Model().rasst) +
                    " u " + Bits(s.Model().u) + " sonar " + (s.Model().sonar ? "1" : "0"));
    lines.push_back("E " + Where(f, s.E) + " L " + Where(f, s.L) + " Li " + Where(f, s.Li));
    return lines;
}

// QFAIL and QCOMPARE return from this function only, so a caller that must stop has to check for
// the failure itself.
void CompareSnapshots(const std::vector<std::string>& live, const std::vector<std::string>& replayed,
                      std::size_t events) {
    for (std::size_t i = 0; i < std::min(live.size(), replayed.size()); ++i) {
        if (live[i] != replayed[i]) {
            // The two texts go in with one arg call, so a percent sign and digit inside the first
            // is not taken for a placeholder.
            QFAIL(qPrintable(QStringLiteral("after %1 events, line %2: live \"%3\", replayed \"%4\"")
                                 .arg(events)
                                 .arg(i)
                                 .arg(QString::fromStdString(live[i]), QString::fromStdString(replayed[i]))));
        }
    }
    // Reached when the common part agrees; it catches lines that only one list has at its end.
    QCOMPARE(replayed.size(), live.size());
}
