// The vessel's motion on each tick and the automatic soundings, driven through the switch, the dial,
// the speed box, the buttons and the timer's own event.

#include "support/TestWindow.h"

#include "Random.h"

#include <QTest>
#include <QTimer>

#include <set>

namespace {

// Which of the ticks laid a depth on the tracing, counting from 1.
std::set<int> SoundingTicks(TestWindow& w, int ticks) {
    std::set<int> laid;
    for (int t = 1; t <= ticks; ++t) {
        // Only a change in the count is looked at, so depths already on the tracing, such as the
        // one laid by a fix, do not disturb the result.
        const size_t before = w.ItemsOn(w.Form().Panel5).size();
        w.Tick();
        if (w.ItemsOn(w.Form().Panel5).size() != before) {
            laid.insert(t);
        }
    }
    return laid;
}

// Counts from 1 as SoundingTicks does and includes the last tick, so the two sets compare
// directly: EveryThird(30) gives 3, 6 and so on up to 30.
std::set<int> EveryThird(int ticks, int first = 3) {
    std::set<int> expected;
    for (int t = first; t <= ticks; t += 3) {
        expected.insert(t);
    }
    return expected;
}

} // namespace

// Each test builds its own TestWindow, so the marker starts again at 96,360 with no fix taken.
class MotionTest : public QObject {
    Q_OBJECT

private slots:
    // No speed is typed, so this also pins the starting speed of 10. Y grows downwards: five ticks
    // up the chart take it from 360 to 310.
    void courseZeroSpeedTenStepsStraightUp() {
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        for (int i = 1; i <= 5; ++i) {
            w.Tick();
            QCOMPARE(f.Ellipse1->Position.X(), 96.0f);
            QCOMPARE(f.Ellipse1->Position.Y(), 360.0f - 10.0f * i);
        }
    }

    void courseNinetySpeedOneStepsRight() {
        TestWindow w;
        TForm1& f = w.Form();
        w.TypeSpeed("1", true);
        w.ClickSwitch();
        w.TurnTo(90);
        QCOMPARE(w.S().Model().u, 90.0);
        for (int i = 1; i <= 5; ++i) {
            w.Tick();
            QCOMPARE(f.Ellipse1->Position.X(), 96.0f + i);
            QCOMPARE(f.Ellipse1->Position.Y(), 360.0f);
        }
    }

    // Two ticks at 10 take Y from 360 to 340, and the second click must leave it there and stop
    // the timer as well.
    void stoppingKeepsTheMarkerWhereItIs() {
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        w.Tick(2);
        w.ClickSwitch();
        QCOMPARE(f.Ellipse1->Position.Y(), 340.0f);
        QVERIFY(!QtTimer(f.Timer1)->isActive());
    }

    // Sixty ticks at 10 make 600, so Y ends at 360 - 600 = -240: the marker is not held at the
    // chart's edge, and distance alone lays nothing.
    void noDepthBeforeTheFirstFixWhateverTheDistance() {
        TestWindow w;
        w.ClickSwitch();
        w.Tick(60);
        QCOMPARE(w.Form().Ellipse1->Position.Y(), -240.0f);
        QVERIFY(w.ItemsOn(w.Form().Panel5).empty());
        QVERIFY(w.ItemsOn(w.Form().Panel2).empty());
    }

