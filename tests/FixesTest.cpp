// Position fixes and survey lines, through the "ОМС" and "Конец галса" buttons.

#include "support/TestWindow.h"

#include "TCircle.h"
#include "TLine.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

template <class T> std::vector<T*> ItemsOfKind(TestWindow& w, TControl* panel) {
    std::vector<T*> found;
    for (TControl* item : w.ItemsOn(panel)) {
        if (auto* typed = dynamic_cast<T*>(item)) {
            found.push_back(typed);
        }
    }
    return found;
}

// Takes a fix with "ОМС" and returns the texts that it wrote on the chart.
std::vector<std::string> TextsOfNextFix(TestWindow& w) {
    const size_t before = w.ItemsOn(w.Form().Panel2).size();
    w.TakeFix();
    const auto all = w.ItemsOn(w.Form().Panel2);
    return TestWindow::Texts({all.begin() + long(before), all.end()});
}

// Where the local point (a, b) of a line shows on its panel.
QPointF OnPanel(const TLine* line, double a, double b) {
    const double t = DegToRad(line->RotationAngle());
    return QPointF(line->Position.X() + a * std::cos(t) - b * std::sin(t),
                   line->Position.Y() + a * std::sin(t) + b * std::cos(t));
}

// How many pixels of a box of the chart page are dark: text, outlines, strokes.
int DarkPixels(TControl* page, QRectF box) {
    const QImage image = NativeWidget(page)->grab().toImage();
    const double s = image.devicePixelRatio();
    int dark = 0;
    for (int y = int(box.top() * s); y < int(box.bottom() * s); ++y) {
        for (int x = int(box.left() * s); x < int(box.right() * s); ++x) {
            dark += qGray(image.pixel(x, y)) < 96 ? 1 : 0;
        }
    }
    return dark;
}

} // namespace

class FixesTest : public QObject {
    Q_OBJECT

private slots:
    void firstFixAtTheStartPosition() {
        TestWindow w;
        TForm1& f = w.Form();
        w.TakeFix();

        const auto marks = ItemsOfKind<TCircle>(w, f.Panel2);
        QCOMPARE(marks.size(), size_t(1));
        QCOMPARE(marks[0]->Position.Point(), (TPointF{108.5f, 392.5f}));
        QCOMPARE(marks[0]->Width(), 20.0f);
        QCOMPARE(marks[0]->Height(), 20.0f);
        QCOMPARE(w.S().Model().X, 118.5);
        QCOMPARE(w.S().Model().Y, 402.5);

        const auto labels = ItemsOfKind<TLabel>(w, f.Panel2);
        QCOMPARE(labels.size(), size_t(2));
        QCOMPARE(labels[0]->Text(), std::string("1"));
        QCOMPARE(labels[0]->Position.Point(), (TPointF{128.5f, 402.5f}));
        QCOMPARE(labels[1]->Text(), std::string("г= 1"));
        QCOMPARE(labels[1]->Position.Point(), (TPointF{118.5f, 417.5f}));
        QCOMPARE(labels[0]->Width(), 120.0f);
        QCOMPARE(labels[0]->Height(), 17.0f);

        const auto depths = ItemsOfKind<TLabel>(w, f.Panel5);
        QCOMPARE(depths.size(), size_t(1));
        QCOMPARE(depths[0]->Position.Point(), (TPointF{6, 260}));
        QCOMPARE(w.S().Model().x0, 6.0);
        QCOMPARE(w.S().Model().y0, 260.0);

        QCOMPARE(f.ListBox1->Items()[0], std::string("118.5"));
        QCOMPARE(f.ListBox2->Items()[0], std::string("402.5"));
        QCOMPARE(w.S().Model().n, 2);
        QVERIFY(w.S().Model().sonar);
        QVERIFY(ItemsOfKind<TLine>(w, f.Panel2).empty());
        // Created in order: mark, number, caption; the depth on the tracing.
        QVERIFY(dynamic_cast<TCircle*>(w.ItemsOn(f.Panel2)[0]) != nullptr);
    }

