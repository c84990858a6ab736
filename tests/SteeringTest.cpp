// Steering through the window's own controls: the switch starts and stops the vessel, the dial sets
// the course while the switch is on.

#include "support/TestWindow.h"

#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

// A pointer offset from the dial's centre that points at the given dial value (0 up, +90 left).
QPointF Towards(double value, double radius = 400) {
    const double t = DegToRad(value);
    // Screen y grows downwards, so up is a negative y, and a positive dial value leans to negative
    // x: 90 gives (-400, 0), and 0.4 about (-2.8, -400).
    return {-std::sin(t) * radius, -std::cos(t) * radius};
}

} // namespace

// Each slot builds its own TestWindow, so no course, dial or switch state carries from one test or
// data row to the next. A slot ending in _data supplies the rows, and its namesake runs once for
// each.
class SteeringTest : public QObject {
    Q_OBJECT

private slots:
    void switchOnStartsTheTimerAndShowsTheCourse() {
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        QVERIFY(f.Switch1->IsChecked());
        QVERIFY(f.Timer1->Enabled());
        QVERIFY(QtTimer(f.Timer1)->isActive());
        // In milliseconds: one timer event a second.
        QCOMPARE(QtTimer(f.Timer1)->interval(), 1000);
        // The dial was never moved, so the course stays 0.
        QCOMPARE(w.S().Model().u, 0.0);
        // The switch writes the number straight after the equals sign, while a turn of the dial
        // puts a space before it. The tests hold both spellings, so sharing one format would fail
        // them.
        QCOMPARE(f.Label2->Text(), std::string("Курс=0"));
        QCOMPARE(f.Ellipse1->RotationAngle(), 0.0f);

        w.ClickSwitch();
        QVERIFY(!f.Switch1->IsChecked());
        QVERIFY(!QtTimer(f.Timer1)->isActive());
        QCOMPARE(f.Label2->Text(), std::string("Курс=0"));
    }

    void dialSetsCourseMarkerAndLabel_data() {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<double>("course");
        QTest::addColumn<QString>("label");
        // The dial counts anticlockwise and the course clockwise. Up and right is dial value -45,
        // and a negative value is simply negated, giving 45.
        QTest::newRow("up and right is course 45") << QPointF(300, -300) << 45.0 << "Курс= 45";
        QTest::newRow("straight down is course 180") << QPointF(0, 300) << 180.0 << "Курс= 180";
        QTest::newRow("straight right is course 90") << QPointF(300, 0) << 90.0 << "Курс= 90";
        // A positive dial value is taken from 360: left is 90, so the course is 270.
        QTest::newRow("straight left is course 270") << QPointF(-300, 0) << 270.0 << "Курс= 270";
        // Only the label is rounded to whole degrees; the model keeps 359.6, so 360 can be shown.
        QTest::newRow("0.4 left of up is 359.6, shown as 360") << Towards(0.4) << 359.6 << "Курс= 360";
    }
    void dialSetsCourseMarkerAndLabel() {
        QFETCH(QPointF, pointer);
        QFETCH(double, course);
        QFETCH(QString, label);
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        w.DragDial(pointer);
        // The dial works its value out from the pointer's direction, hence the tolerance. The
        // marker below is compared exactly, being the same course narrowed to float.
        QVERIFY(std::fabs(w.S().Model().u - course) < 1e-9);
        QCOMPARE(f.Ellipse1->RotationAngle(), static_cast<float>(w.S().Model().u));
        QCOMPARE(QString::fromStdString(f.Label2->Text()), label);
    }

    void dialValueFromCodeSteersLikeThePointer() {
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        f.ArcDial1->SetValue(0.4);
        // Exact, because it repeats the subtraction on the dial's own value; the decimal 359.6 on
        // the next line needs a tolerance.
        QCOMPARE(w.S().Model().u, 360 - f.ArcDial1->Value());
        QVERIFY(std::fabs(w.S().Model().u - 359.6) < 1e-9);
        QCOMPARE(f.Label2->Text(), std::string("Курс= 360"));
        f.ArcDial1->SetValue(-45);
        QCOMPARE(w.S().Model().u, 45.0);
        QCOMPARE(f.Ellipse1->RotationAngle(), 45.0f);
        QCOMPARE(f.Label2->Text(), std::string("Курс= 45"));
        f.ArcDial1->SetValue(180);
        QCOMPARE(w.S().Model().u, 180.0);
        QCOMPARE(f.Label2->Text(), std::string("Курс= 180"));
    }

