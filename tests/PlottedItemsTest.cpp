// Items plotted in a panel's store against the same items made as controls parented after the form
// loaded, the way the chart made its items before it kept them as values: the pages show the same
// pixels, and the sheet copies the same items, places and texts.

#include "SheetScene.h"
#include "TCircle.h"
#include "TLine.h"
#include "support/TestWindow.h"

#include <QTest>

#include <vector>

namespace {

// One list of these feeds both PlotInStore and MakeAsControls, so any difference seen later comes
// from how the items were made, not from the data. onTracing picks Panel5, otherwise the item goes
// to Panel2.
struct Plotted {
    bool onTracing = false;
    TItem item;
};
using PlottedList = std::vector<Plotted>;

// With a size of 20, a Mark at (108.5, 392.5) has its middle at (118.5, 402.5), the point the
// Track in the same row starts from.
Plotted Mark(float x, float y) {
    return {false, {TItemKind::Circle, {x, y}, 20, 20, 0, {}}};
}
// Neither builder reads the size given here: PlotLabel takes only a place and a text, and the
// TLabel keeps the size it is made with.
Plotted Text(float x, float y, const std::string& text, bool onTracing = false) {
    return {onTracing, {TItemKind::Label, {x, y}, TItemStore::LabelWidth, TItemStore::LabelHeight, 0, text}};
}
// The height is the track's length before turning; the width stays 1.
Plotted Track(float x, float y, float rotation, float height) {
    return {false, {TItemKind::Line, {x, y}, 1, height, rotation, {}}};
}

void PlotInStore(TForm1& f, const PlottedList& list) {
    // Items go in list order, as they do in MakeAsControls, so overlapping items are stacked from
    // the same sequence.
    for (const Plotted& p : list) {
        TPanel* panel = p.onTracing ? f.Panel5 : f.Panel2;
        switch (p.item.Kind) {
        case TItemKind::Circle:
            panel->PlotCircle(p.item.Position, p.item.Width, p.item.Height);
            break;
        case TItemKind::Label:
            panel->PlotLabel(p.item.Position, p.item.Text);
            break;
        case TItemKind::Line:
            panel->PlotLine(p.item.Position, p.item.RotationAngle, p.item.Width, p.item.Height);
            break;
        }
    }
}

// Owned by the panel and parented to it, then placed, sized and turned in the order the survey made
// its items.
void MakeAsControls(TForm1& f, const PlottedList& list) {
    for (const Plotted& p : list) {
        TPanel* panel = p.onTracing ? f.Panel5 : f.Panel2;
        const TItem& i = p.item;
        switch (i.Kind) {
        case TItemKind::Circle: {
            auto* mark = new TCircle(panel);
            mark->SetParent(panel);
            mark->Position.SetX(i.Position.X);
            mark->Position.SetY(i.Position.Y);
            mark->SetWidth(i.Width);
            mark->SetHeight(i.Height);
            break;
        }
        case TItemKind::Label: {
            auto* label = new TLabel(panel);
            label->SetParent(panel);
            label->Position.SetX(i.Position.X);
            label->Position.SetY(i.Position.Y);
            label->SetText(i.Text);
            break;
        }
        case TItemKind::Line: {
            auto* line = new TLine(panel);
            line->SetParent(panel);
            // The line must turn about its top left corner, where the track starts. FMX turns
            // about the middle by default, which would shift every turned track.
            line->RotationCenter.SetPoint({0, 0});
            line->Position.SetX(i.Position.X);
            line->Position.SetY(i.Position.Y);
            line->SetRotationAngle(i.RotationAngle);
            line->SetWidth(i.Width);
            line->SetHeight(i.Height);
            break;
        }
        }
    }
}

// Outlives the TestWindow it was taken from, since the two are compared after both windows have
// gone.
struct Seen {
    QImage chart;
    QImage tracing;
    TSheetScene sheet;
};

Seen Look(TestWindow& w) {
    TForm1& f = w.Form();
    Seen seen;
    // Each page is made the current tab before it is grabbed. Ending on tab 0 leaves both windows
    // in the same state when the sheet is copied.
    f.TabControl1->SetTabIndex(1);
    seen.tracing = NativeWidget(f.TabItem2)->grab().toImage();
    f.TabControl1->SetTabIndex(0);
    seen.chart = NativeWidget(f.TabItem1)->grab().toImage();
    TSheetContent content;
    content.Chart = f.Panel2;
    content.Tracing = f.Panel5;
    seen.sheet = CopySheet(content, {});
    return seen;
}

void CompareSheetItems(const TSheetScene& plotted, const TSheetScene& controls,
                       const std::vector<TSheetItem>& a, const std::vector<TSheetItem>& b) {
    // A difference in size returns here, before b[i] could run past its end.
    QCOMPARE(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const TSheetItem& x = a[i];
        const TSheetItem& y = b[i];
        // Plain == on purpose-sensitive values: QCOMPARE would let nearly equal floating-point
        // numbers through, while here the matrix, offsets and sizes must match exactly.
        QVERIFY2(x.kind == y.kind && x.m11 == y.m11 && x.m12 == y.m12 && x.m21 == y.m21 && x.m22 == y.m22 &&
                     x.dx == y.dx && x.dy == y.dy && x.width == y.width && x.height == y.height &&
                     x.reach == y.reach && x.hidden == y.hidden,
                 qPrintable(QStringLiteral("item %1").arg(i)));
        // Texts are looked up through the scene each item belongs to, which is why both scenes are
        // passed along with the lists.
        QCOMPARE(plotted.TextOf(x), controls.TextOf(y));
    }
}

} // namespace