    void fromTheFirstFixEveryThirdTickLaysADepth() {
        RandSeed(3);
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        w.TakeFix();
        QCOMPARE(w.ItemsOn(f.Panel5).size(), size_t(1)); // the depth at the fix itself
        for (int t = 1; t <= 12; ++t) {
            const TPointF marker = f.Ellipse1->Position.Point();
            w.Tick();
            const auto depths = w.ItemsOn(f.Panel5);
            // Integer division steps the count only on every third tick: 1 at t = 2, 2 at t = 3
            // and 5 at t = 12.
            QCOMPARE(depths.size(), size_t(1 + t / 3));
            if (t % 3 != 0) {
                continue;
            }
            // Laid where the marker's box corner now stands, 10 right, in the tracing's coordinates.
            auto* label = static_cast<TLabel*>(depths.back());
            const TPointF now = f.Ellipse1->Position.Point();
            QCOMPARE(now.Y, marker.Y - 10);
            // At t = 3 the marker stands at 96,330, which puts the label at 6,230.
            QCOMPARE(label->Position.Point(), (TPointF{now.X + 10 - 100, now.Y - 100}));
            QCOMPARE(label->Text().size(), size_t(1));
            QVERIFY(label->Text()[0] >= '0' && label->Text()[0] <= '9');
            // A sounding also becomes the new anchor and clears the sum, so the next cycle starts
            // from here.
            QCOMPARE(w.S().Model().x0, double(now.X + 10 - 100));
            QCOMPARE(w.S().Model().y0, double(now.Y - 100));
            QCOMPARE(w.S().Model().rasst, 0.0);
        }
    }

    // Qt Test runs this first and then the test once for each row, 50 in all. The pointer sets the
    // course, clockwise from straight up; -260,-150 comes to about 299.98 degrees, so "course 300"
    // is a rounded name.
    void everyThirdTickAtEverySpeedAndCourse_data() {
        QTest::addColumn<int>("speed");
        QTest::addColumn<QPointF>("pointer");
        const std::pair<const char*, QPointF> courses[] = {
            {"course 0", {0, -300}},     {"course 90", {300, 0}},      {"course 180", {0, 300}},
            {"course 225", {-300, 300}}, {"course 300", {-260, -150}},
        };
        for (int speed = 1; speed <= 10; ++speed) {
            for (const auto& [name, pointer] : courses) {
                QTest::addRow("speed %d, %s", speed, name) << speed << pointer;
            }
        }
    }
    void everyThirdTickAtEverySpeedAndCourse() {
        QFETCH(int, speed);
        QFETCH(QPointF, pointer);
        TestWindow w;
        w.TypeSpeed(QString::number(speed), true);
        w.ClickSwitch();
        w.DragDial(pointer);
        w.TakeFix();
        // The same ticks are expected at speed 1 and at speed 10: the spacing of the depths grows
        // with the speed, not the number of ticks between them.
        QCOMPARE(SoundingTicks(w, 30), EveryThird(30));
    }

    void aFixTwoTicksAfterASoundingIsFollowedByOneOnTheNextTick() {
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        w.TakeFix();
        w.Tick(3); // the first automatic sounding
        QCOMPARE(w.S().Model().rasst, 0.0);
        w.Tick(2);
        const size_t before = w.ItemsOn(f.Panel5).size();
        w.TakeFix(); // moves the anchor, keeps the sum
        QCOMPARE(w.ItemsOn(f.Panel5).size(), before + 1);
        // A fix that cleared the sum would put the next sounding three ticks away instead of one.
        QVERIFY(w.S().Model().rasst > 0);
        w.Tick();
        QCOMPARE(w.ItemsOn(f.Panel5).size(), before + 2);
    }

    void endOfLinePausesTheCountUntilTheNextFix() {
        TestWindow w;
        w.ClickSwitch();
        w.TakeFix();
        w.Tick(4);
        const double sum = w.S().Model().rasst;
        w.EndLine();
        QCOMPARE(SoundingTicks(w, 10), std::set<int>{});
        QCOMPARE(w.S().Model().rasst, sum);
        // The count goes on from where it paused: two ticks of this cycle were already run.
        w.TakeFix();
        // Tick 3 before the pause laid a sounding and tick 4 began the next cycle, so two more
        // ticks complete it, and the ten ticks run off the line add nothing.
        QCOMPARE(SoundingTicks(w, 9), (std::set<int>{2, 5, 8}));
    }
};

QTEST_MAIN(MotionTest)
#include "MotionTest.moc"