    void secondFixDrawsTheTrackBack() {
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        w.TakeFix();
        w.Tick(3);
        w.TakeFix();

        QCOMPARE(w.S().Model().X, 118.5);
        QCOMPARE(w.S().Model().Y, 372.5);
        QCOMPARE(w.S().Model().x1, 118.5);
        QCOMPARE(w.S().Model().y1, 402.5);
        const auto labels = ItemsOfKind<TLabel>(w, f.Panel2);
        QCOMPARE(TestWindow::Texts({labels.begin(), labels.end()}),
                 (std::vector<std::string>{"1", "г= 1", "2"}));
        QCOMPARE(labels.back()->Position.Point(), (TPointF{128.5f, 372.5f}));

        const auto lines = ItemsOfKind<TLine>(w, f.Panel2);
        QCOMPARE(lines.size(), size_t(1));
        const TLine* track = lines[0];
        QCOMPARE(track->Position.Point(), (TPointF{118.5f, 372.5f}));
        QCOMPARE(track->RotationCenter.Point(), (TPointF{0, 0}));
        QCOMPARE(track->RotationAngle(), 0.0f);
        QCOMPARE(track->Width(), 1.0f);
        QCOMPARE(track->Height(), 30.0f);
        QVERIFY(track == w.ItemsOn(f.Panel2).back()); // drawn over the new mark and its number
        QCOMPARE(f.ListBox1->Items().Count(), 2);
        QCOMPARE(w.S().Model().n, 3);
    }

    void endOfLineRestartsNumberingAndRaisesTheLine() {
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        w.TakeFix();
        w.Tick(2);
        w.TakeFix();
        w.EndLine();
        QCOMPARE(f.Edit1->Text(), std::string("2"));
        QCOMPARE(w.S().Model().n, 1);
        QCOMPARE(f.ListBox1->Items().Count(), 0);
        QCOMPARE(f.ListBox2->Items().Count(), 0);
        QVERIFY(w.S().Model().sonar);
        w.Tick(2);
        QCOMPARE(TextsOfNextFix(w), (std::vector<std::string>{"1", "г= 2"}));
        QCOMPARE(ItemsOfKind<TLine>(w, f.Panel2).size(), size_t(1)); // only the first line's track
        QCOMPARE(w.S().Model().n, 2);
    }

    void aBadLineNumberShowsTheErrorAndTheLineStillEnds() {
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        w.TakeFix();
        w.TypeLineNumber("abc");
        const ErrorBoxSeen seen = AnswerErrorBox([&] { w.EndLine(); });
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Error"));
        QCOMPARE(seen.text, QStringLiteral("'abc' is not a valid integer value."));
        QCOMPARE(w.S().Model().n, 1);
        QCOMPARE(f.ListBox1->Items().Count(), 0);
        QCOMPARE(f.ListBox2->Items().Count(), 0);
        QCOMPARE(f.Edit1->Text(), std::string("abc"));

        // The program carries on: the vessel moves and the next fix starts a line captioned with the text.
        w.Tick();
        QCOMPARE(f.Ellipse1->Position.Y(), 350.0f);
        QCOMPARE(TextsOfNextFix(w), (std::vector<std::string>{"1", "г= abc"}));
    }

