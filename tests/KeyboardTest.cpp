// The window operated from the keyboard and the wheel: buttons, the speed box, the tabs, and the dial
// that still takes neither keys nor the wheel.

#include "support/TestWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

namespace {

// Sends synthetic key and wheel events to the form's native widgets and then reads the result from
// the form's controls and the model. Each test builds its own TestWindow, so no speed, course or
// focus carries over from one data row to the next. Many of the checks are about what must not
// change: a key handled for the tabs or the course must leave the focused field alone. Whether the
// vessel is running matters too, since the arrow keys turn the course at once when it runs and
// only the dial when it is stopped.
QLineEdit* SpeedEdit(TForm1& f) {
    return static_cast<QLineEdit*>(SpinBoxPart(f.SpinBox2, TSpinBoxPart::Editor));
}

// One turn of the wheel over a widget, as the window system delivers it: to the widget under the
// pointer, passed up to its parents while nobody takes it.
void Wheel(QWidget* widget, int angleDelta) {
    // The event needs the same point twice, in the widget's own coordinates and on the screen, and
    // the centre is sure to lie inside the widget.
    const QPointF at = QRectF(widget->rect()).center();
    // Qt counts wheel angles in eighths of a degree, so 120 is one notch of an ordinary wheel. The
    // pixel delta is left null, so only the angle can cause a step.
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angleDelta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Only an event from the window system travels up to the parents.
    QSpontaneKeyEvent::setSpontaneous(&event);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and its effect can be checked as soon as this returns.
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name without that ending, which then runs once for each row.
class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<QString>("button");
        // Keys and modifiers travel as int and are cast back when sent. The type given to QFETCH
        // must match the column's type exactly, or the test aborts.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return on ОМС takes a fix") << "Button1" << int(Qt::Key_Return) << int(Qt::NoModifier);
        // The keypad's Enter is a different key code from Return and carries the keypad modifier,
        // so it needs rows of its own.
        QTest::newRow("keypad Enter on ОМС takes a fix")
            << "Button1" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Return on Конец галса ends the line")
            << "Button2" << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter on Конец галса ends the line")
            << "Button2" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void enterPressesTheFocusedButton() {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TestWindow w;
        TForm1& f = w.Form();
        TButton* target = button == "Button1" ? f.Button1 : f.Button2;
        NativeWidget(target)->setFocus();
        QTest::keyClick(NativeWidget(target), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // A fix adds an item to the list and moves the model's n from 1 to 2 while the line number
        // stays. Ending the line does the reverse: the list stays empty and the line field goes
        // from 1 to 2. Checking both sides shows that only the focused button was pressed.
        if (target == f.Button1) {
            QCOMPARE(f.ListBox1->Items().Count(), 1);
            QCOMPARE(w.S().Model().n, 2);
            QCOMPARE(f.Edit1->Text(), std::string("1"));
        } else {
            QCOMPARE(f.ListBox1->Items().Count(), 0);
            QCOMPARE(f.Edit1->Text(), std::string("2"));
        }
    }

    void keysStepTheSpeedBox_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("value");
        QTest::newRow("Down steps down") << 10.0 << "" << int(Qt::Key_Down) << 9.0;
        QTest::newRow("Up steps up") << 5.0 << "" << int(Qt::Key_Up) << 6.0;
        QTest::newRow("Up stops at 10") << 10.0 << "" << int(Qt::Key_Up) << 10.0;
        QTest::newRow("Down stops at 1") << 1.0 << "" << int(Qt::Key_Down) << 1.0;
        // The ten steps are cut off at the limits and not refused: 2 + 10 = 12 becomes 10, and in
        // the next row 9 - 10 = -1 becomes 1.
        QTest::newRow("Page Up goes ten steps, up to 10") << 2.0 << "" << int(Qt::Key_PageUp) << 10.0;
        QTest::newRow("Page Down goes ten steps, down to 1") << 9.0 << "" << int(Qt::Key_PageDown) << 1.0;
        // The box holds 10 when "3" is typed. Up must read the text first and give 3 + 1 = 4;
        // stepping from the old value would stay at 10.
        QTest::newRow("a step takes what was typed first") << 10.0 << "3" << int(Qt::Key_Up) << 4.0;
        // A lone minus sign is no number, so the step falls back on the held value: 5 - 1 = 4.
        QTest::newRow("a step after unreadable text starts from the value")
            << 5.0 << "-" << int(Qt::Key_Down) << 4.0;
    }
    void keysStepTheSpeedBox() {
        QFETCH(double, start);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(double, value);
        TestWindow w;
        TForm1& f = w.Form();
        f.SpinBox2->SetValue(start);
        QLineEdit* edit = SpeedEdit(f);
        // Typing goes through the window helper; without typed text the editor only needs the
        // focus.
        if (!typed.isEmpty()) {
            w.TypeSpeed(typed, false);
        } else {
            edit->setFocus();
        }
        QTest::keyClick(edit, Qt::Key(key));
        QCOMPARE(f.SpinBox2->Value(), value);
        // The editor's text is checked beside the value, because typed text such as "3" or "-" has
        // to be replaced by the result of the step.
        QCOMPARE(edit->text(), QString::number(value));
        QVERIFY(edit->hasFocus());
    }

    void wheelStepsTheSpeedBox_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<QList<int>>("deltas");
        QTest::addColumn<double>("value");
        // Names the step button under the pointer; an empty string means the editor.
        QTest::addColumn<QString>("over");
        QTest::newRow("a notch up") << 5.0 << QList<int>{120} << 6.0 << QString();
        QTest::newRow("a notch over the step buttons") << 5.0 << QList<int>{-120} << 4.0 << "down";
        QTest::newRow("a notch down") << 5.0 << QList<int>{-120} << 4.0 << QString();
        QTest::newRow("two notches at once") << 5.0 << QList<int>{240} << 7.0 << QString();
        // 40 + 40 + 40 = 120 makes one step, so the box has to keep the remainder between events.
        // In the next row 60 + 50 = 110 falls short and the value stays at 5.
        QTest::newRow("fine movements add up to a step") << 5.0 << QList<int>{40, 40, 40} << 6.0 << QString();
        QTest::newRow("less than a notch does nothing") << 5.0 << QList<int>{60, 50} << 5.0 << QString();
        QTest::newRow("stops at 10") << 9.0 << QList<int>{120, 120, 120} << 10.0 << QString();
        // One event of -360 is three notches; 2 - 3 would be -1, so the value stops at 1.
        QTest::newRow("stops at 1") << 2.0 << QList<int>{-360} << 1.0 << QString();
    }
    void wheelStepsTheSpeedBox() {
        QFETCH(double, start);
        QFETCH(QList<int>, deltas);
        QFETCH(double, value);
        QFETCH(QString, over);
        TestWindow w;
        TForm1& f = w.Form();
        f.SpinBox2->SetValue(start);
        QWidget* target = SpeedEdit(f);
        if (!over.isEmpty()) {
            target = SpinBoxPart(f.SpinBox2, over == "up" ? TSpinBoxPart::Up : TSpinBoxPart::Down);
        }
        // The deltas go out as separate events, which is what puts the adding up of small
        // movements to the test.
        for (const int delta : deltas) {
            Wheel(target, delta);
        }
        QCOMPARE(f.SpinBox2->Value(), value);
        QCOMPARE(SpeedEdit(f)->text(), QString::number(value));
    }