// Needed by addColumn and QFETCH, and has to stand outside any namespace.
Q_DECLARE_METATYPE(PlottedList)

class PlottedItemsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EnsureApplication(); }

    void storeShowsAndCopiesAsControls_data() {
        QTest::addColumn<PlottedList>("items");
        QTest::newRow("a fix: mark, number, caption, depth")
            << PlottedList{Mark(108.5f, 392.5f), Text(128.5f, 402.5f, "1"), Text(118.5f, 417.5f, "г= 1"),
                           Text(10, 20, "7", true)};
        QTest::newRow("a track turned back to the previous fix")
            << PlottedList{Mark(108.5f, 392.5f), Track(118.5f, 402.5f, 163.7f, 37.25f)};
        // Turned by 180 about its corner, the second track runs up from y 300.5 to 260.5 and
        // covers x from 199.5 to 200.5, so its edges fall between whole units.
        QTest::newRow("a vertical track on a half unit")
            << PlottedList{Track(118.5f, 300.5f, 0, 40), Track(200.5f, 300.5f, 180, 40)};
        // Over a length of 30 this angle moves the far end by under 0.00003 units, so the exact
        // matrix comparison tells more than the pixels.
        QTest::newRow("a turn below the threshold is none")
            << PlottedList{Track(150.5f, 200.5f, 0.00005f, 30)};
        QTest::newRow("a track too short for a stroke is a dot") << PlottedList{Track(60, 60, 90, 0.5f)};
        // Only the first label goes to the tracing; the second lands on the chart.
        QTest::newRow("a caption that wraps and is cut, over the tracing's edge")
            << PlottedList{Text(300, 100, "8888888888 Галс номер один с очень длинным названием", true),
                           Text(400, 350, "глубокая вода", false)};
        // The repeated pair must stay as separate items: merging duplicates would change the count
        // that CompareSheetItems checks first.
        QTest::newRow("items over the marker and over each other")
            << PlottedList{Mark(98, 430), Text(100, 440, "12"), Mark(98, 430), Text(100, 440, "12")};
    }
    void storeShowsAndCopiesAsControls() {
        QFETCH(PlottedList, items);
        Seen plotted;
        {
            // The inner scope closes this window before the second one is made, so the two never
            // exist together.
            TestWindow w;
            PlotInStore(w.Form(), items);
            plotted = Look(w);
        }
        Seen controls;
        {
            TestWindow w;
            MakeAsControls(w.Form(), items);
            controls = Look(w);
        }
        QVERIFY(plotted.chart == controls.chart);
        QVERIFY(plotted.tracing == controls.tracing);
        QCOMPARE(plotted.sheet.extent, controls.sheet.extent);
        QCOMPARE(plotted.sheet.sheet, controls.sheet.sheet);
        // A failure inside the helper returns only from the helper, so the depths below are still
        // compared and reported.
        CompareSheetItems(plotted.sheet, controls.sheet, plotted.sheet.chart, controls.sheet.chart);
        CompareSheetItems(plotted.sheet, controls.sheet, plotted.sheet.depths, controls.sheet.depths);
    }
};

QTEST_MAIN(PlottedItemsTest)
#include "PlottedItemsTest.moc"