    void theVesselKeepsMovingWhileTheErrorBoxIsOpen() {
        TestWindow w;
        TForm1& f = w.Form();
        f.Timer1->SetInterval(10); // real ticks, quickly
        w.ClickSwitch();
        w.TypeLineNumber("q1");
        const float before = f.Ellipse1->Position.Y();
        const ErrorBoxSeen seen =
            AnswerErrorBox([&] { w.EndLine(); }, [&] { return f.Ellipse1->Position.Y() <= before - 20; });
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, QStringLiteral("'q1' is not a valid integer value."));
        QVERIFY(QtTimer(f.Timer1)->isActive());
    }

    void lineNumberIncrement_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("wraps at the top of the 32-bit range") << "2147483647"
                                                              << "-2147483648";
        QTest::newRow("hexadecimal $A is 10") << "$A"
                                              << "11";
        QTest::newRow("leading blanks are allowed") << "  41"
                                                    << "42";
        QTest::newRow("negative lines count up") << "-1"
                                                 << "0";
    }
    void lineNumberIncrement() {
        QFETCH(QString, typed);
        QFETCH(QString, after);
        TestWindow w;
        w.TypeLineNumber(typed);
        const ErrorBoxSeen seen = AnswerErrorBox([&] { w.EndLine(); });
        QVERIFY(!seen.shown);
        QCOMPARE(QString::fromStdString(w.Form().Edit1->Text()), after);
    }

    // The second fix's track starts at the same centre; its height is what the first centre's float
    // text lost, and no bearing is read from that.
    void twoFixesWithoutMoving_data() {
        QTest::addColumn<bool>("turnAndTick");
        QTest::addColumn<float>("heightAtMost");
        QTest::newRow("at the start the centre's text is exact: height 0") << false << 0.0f;
        QTest::newRow("after a turn and a tick the text rounds: a tiny height") << true << 1e-10f;
    }
    void twoFixesWithoutMoving() {
        QFETCH(bool, turnAndTick);
        QFETCH(float, heightAtMost);
        TestWindow w;
        TForm1& f = w.Form();
        if (turnAndTick) {
            w.ClickSwitch();
            w.DragDial(QPointF(300, -250));
            w.Tick(1);
        }
        const TPointF centre{f.Ellipse1->Position.X() + 22.5f, f.Ellipse1->Position.Y() + 42.5f};
        w.TakeFix();
        w.TakeFix();
        const auto lines = ItemsOfKind<TLine>(w, f.Panel2);
        QCOMPARE(lines.size(), size_t(1));
        QVERIFY2(lines[0]->Height() <= heightAtMost, qPrintable(QString::number(double(lines[0]->Height()))));
        QCOMPARE(lines[0]->RotationAngle(), f.Ellipse1->RotationAngle());
        QCOMPARE(lines[0]->Position.Point(), centre);
    }

    // After any change of course the track runs to the previous fix, also when the vessel sidestepped
    // by a single unit far out, where floats are coarse; without one it keeps the marker's rotation.
    void trackJoinsTheFixesAfterAChangeOfCourse_data() {
        QTest::addColumn<int>("ticksOut");   // east at speed 10 before the first fix
        QTest::addColumn<int>("ticksNorth"); // after it, north at speed 10
        QTest::addColumn<int>("sidestep");   // then south at speed 1
        QTest::addColumn<int>("ticksEast");  // then east again at speed 10
        QTest::addColumn<bool>("turned");
        QTest::newRow("up 30, then right 30") << 0 << 3 << 0 << 3 << true;
        QTest::newRow("a sidestep of 1 at x 30,000") << 3000 << 0 << 1 << 60 << true;
        QTest::newRow("straight on at x 30,000") << 3000 << 0 << 0 << 60 << false;
    }
    void trackJoinsTheFixesAfterAChangeOfCourse() {
        QFETCH(int, ticksOut);
        QFETCH(int, ticksNorth);
        QFETCH(int, sidestep);
        QFETCH(int, ticksEast);
        QFETCH(bool, turned);
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        if (ticksOut > 0) {
            w.TurnTo(90);
            w.Tick(ticksOut);
        }
        w.TakeFix();
        w.Tick(ticksNorth);
        if (sidestep > 0) {
            w.TurnTo(180);
            f.SpinBox2->SetValue(1);
            w.Tick(sidestep);
            f.SpinBox2->SetValue(10);
        }
        w.TurnTo(90);
        w.Tick(ticksEast);
        w.TakeFix();
        const TLine* track = ItemsOfKind<TLine>(w, f.Panel2).back();
        const QPointF end = OnPanel(track, 0, track->Height());
        QVERIFY2(std::hypot(end.x() - w.S().Model().x1, end.y() - w.S().Model().y1) < 0.01,
                 qPrintable(QString("the track ends at %1,%2").arg(end.x()).arg(end.y())));
        QCOMPARE(track->RotationAngle() == f.Ellipse1->RotationAngle(), !turned);
    }

    // A caption too long for one line of its 120-unit box shows as much of its first line as fits: whole
    // words, or a word too long for the box cut at a character, never "г=" alone.
    void aLongLineCaptionShowsItsFirstLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("reachesOn"); // whether the first line reaches on past "г= 1"
        QTest::newRow("fits on one line") << "1" << false;
        QTest::newRow("a long number") << "12345678901234567" << true;
        QTest::newRow("a long name without a blank") << "ГалсНомерДвенадцать" << true;
        QTest::newRow("words") << "123456789 123456789 1" << true;
        QTest::newRow("Cyrillic words") << "Съёмочный галс номер двенадцать" << true;
    }
    void aLongLineCaptionShowsItsFirstLine() {
        QFETCH(QString, line);
        QFETCH(bool, reachesOn);
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        w.Tick(10); // the caption now lies on the page, below the sheet
        w.TypeLineNumber(line);
        w.TakeFix();
        const TLabel* caption = ItemsOfKind<TLabel>(w, f.Panel2).back();
        QCOMPARE(QString::fromStdString(caption->Text()), "г= " + line);
        QCOMPARE(caption->Position.Point(), (TPointF{118.5f, 317.5f}));
        // Its lower part, clear of the fix number beside the mark and of the marker itself.
        QVERIFY2(DarkPixels(f.TabItem1, QRectF(125, 321, 110, 13)) >= 8, qPrintable(line));
        QCOMPARE(DarkPixels(f.TabItem1, QRectF(146, 318, 90, 16)) >= 8, reachesOn);
    }

    // The fix centre is summed in double precision from the marker's float position and size.
    void fixCoordinatesKeepEveryBitOfTheMarkersPosition() {
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        f.ArcDial1->SetValue(-15); // course 15
        QCOMPARE(w.S().Model().u, 15.0);
        w.Tick(9);
        w.TakeFix();
        QCOMPARE(f.ListBox1->Items()[0], std::string("141.79369354248"));

        f.Ellipse1->Position.SetPoint({120.00000762939453f, 223.50001525878906f});
        w.TakeFix();
        QCOMPARE(f.ListBox1->Items()[1], std::string("142.500007629395"));
        QCOMPARE(f.ListBox2->Items()[1], std::string("266.000015258789"));
        QCOMPARE(w.S().Model().X, 142.50000762939453);
        QCOMPARE(w.S().Model().Y, 266.00001525878906);
        QCOMPARE(w.S().Model().x0, 30.00000762939453); // the depth's anchor on the tracing
        QCOMPARE(w.S().Model().y0, 123.50001525878906);
        const auto labels = ItemsOfKind<TLabel>(w, f.Panel2);
        QCOMPARE(labels.back()->Position.Point(), (TPointF{152.50000762939453f, 266.00001525878906f}));
    }

    // Legs of one and two ticks along one course: the track keeps the marker's rotation exactly.
    void shortLegsKeepTheMarkersRotation() {
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        w.DragDial(QPointF(300, -250)); // a course that no float holds exactly
        f.SpinBox2->SetValue(1);
        w.TakeFix();
        for (const int ticks : {1, 2, 1, 2, 0}) {
            w.Tick(ticks);
            w.TakeFix();
            const TLine* track = ItemsOfKind<TLine>(w, f.Panel2).back();
            QVERIFY2(track->RotationAngle() == f.Ellipse1->RotationAngle(),
                     qPrintable(QString::number(double(track->RotationAngle()), 'g', 9) + " after " +
                                QString::number(ticks) + " ticks"));
        }
    }

    // A line number holding a NUL: the message quotes all of it.
    void theErrorQuotesTheWholeLineNumber() {
        TestWindow w;
        TForm1& f = w.Form();
        const QString typed = QStringLiteral("1") + QChar(0) + QStringLiteral("2");
        QApplication::clipboard()->setText(typed);
        auto* edit = static_cast<QLineEdit*>(NativeWidget(f.Edit1));
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(QString::fromStdString(f.Edit1->Text()), typed);
        const ErrorBoxSeen seen = AnswerErrorBox([&] { w.EndLine(); });
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, "'" + typed + "' is not a valid integer value.");
    }
};

QTEST_MAIN(FixesTest)
#include "FixesTest.moc"
