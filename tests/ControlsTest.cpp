// The controls' own rules: the speed box's entry, the dial's and the switch's arithmetic, and the
// default error box.

#include "support/TestWindow.h"

#include "ErrorBox.h"
#include "Exception.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

// Runs the controls the way a user would, through key presses, clicks and focus changes on a
// window, and checks the arithmetic behind the dial, the switch and the error text by calling it
// directly. A slot whose name ends in _data fills a table, and Qt Test then runs the slot of the
// same name once for each row. Tests that need a window build their own, so a speed or handler set
// in one row or test does not reach the next.
class ControlsTest : public QObject {
    Q_OBJECT

private slots:
    // With enter false the entry is confirmed by leaving the field instead. The box starts at 10,
    // so a row that falls back to the previous value expects 10.
    void speedEntryTakesEffectOnlyWhenConfirmed_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("15 with Enter is kept at 10") << "15" << true << 10.0 << "10";
        QTest::newRow("0 on leaving the field is kept at 1") << "0" << false << 1.0 << "1";
        QTest::newRow("7 with Enter") << "7" << true << 7.0 << "7";
        QTest::newRow("letters never reach the field") << "a3b" << true << 3.0 << "3";
        QTest::newRow("a lone sign keeps the previous value") << "-" << true << 10.0 << "10";
        QTest::newRow("an empty field keeps the previous value") << "" << true << 10.0 << "10";
        // Digits and signs both get into the field, so "5-" arrives whole. It is not read as 5:
        // text that is no number leaves the value alone.
        QTest::newRow("a misplaced sign keeps the previous value") << "5-" << true << 10.0 << "10";
        QTest::newRow("a negative number is kept at 1") << "-4" << true << 1.0 << "1";
        // Too large for a 32-bit integer, yet it must end at the upper limit like 15 does.
        QTest::newRow("a huge number is kept at 10") << "99999999999999" << true << 10.0 << "10";
    }
    void speedEntryTakesEffectOnlyWhenConfirmed() {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(double, value);
        QFETCH(QString, shown);
        TestWindow w;
        TForm1& f = w.Form();
        auto* edit = static_cast<QLineEdit*>(SpinBoxPart(f.SpinBox2, TSpinBoxPart::Editor));
        w.TypeSpeed(typed, false);
        // Until the entry is confirmed the vessel keeps the previous speed.
        QCOMPARE(f.SpinBox2->Value(), 10.0);
        if (enter) {
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            // Moving the focus to another control is the second way to confirm an entry.
            NativeWidget(f.Edit1)->setFocus();
            // The focus change may need the event loop to run, so the test waits for it before it
            // reads the value.
            QTRY_VERIFY(!edit->hasFocus());
        }
        QCOMPARE(f.SpinBox2->Value(), value);
        // The field is rewritten to the value kept: after "15" it reads 10, not what was typed.
        QCOMPARE(edit->text(), shown);
    }

    void speedButtonsStepWithinTheRange() {
        TestWindow w;
        TForm1& f = w.Form();
        auto* up = static_cast<QToolButton*>(SpinBoxPart(f.SpinBox2, TSpinBoxPart::Up));
        auto* down = static_cast<QToolButton*>(SpinBoxPart(f.SpinBox2, TSpinBoxPart::Down));
        // The box already stands at its upper limit of 10, so this step must change nothing.
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(f.SpinBox2->Value(), 10.0);
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(f.SpinBox2->Value(), 9.0);
        // A step button confirms what was typed before stepping from it.
        w.TypeSpeed("3", false);
        // Gives 3 - 1 = 2. Stepping from the old value 9 would give 8.
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(f.SpinBox2->Value(), 2.0);
        // The first click goes from 2 to 1, and the second meets the lower limit and stays there.
        QTest::mouseClick(down, Qt::LeftButton);
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(f.SpinBox2->Value(), 1.0);
    }

    void pastedTextKeepsOnlyDigitsAndSigns() {
        TestWindow w;
        auto* edit = static_cast<QLineEdit*>(SpinBoxPart(w.Form().SpinBox2, TSpinBoxPart::Editor));
        edit->setFocus();
        // The insertion replaces the selection; without it the 4 would join the digits already in
        // the field.
        edit->selectAll();
        edit->insert(QStringLiteral("x4 y"));
        QCOMPARE(edit->text(), QStringLiteral("4"));
    }

    // The range is open at -180 and closed at 180, so half a turn has one value: -540 + 360 =
    // -180, which becomes 180.
    void dialValueWrapsIntoItsRange_data() {
        QTest::addColumn<double>("set");
        QTest::addColumn<double>("value");
        QTest::newRow("0") << 0.0 << 0.0;
        QTest::newRow("180 stays 180") << 180.0 << 180.0;
        QTest::newRow("-180 wraps to 180") << -180.0 << 180.0;
        QTest::newRow("270 wraps to -90") << 270.0 << -90.0;
        QTest::newRow("-45") << -45.0 << -45.0;
        QTest::newRow("720.5 wraps to 0.5") << 720.5 << 0.5;
        QTest::newRow("-540 wraps to 180") << -540.0 << 180.0;
    }
    void dialValueWrapsIntoItsRange() {
        QFETCH(double, set);
        QFETCH(double, value);
        // The fraction of a turn excludes 0 and includes 1, so the same point of the circle cannot
        // come out as both.
        const double r = TArcDial::RelativeFromValue(set);
        QVERIFY(r > 0 && r <= 1);
        QVERIFY(std::fabs(TArcDial::ValueFromRelative(r) - value) < 1e-12);
    }

    // The pointer is an offset with y growing downwards, so up is (0, -10). Values grow
    // anticlockwise from up: left is 90, right is -90.
    void dialTurnedByThreeQuartersPointsUpAtZero_data() {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<double>("value");
        QTest::newRow("up") << QPointF(0, -10) << 0.0;
        QTest::newRow("right") << QPointF(10, 0) << -90.0;
        QTest::newRow("left") << QPointF(-10, 0) << 90.0;
        QTest::newRow("down") << QPointF(0, 10) << 180.0;
        QTest::newRow("up-left") << QPointF(-10, -10) << 45.0;
    }
    void dialTurnedByThreeQuartersPointsUpAtZero() {
        QFETCH(QPointF, pointer);
        QFETCH(double, value);
        const double raw = TArcDial::ValueTowards(pointer.x(), pointer.y(), 270);
        // The raw angle may lie outside the dial's range, so it is wrapped before it is compared.
        const double wrapped = TArcDial::ValueFromRelative(TArcDial::RelativeFromValue(raw));
        QVERIFY2(std::fabs(wrapped - value) < 1e-9, qPrintable(QString::number(wrapped)));
    }

    void dialIgnoresTheWheelAndTheKeyboard() {
        TestWindow w;
        TForm1& f = w.Form();
        QWidget* dial = NativeWidget(f.ArcDial1);
        QWheelEvent wheel(QPointF(32, 24), dial->mapToGlobal(QPointF(32, 24)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers the event before it returns, so the value can be checked at once.
        QApplication::sendEvent(dial, &wheel);
        QCOMPARE(f.ArcDial1->Value(), 0.0);
        QTest::mouseClick(dial, Qt::LeftButton);
        // Without the focus, key presses do not go to the dial.
        QVERIFY(!dial->hasFocus());
    }

    // The state follows the side of the middle on which the thumb's centre ends. From off, 17.5 +
    // 17 = 34.5 stays off and 17.5 + 18 = 35.5 turns on; from on, 52.5 - 18 = 34.5 turns off.
    void switchThumbRule_data() {
        QTest::addColumn<bool>("was");
        QTest::addColumn<float>("dx");
        QTest::addColumn<bool>("now");
        QTest::newRow("off, not past the middle") << false << 17.0f << false;
        QTest::newRow("off, past the middle") << false << 18.0f << true;
        QTest::newRow("off, pushed left") << false << -50.0f << false;
        QTest::newRow("on, pulled back past the middle") << true << -18.0f << false;
        QTest::newRow("on, pulled back a little") << true << -17.0f << true;
        QTest::newRow("on, far right") << true << 500.0f << true;
    }
    void switchThumbRule() {
        QFETCH(bool, was);
        QFETCH(float, dx);
        QFETCH(bool, now);
        // A 70-wide track with a 35-wide thumb: the thumb's centre moves between 17.5 and 52.5 from the
        // track's left, the middle at 35.
        QCOMPARE(TSwitch::StateAfterDrag(was, TRectF{0, 0, 70, 22}, 35, dx), now);
    }

    // A full stop is added only when the last character sorts above it by code. Quotes and closing
    // brackets come before it and stay as they are, while the slash comes directly after it and
    // gets one.
    void errorMessagesEndInAFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a letter") << "'abc' is not a valid integer value"
                                  << "'abc' is not a valid integer value.";
        QTest::newRow("a full stop already") << "Done."
                                             << "Done.";
        QTest::newRow("a quote sorts below") << "it is 'x'"
                                             << "it is 'x'";
        QTest::newRow("a closing bracket sorts below") << "(x)"
                                                       << "(x)";
        QTest::newRow("a slash sorts above") << "a/b/"
                                             << "a/b/.";
        QTest::newRow("a digit sorts above") << "x 1"
                                             << "x 1.";
        // In UTF-8 the last byte is above 127, which is negative where char is signed. A plain
        // signed comparison would sort it below the full stop and add nothing.
        QTest::newRow("a Cyrillic letter") << "ошибка"
                                           << "ошибка.";
        QTest::newRow("empty stays empty") << ""
                                           << "";
    }
    void errorMessagesEndInAFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(MessageWithFullStop(message.toStdString())), shown);
    }

    void anEscapingErrorIsShownAndTheLoopGoesOn() {
        TestWindow w;
        TForm1& f = w.Form();
        int after = 0;
        f.Button1->OnClick = [](TObject*) { throw EConvertError("'q' is not a valid integer value"); };
        const ErrorBoxSeen seen = AnswerErrorBox([&] {
            w.TakeFix();
            // Reached only if the handler's exception was caught before it could leave TakeFix.
            ++after;
        });
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Error"));
        QCOMPARE(seen.text, QStringLiteral("'q' is not a valid integer value."));
        QVERIFY(seen.criticalIcon);
        QCOMPARE(after, 1);
        QVERIFY(w.Window()->isVisible());
    }
};

// Supplies main with the QApplication that widgets need. The .moc include has to follow because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ControlsTest)
#include "ControlsTest.moc"