    void ctrlKeysSwitchTabsFromAnyControl_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("startTab");
        QTest::addColumn<int>("tab");
        const int ctrl = int(Qt::ControlModifier);
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Ctrl+Tab from the switch") << "Switch1" << int(Qt::Key_Tab) << ctrl << 0 << 1;
        QTest::newRow("Ctrl+Tab wraps round") << "Button1" << int(Qt::Key_Tab) << ctrl << 1 << 0;
        // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift held, so both forms are
        // tried, here and in the row after this one.
        QTest::newRow("Ctrl+Shift+Tab (Backtab) from the speed box")
            << "SpinBox2" << int(Qt::Key_Backtab) << ctrlShift << 1 << 0;
        // With two tabs, going back from tab 0 wraps to tab 1, just as going forward from 1 wraps
        // to 0.
        QTest::newRow("Ctrl+Shift+Tab wraps round") << "Edit1" << int(Qt::Key_Tab) << ctrlShift << 0 << 1;
        QTest::newRow("Ctrl+Page Down from the line field")
            << "Edit1" << int(Qt::Key_PageDown) << ctrl << 0 << 1;
        QTest::newRow("Ctrl+Page Up from the speed box")
            << "SpinBox2" << int(Qt::Key_PageUp) << ctrl << 1 << 0;
        QTest::newRow("Ctrl+Page Down from Конец галса")
            << "Button2" << int(Qt::Key_PageDown) << ctrl << 0 << 1;
    }
    void ctrlKeysSwitchTabsFromAnyControl() {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, startTab);
        QFETCH(int, tab);
        TestWindow w;
        TForm1& f = w.Form();
        f.TabControl1->SetTabIndex(startTab);
        // The names in the data rows are looked up here. A name missing from the map would give a
        // null pointer, so a new row may need a new entry. The speed box is represented by its
        // inner editor, the part that takes the focus.
        const QMap<QString, QWidget*> controls{{"Switch1", NativeWidget(f.Switch1)},
                                               {"Button1", NativeWidget(f.Button1)},
                                               {"SpinBox2", SpeedEdit(f)},
                                               {"Edit1", NativeWidget(f.Edit1)},
                                               {"Button2", NativeWidget(f.Button2)}};
        QWidget* focus = controls.value(from);
        focus->setFocus();
        // The focus may only arrive once events have been processed, so this check retries for a
        // while before it fails.
        QTRY_VERIFY(focus->hasFocus());
        const double speed = f.SpinBox2->Value();
        QTest::keyClick(focus, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.TabControl1->TabIndex(), tab);
        // The index alone would not show that the pages were swapped, so the visibility of both is
        // checked.
        QCOMPARE(NativeWidget(f.TabItem2)->isVisible(), tab == 1);
        QCOMPARE(NativeWidget(f.TabItem1)->isVisible(), tab == 0);
        // The keys went to the tabs, not to the control that has focus.
        QCOMPARE(f.SpinBox2->Value(), speed);
        QVERIFY(focus->hasFocus());
    }

    void theDialTakesNeitherKeysNorTheWheel() {
        TestWindow w;
        TForm1& f = w.Form();
        QWidget* dial = NativeWidget(f.ArcDial1);
        QCOMPARE(dial->focusPolicy(), Qt::NoFocus);
        // The two turns differ in size so that they cannot cancel out: a dial that took the wheel
        // would end away from 0. The speed is checked too, since an event the dial leaves alone is
        // passed on to its parents.
        Wheel(dial, 120);
        Wheel(dial, -240);
        QCOMPARE(f.ArcDial1->Value(), 0.0);
        QCOMPARE(f.SpinBox2->Value(), 10.0);
        for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp}) {
            // The key is sent straight to the dial although it never has the focus, so its own
            // handling is tested and not just the focus policy.
            QTest::keyClick(dial, key);
        }
        QCOMPARE(f.ArcDial1->Value(), 0.0);
    }

    // The first key pressed goes to "Ход", which shows that it has the focus: Space starts the vessel
    // and Return does nothing, and neither ends a line.
    void theFirstKeyGoesToTheSwitch_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("runs");
        QTest::newRow("Space starts the vessel") << int(Qt::Key_Space) << true;
        QTest::newRow("Return does nothing") << int(Qt::Key_Return) << false;
    }
    void theFirstKeyGoesToTheSwitch() {
        QFETCH(int, key);
        QFETCH(bool, runs);
        TestWindow w;
        TForm1& f = w.Form();
        QWidget* sw = NativeWidget(f.Switch1);
        // Nothing has set the focus yet, so this checks where a newly opened window puts it.
        QCOMPARE(QApplication::focusWidget(), sw);
        // The picture has to be taken before the key is pressed, while the switch has the focus
        // and is still off.
        const QImage focused = sw->grab().toImage();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(f.Switch1->IsChecked(), runs);
        QCOMPARE(f.Timer1->Enabled(), runs);
        QCOMPARE(f.Edit1->Text(), std::string("1"));
        QCOMPARE(w.S().Model().n, 1);
        QCOMPARE(f.ListBox1->Items().Count(), 0);
        // The focus frame: the same switch without the focus looks different.
        if (!runs) {
            // Only the Return row can make this comparison. After Space the switch is on and would
            // look different whatever the focus did.
            NativeWidget(f.Button1)->setFocus();
            QVERIFY(focused != sw->grab().toImage());
        }
    }

    // The course turns from the keyboard as a drag of the dial would, whichever control has the focus,
    // also where a field would take the keys for a word jump.
    void ctrlArrowsTurnTheCourse_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("readout");
        // A press turns the course by 1 degree, or by 10 with Shift, so 90 presses and 9 presses
        // both reach 90. Turning left from 0 wraps: one press gives 359 and three with Shift give
        // 330.
        QTest::newRow("Ctrl+Right 90 times on the switch")
            << "Switch1" << int(Qt::Key_Right) << false << 90 << "Курс= 90";
        QTest::newRow("Ctrl+Left once in the line field")
            << "Edit1" << int(Qt::Key_Left) << false << 1 << "Курс= 359";
        QTest::newRow("Ctrl+Shift+Right 9 times in the speed box")
            << "SpinBox2" << int(Qt::Key_Right) << true << 9 << "Курс= 90";
        QTest::newRow("Ctrl+Shift+Left 3 times on ОМС")
            << "Button1" << int(Qt::Key_Left) << true << 3 << "Курс= 330";
    }
    void ctrlArrowsTurnTheCourse() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(int, presses);
        QFETCH(QString, readout);
        TestWindow w;
        TForm1& f = w.Form();
        // The vessel has to be running, because the course readout and the marker follow the keys
        // only then.
        w.ClickSwitch();
        // Two words give Ctrl+arrow somewhere to jump to, and Shift something to select, if the
        // field took the keys for itself.
        f.Edit1->SetText("12 34");
        QWidget* target = focus == "Edit1"      ? NativeWidget(f.Edit1)
                          : focus == "SpinBox2" ? SpeedEdit(f)
                          : focus == "Button1"  ? NativeWidget(f.Button1)
                                                : NativeWidget(f.Switch1);
        target->setFocus();
        auto* edit = static_cast<QLineEdit*>(NativeWidget(f.Edit1));
        edit->setCursorPosition(0);
        const Qt::KeyboardModifiers modifiers =
            Qt::ControlModifier | (shift ? Qt::ShiftModifier : Qt::NoModifier);
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        }
        QCOMPARE(QString::fromStdString(f.Label2->Text()), readout);
        // "Курс= " is six characters long, so mid(6) leaves the number.
        const double course = readout.mid(6).toDouble();
        // The angle is a float, hence the tolerance. It is compared as a plain number, so 359 must
        // not be held as -1.
        QVERIFY2(std::fabs(f.Ellipse1->RotationAngle() - course) < 1e-3,
                 qPrintable(QString::number(double(f.Ellipse1->RotationAngle()))));
        // The fields kept their texts and the line field its cursor: the keys went to the course.
        QCOMPARE(f.Edit1->Text(), std::string("12 34"));
        QCOMPARE(edit->cursorPosition(), 0);
        QCOMPARE(edit->selectedText(), QString());
        QCOMPARE(f.SpinBox2->Value(), 10.0);
    }

    // The keys reach north from either side, and a whole turn of them comes back to it: the readout
    // says 0, the marker points up and the vessel runs straight up the sheet. The dial's own rule
    // stays: dragged to exactly 0, it keeps the course it had.
    void ctrlArrowsReachNorth_data() {
        QTest::addColumn<QList<int>>("keys"); // Qt keys, Ctrl held; negative with Shift too
        QTest::newRow("Ctrl+Right, then Ctrl+Left") << QList<int>{Qt::Key_Right, Qt::Key_Left};
        QTest::newRow("Ctrl+Left, then Ctrl+Right") << QList<int>{Qt::Key_Left, Qt::Key_Right};
        QTest::newRow("Ctrl+Shift+Right, then Ctrl+Shift+Left") << QList<int>{-Qt::Key_Right, -Qt::Key_Left};
        // Three turns of -10 and thirty of +1 add up to 0, so mixed step sizes must meet at north
        // too.
        QTest::newRow("Ctrl+Shift+Left 3 times, then Ctrl+Right 30 times")
            << (QList<int>{-Qt::Key_Left, -Qt::Key_Left, -Qt::Key_Left} + QList<int>(30, Qt::Key_Right));
        // The long rows also show that repeated steps do not drift: 360 single degrees, or 36
        // tens, must end within a millionth of a degree of 0.
        QTest::newRow("Ctrl+Right 360 times: a whole turn") << QList<int>(360, Qt::Key_Right);
        QTest::newRow("Ctrl+Shift+Left 36 times: a whole turn") << QList<int>(36, -Qt::Key_Left);
    }
    void ctrlArrowsReachNorth() {
        QFETCH(QList<int>, keys);
        TestWindow w;
        TForm1& f = w.Form();
        // The speed is set explicitly because the distance checked after the tick depends on it.
        f.SpinBox2->SetValue(10);
        w.ClickSwitch();
        for (const int key : keys) {
            const Qt::KeyboardModifiers modifiers =
                Qt::ControlModifier | (key < 0 ? Qt::ShiftModifier : Qt::NoModifier);
            // The sign only marks Shift, so abs gives back the real key code.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(std::abs(key)), modifiers);
        }
        QCOMPARE(QString::fromStdString(f.Label2->Text()), QStringLiteral("Курс= 0"));
        // The angle itself must come back to 0; a marker left at 360 would look the same but fail
        // here.
        QVERIFY2(std::fabs(f.Ellipse1->RotationAngle()) < 1e-6,
                 qPrintable(QString::number(double(f.Ellipse1->RotationAngle()))));
        const float x = f.Ellipse1->Position.X();
        const float y = f.Ellipse1->Position.Y();
        w.Tick();
        QCOMPARE(f.Ellipse1->Position.X(), x);
        // One tick at speed 10 moves the marker 10 units, and y grows downwards, so north is y -
        // 10 with x unchanged.
        QCOMPARE(f.Ellipse1->Position.Y(), y - 10);
        // And on from north, a degree either way.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(QString::fromStdString(f.Label2->Text()), QStringLiteral("Курс= 1"));
        // Two presses from 1 pass through 0 to 359, so north is an ordinary stop on the way and
        // does not hold the course.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(QString::fromStdString(f.Label2->Text()), QStringLiteral("Курс= 359"));
        // The dial dragged to exactly 0 keeps the course, as the dial's rule has it.
        w.TurnTo(90);
        QCOMPARE(QString::fromStdString(f.Label2->Text()), QStringLiteral("Курс= 90"));
        w.TurnTo(0);
        // The dial did reach 0, so the readout staying at 90 comes from the rule and not from a
        // drag that had no effect.
        QCOMPARE(f.ArcDial1->Value(), 0.0);
        QCOMPARE(QString::fromStdString(f.Label2->Text()), QStringLiteral("Курс= 90"));
    }

    // With the vessel stopped the keys turn the dial, and the course follows when it starts, as after
    // a drag.
    void ctrlArrowsTurnTheDialWhileStopped() {
        TestWindow w;
        TForm1& f = w.Form();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        // The dial counts the other way from the course: 10 degrees to the right is -10 on the
        // dial, and it reads as course 10 once the vessel starts.
        QCOMPARE(f.ArcDial1->Value(), -10.0);
        // While the vessel is stopped, neither the model's u nor the marker may move; only the
        // dial holds the new setting.
        QCOMPARE(w.S().Model().u, 0.0);
        QCOMPARE(f.Ellipse1->RotationAngle(), 0.0f);
        w.ClickSwitch();
        QCOMPARE(QString::fromStdString(f.Label2->Text()), QStringLiteral("Курс=10"));
    }
};

// This supplies main() and the application object. The .moc include after it is needed because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