    void turningWithTheSwitchOffChangesNothingUntilSwitchedOn() {
        TestWindow w;
        TForm1& f = w.Form();
        w.DragDial(QPointF(300, -300));
        // The dial itself turns while the switch is off; course, marker and label wait for the
        // switch.
        QVERIFY(std::fabs(f.ArcDial1->Value() + 45) < 1e-9);
        QCOMPARE(w.S().Model().u, 0.0);
        QCOMPARE(f.Ellipse1->RotationAngle(), 0.0f);
        QCOMPARE(f.Label2->Text(), std::string("Курс"));

        w.ClickSwitch();
        // Switching on reads the dial where it stands, -45, without a further turn.
        QVERIFY(std::fabs(w.S().Model().u - 45) < 1e-9);
        QCOMPARE(f.Ellipse1->RotationAngle(), 45.0f);
        QCOMPARE(f.Label2->Text(), std::string("Курс=45"));
        QVERIFY(QtTimer(f.Timer1)->isActive());
    }

    void switchingOffRecomputesTheCourseAndStops() {
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        // TurnTo takes a course, not a dial value: a dial value of 90 would show 270.
        w.TurnTo(90);
        QCOMPARE(f.Label2->Text(), std::string("Курс= 90"));
        w.ClickSwitch();
        QVERIFY(!QtTimer(f.Timer1)->isActive());
        QCOMPARE(f.Label2->Text(), std::string("Курс=90"));
        // Back at exactly 0 the course keeps its previous value.
        f.ArcDial1->SetValue(0);
        // This click switches on again, with the dial at 0 and the course still 90 from before.
        w.ClickSwitch();
        QCOMPARE(w.S().Model().u, 90.0);
        QCOMPARE(f.Label2->Text(), std::string("Курс=90"));
    }

    void dialFiresWhileDraggingAndOnceMoreOnRelease() {
        TestWindow w;
        TForm1& f = w.Form();
        int changes = 0;
        // The counter takes the handler's place, so this test watches the dial's events alone, not
        // the course or label.
        f.ArcDial1->OnChange = [&](TObject*) { ++changes; };
        QWidget* dial = NativeWidget(f.ArcDial1);
        const QPoint centre(dial->width() / 2, dial->height() / 2);
        // A press without movement changes nothing.
        QTest::mousePress(dial, Qt::LeftButton, {}, centre);
        QTest::mouseRelease(dial, Qt::LeftButton, {}, centre);
        QCOMPARE(changes, 0);
        QCOMPARE(f.ArcDial1->Value(), 0.0);

        QTest::mousePress(dial, Qt::LeftButton, {}, centre);
        // The dial keeps the pointer while the button is held, far outside its box too.
        for (const QPointF to : {QPointF(300, 0), QPointF(0, 300), QPointF(0, 300.00001)}) {
            // Built by hand because the last point differs by a fraction of a pixel, which QTest's
            // whole-pixel moves can't express. A move has no button of its own; the held one goes
            // in the buttons argument.
            QMouseEvent move(QEvent::MouseMove, QPointF(centre) + to, dial->mapToGlobal(QPointF(centre) + to),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(dial, &move);
        }
        QCOMPARE(changes, 2); // the last move is within 0.0001 of the value before it
        QCOMPARE(f.ArcDial1->Value(), 180.0);
        QTest::mouseRelease(dial, Qt::LeftButton, {}, centre + QPoint(0, 300));
        // The release fires even though the value is still 180, unlike the release after a press
        // without movement.
        QCOMPARE(changes, 3);
    }

    void switchDragDecidesBySideWhereTheThumbEnds_data() {
        QTest::addColumn<int>("dragBy");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("events");
        QTest::newRow("dragged fully right turns on") << 60 << true << 1;
        // The thumb stops short of the middle and goes back. A click in place would have toggled
        // the switch, so a short drag must not be taken for one.
        QTest::newRow("dragged a little stays off and fires nothing") << 10 << false << 0;
        // Already off, so ending on the left is no change and no event.
        QTest::newRow("dragged left stays off and fires nothing") << -30 << false << 0;
        QTest::newRow("dragged past the middle turns on") << 20 << true << 1;
    }
    void switchDragDecidesBySideWhereTheThumbEnds() {
        QFETCH(int, dragBy);
        QFETCH(bool, checked);
        QFETCH(int, events);
        TestWindow w;
        TForm1& f = w.Form();
        int fired = 0;
        f.Switch1->OnSwitch = [&](TObject*) { ++fired; };
        QWidget* widget = NativeWidget(f.Switch1);
        const QPoint start(20, widget->height() / 2);
        QTest::mousePress(widget, Qt::LeftButton, {}, start);
        // Two moves, half the way and then all of it, so the thumb is dragged through a point
        // between; for 60 they end at x = 50 and 80.
        QTest::mouseMove(widget, start + QPoint(dragBy / 2, 0));
        QTest::mouseMove(widget, start + QPoint(dragBy, 0));
        QTest::mouseRelease(widget, Qt::LeftButton, {}, start + QPoint(dragBy, 0));
        QCOMPARE(f.Switch1->IsChecked(), checked);
        QCOMPARE(fired, events);
    }
};

QTEST_MAIN(SteeringTest)
#include "SteeringTest.moc"
