// The main window as it opens and as it follows a resize.

#include "support/TestWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

// Each test opens its own TestWindow, so no test depends on the state another one left. Positions
// come in two kinds: Position is relative to the parent control, while ClientPosition counts from
// the window's top left. The expected numbers follow from the start size of 525 by 530, the 89
// units of the two bars, the 26 of the tab headers and a margin of 100 on each side of the sheet.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void opensInItsStartState() {
        TestWindow w;
        TForm1& f = w.Form();
        QCOMPARE(w.Window()->windowTitle(), QStringLiteral("Ловремина"));
        QCOMPARE(w.Window()->size(), QSize(525, 530));
        QVERIFY(!f.Switch1->IsChecked());
        QVERIFY(!f.Timer1->Enabled());
        QCOMPARE(f.Timer1->Interval(), 1000);
        QCOMPARE(f.SpinBox2->Value(), 10.0);
        QCOMPARE(f.ArcDial1->Value(), 0.0);
        QCOMPARE(f.Label2->Text(), std::string("Курс"));
        QCOMPARE(f.Edit1->Text(), std::string("1"));
        // Relative to the chart, which starts at client y 115; the layout test finds the same
        // marker at client y 475, that is 115 + 360.
        QCOMPARE(f.Ellipse1->Position.Point(), (TPointF{96, 360}));
        QCOMPARE(f.Ellipse1->RotationAngle(), 0.0f);
        QCOMPARE(f.TabControl1->TabIndex(), 0);
        QVERIFY(NativeWidget(f.TabItem1)->isVisible());
        QVERIFY(!NativeWidget(f.TabItem2)->isVisible());
        QVERIFY(!NativeWidget(f.ListBox1)->isVisible());
        QVERIFY(!NativeWidget(f.ListBox2)->isVisible());

        // The exercise is idle, and the tracing lies over the sheet.
        QCOMPARE(w.S().Model().n, 1);
        QVERIFY(!w.S().Model().sonar);
        QCOMPARE(w.S().Model().rasst, 0.0);
        QCOMPARE(f.ListBox1->Items().Count(), 0);
        QCOMPARE(f.ListBox2->Items().Count(), 0);
        // 525 less two margins of 100 gives 325, and the 415 left under the headers less 200 gives
        // 215. Panel5 must have the same box although its tab is hidden, so the layout has to
        // reach the hidden page too.
        QCOMPARE(f.Panel3->Position.Point(), (TPointF{100, 100}));
        QCOMPARE(f.Panel3->Width(), 325.0f);
        QCOMPARE(f.Panel3->Height(), 215.0f);
        QCOMPARE(f.Panel5->Position.Point(), (TPointF{100, 100}));
        QCOMPARE(f.Panel5->Width(), 325.0f);
        QCOMPARE(f.Panel5->Height(), 215.0f);
    }

    void laysOutBarsTabsAndChartExactly() {
        TestWindow w;
        TForm1& f = w.Form();
        struct Box {
            TControl* control;
            QRectF client;
        };
        // Boxes are x, y, width and height in client coordinates. Each row adds up from the left:
        // in the top bar 81, 177, 241 and 281 are the running sums of the widths before them.
        // Downwards, 41 + 48 = 89 starts the tabs, 26 more starts the page at 115, and a margin of
        // 100 puts the sheet at 215.
        const Box boxes[] = {
            {f.Panel4, {0, 0, 525, 41}},        {f.Label1, {0, 0, 81, 41}},
            {f.Label3, {81, 0, 96, 41}},        {f.Label2, {177, 0, 64, 41}},
            {f.Label4, {241, 0, 40, 41}},       {f.Button2, {281, 0, 72, 41}},
            {f.Panel1, {0, 41, 525, 48}},       {f.Switch1, {0, 41, 78, 48}},
            {f.SpinBox2, {78, 41, 100, 48}},    {f.ArcDial1, {178, 41, 64, 48}},
            {f.Edit1, {242, 41, 35, 48}},       {f.Button1, {277, 41, 48, 48}},
            {f.TabControl1, {0, 89, 525, 441}}, {f.TabItem1, {0, 115, 525, 415}},
            {f.Panel2, {0, 115, 525, 415}},     {f.Panel3, {100, 215, 325, 215}},
            {f.Ellipse1, {96, 475, 25, 65}},
        };
        for (const Box& b : boxes) {
            const QPointF at = ClientPosition(b.control);
            QCOMPARE(QRectF(at, QSizeF(b.control->Width(), b.control->Height())), b.client);
        }
        // Native widgets stand exactly where their controls say.
        for (TControl* c : {static_cast<TControl*>(f.Switch1), static_cast<TControl*>(f.Button1),
                            static_cast<TControl*>(f.Button2), static_cast<TControl*>(f.Edit1)}) {
            QWidget* widget = NativeWidget(c);
            QCOMPARE(QRectF(widget->mapTo(w.Window(), QPoint(0, 0)), widget->size()),
                     QRectF(ClientPosition(c), QSizeF(c->Width(), c->Height())));
        }
        // Header rectangles are left, top, right and bottom within the tab control, so the second
        // header is 98 wide, from 69 to 167.
        QCOMPARE(f.TabControl1->HeaderRect(0), (TRectF{0, 0, 69, 26}));
        QCOMPARE(f.TabControl1->HeaderRect(1), (TRectF{69, 0, 167, 26}));
        QCOMPARE(f.TabItem1->Text(), std::string("Кордела"));
        QCOMPARE(f.TabItem2->Text(), std::string("Калька глубин"));
        QCOMPARE(f.Button1->Text(), std::string("ОМС"));
        QCOMPARE(f.Button2->Text(), std::string("Конец галса"));
        QCOMPARE(f.Label1->Text(), std::string("Ход"));
        QCOMPARE(f.Label3->Text(), std::string("Скорость"));
        QCOMPARE(f.Label4->Text(), std::string("Галс"));
    }

    // The Tab order is not the order on the screen: the button at x 277 comes before the speed box
    // at 78.
    void keyboardFocusFollowsTheControlBar() {
        TestWindow w;
        TForm1& f = w.Form();
        NativeWidget(f.Switch1)->setFocus();
        QCOMPARE(QApplication::focusWidget(), NativeWidget(f.Switch1));
        // The speed box takes the focus in its inner line editor, so that part is compared and not
        // the control's own widget.
        QWidget* expected[] = {NativeWidget(f.Button1),
                               static_cast<QLineEdit*>(SpinBoxPart(f.SpinBox2, TSpinBoxPart::Editor)),
                               NativeWidget(f.Edit1)};
        for (QWidget* next : expected) {
            // The key goes to the widget that has the focus now, so each step relies on the one
            // before it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QCOMPARE(NativeWidget(f.ArcDial1)->focusPolicy(), Qt::NoFocus);
    }

    void resizeGrowsTheSheetAndTheTracingFollows() {
        TestWindow w;
        TForm1& f = w.Form();
        w.Window()->resize(625, 580);
        // The resize may reach the form only after events are processed, so this check retries;
        // the plain checks after it rely on the layout being done.
        QTRY_COMPARE(f.Width(), 625.0f);
        QCOMPARE(f.Height(), 580.0f);
        // The sheet takes up the whole change: 625 - 200 = 425 wide and 580 - 115 - 200 = 265
        // high.
        QCOMPARE(f.Panel3->Width(), 425.0f);
        QCOMPARE(f.Panel3->Height(), 265.0f);
        QCOMPARE(f.Panel3->Position.Point(), (TPointF{100, 100}));
        QCOMPARE(f.Panel5->Width(), 425.0f);
        QCOMPARE(f.Panel5->Height(), 265.0f);
        QCOMPARE(f.Panel5->Position.Point(), (TPointF{100, 100}));
        // The bars stay on top at their heights, the marker where it was.
        QCOMPARE(ClientPosition(f.Panel1), QPointF(0, 41));
        QCOMPARE(f.Panel1->Width(), 625.0f);
        QCOMPARE(f.TabControl1->Height(), 491.0f);
        QCOMPARE(f.Ellipse1->Position.Point(), (TPointF{96, 360}));

        // Shrinking below the start size must work as well: 425 - 200 = 225 and 430 - 115 - 200 =
        // 115.
        w.Window()->resize(425, 430);
        QTRY_COMPARE(f.Panel3->Width(), 225.0f);
        QCOMPARE(f.Panel3->Height(), 115.0f);
        QCOMPARE(f.Panel5->Width(), 225.0f);
        QCOMPARE(f.Panel5->Height(), 115.0f);
    }

    void neverSoSmallThatABarIsCut() {
        TestWindow w;
        TForm1& f = w.Form();
        // The caption bar's row ends with Конец галса at 353; bars, headers and the sheet's margins
        // take 89 + 26 + 200.
        QCOMPARE(w.Window()->minimumSize(), QSize(353, 315));
        // Qt holds a resize to the widget's minimum size, so asking for 100 by 100 ends at 353 by
        // 315.
        w.Window()->resize(100, 100);
        QTRY_COMPARE(f.Width(), 353.0f);
        QCOMPARE(f.Height(), 315.0f);
        QCOMPARE(w.Window()->windowTitle(), QStringLiteral("Ловремина"));
        for (TControl* c : {static_cast<TControl*>(f.Button2), static_cast<TControl*>(f.Button1),
                            static_cast<TControl*>(f.Edit1), static_cast<TControl*>(f.Label4)}) {
            const QRectF box(ClientPosition(c), QSizeF(c->Width(), c->Height()));
            // Touching the edge still counts as contained, which Button2 needs: it ends at 281 +
            // 72 = 353.
            QVERIFY(QRectF(0, 0, 353, 315).contains(box));
        }
        QCOMPARE(ClientPosition(f.Button2), QPointF(281, 0));
        QCOMPARE(f.Button2->Width(), 72.0f);
        QCOMPARE(f.TabControl1->Height(), 226.0f);
        QCOMPARE(f.Panel3->Width(), 153.0f);
        // At the minimum height nothing is left for the sheet: 315 - 89 - 26 - 200 = 0.
        QCOMPARE(f.Panel3->Height(), 0.0f);
    }

    void secondTabShowsTheTracing() {
        TestWindow w;
        TForm1& f = w.Form();
        QWidget* tabs = NativeWidget(f.TabControl1);
        // The middle of the second header: half of its width of 98 past its left edge at 69, and
        // half of the height of 26.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(69 + 49, 13));
        QCOMPARE(f.TabControl1->TabIndex(), 1);
        QVERIFY(NativeWidget(f.TabItem2)->isVisible());
        QVERIFY(!NativeWidget(f.TabItem1)->isVisible());
        QCOMPARE(ClientPosition(f.Panel5), QPointF(100, 215));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(30, 13));
        QCOMPARE(f.TabControl1->TabIndex(), 0);
    }

    void markerIsDrawnWithTheDefaultShapeBrushes() {
        TestWindow w;
        const QImage image = w.Grab();
        // Centre of the marker's box at chart (108.5, 392.5), client y + 115.
        QCOMPARE(QColor(image.pixel(108, 507)), QColor(0xE0, 0xE0, 0xE0));
        // Its outline crosses the top of the box's middle column, inside the box.
        bool outline = false;
        // Any dark pixel in the first five rows of the box will do, so the exact row and shade of
        // the outline are left open.
        for (int y = 475; y < 480; ++y) {
            outline = outline || qGray(image.pixel(108, y)) < 80;
        }
        QVERIFY(outline);
    }
};

// The moc output is included after this because a Q_OBJECT class declared in a .cpp file needs its
// meta-object code in the same translation unit.
QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
