// The overview window on the real main window: opened by its keys, it keeps the vessel in view, fits
// everything, zooms about the pointer, replays the journal exactly as the exercise stood, greys the log
// after the moment shown, and stops all its work when closed.

#include "support/RandomInputs.h"
#include "support/TestWindow.h"

#include "OverviewWindow.h"
#include "SurveyJournal.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QColor>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cstdio>

using SurveyRules::ModelItem;

namespace {

QWidget* TopLevel(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(name)) {
            return widget;
        }
    }
    return nullptr;
}

// Opens the overview by its keys in the main window, as the user does.
TOverviewWindow& OpenOverview(TestWindow& w) {
    QApplication::setActiveWindow(w.Window());
    QTest::keyClick(w.Window(), Qt::Key_M, Qt::ControlModifier);
    TOverviewWindow* overview = w.Form().Keeping().Overview();
    if (!overview || !TopLevel("OverviewWindow") || !TopLevel("OverviewWindow")->isVisible()) {
        qFatal("Ctrl+M did not open the overview");
    }
    return *overview;
}

QWidget* View() {
    return TopLevel("OverviewWindow")->findChild<QWidget*>(QStringLiteral("OverviewView"));
}

bool InView(const TOverviewWindow& overview, TPointF chart) {
    const TPointF at = overview.ToView(chart);
    const TPointF size = overview.ViewSize();
    return at.X >= 0 && at.Y >= 0 && at.X <= size.X && at.Y <= size.Y;
}

// The corners of the vessel's box, as the chart has it now.
std::vector<TPointF> VesselCorners(const TForm1& f) {
    const float x = f.Ellipse1->Position.X();
    const float y = f.Ellipse1->Position.Y();
    const float w = f.Ellipse1->Width();
    const float h = f.Ellipse1->Height();
    return {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
}

void Wheel(QWidget* view, QPointF at, int delta) {
    QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &event);
}

} // namespace

class OverviewTest : public QObject {
    Q_OBJECT

private slots:
    void theMenusOfferTheOverview_data() {
        QTest::addColumn<int>("tab");
        QTest::newRow("the chart") << 0;
        QTest::newRow("the tracing") << 1;
    }
    void theMenusOfferTheOverview() {
        QFETCH(int, tab);
        TestWindow w;
        TForm1& f = w.Form();
        f.TabControl1->SetTabIndex(tab);
        QWidget* page = NativeWidget(tab == 0 ? f.TabItem1 : f.TabItem2);
        QString offered;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) {
                return;
            }
            poll.stop();
            for (QAction* action : menu->actions()) {
                if (action->text().startsWith(QStringLiteral("Обзор"))) {
                    offered = action->text();
                    menu->setActiveAction(action);
                }
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        poll.start();
        const QPoint at(300, 200);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, page->mapToGlobal(at));
        QApplication::sendEvent(page, &event);
        QCOMPARE(offered, QStringLiteral("Обзор\tCtrl+M"));
        QWidget* window = TopLevel("OverviewWindow");
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Обзор"));
    }

    void theVesselStaysInViewWhileFollowing_data() {
        QTest::addColumn<double>("course");
        QTest::newRow("up the sheet") << 0.0;
        QTest::newRow("east") << 90.0;
        QTest::newRow("down the sheet") << 180.0;
        QTest::newRow("west") << 270.0;
        QTest::newRow("north-east, across both axes") << 45.0;
        QTest::newRow("south-west") << 225.0;
    }
    void theVesselStaysInViewWhileFollowing() {
        QFETCH(double, course);
        TestWindow w;
        TForm1& f = w.Form();
        TOverviewWindow& overview = OpenOverview(w);
        QVERIFY(overview.Following()); // on by default
        f.SpinBox2->SetValue(10);
        w.ClickSwitch();
        w.TurnTo(course);
        const TPointF start{f.Ellipse1->Position.X(), f.Ellipse1->Position.Y()};
        for (int tick = 1; tick <= 600; ++tick) {
            w.Tick();
            if (tick % 50 == 0) {
                w.TakeFix(); // items too, so the view has something to redraw as it follows
            }
            for (const TPointF corner : VesselCorners(f)) {
                QVERIFY2(InView(overview, corner), qPrintable(QStringLiteral("tick %1").arg(tick)));
            }
        }
        // It went far beyond the window's own chart, and the overview showed it where it is.
        const double run = std::hypot(f.Ellipse1->Position.X() - start.X, f.Ellipse1->Position.Y() - start.Y);
        QVERIFY2(run > 2000, qPrintable(QString::number(run)));
        QCOMPARE(overview.ShownVessel(), (TPointF{f.Ellipse1->Position.X(), f.Ellipse1->Position.Y()}));
        QCOMPARE(overview.ShownChart(), RulesItems(f.Panel2));
    }

    // The screen shows the vessel where it is, and nowhere it has been: each move repaints where it was.
    void theVesselLeavesNoTrace() {
        TestWindow w;
        TForm1& f = w.Form();
        TOverviewWindow& overview = OpenOverview(w);
        QWidget* window = TopLevel("OverviewWindow");
        w.ClickSwitch();
        w.TurnTo(60);
        for (int tick = 0; tick < 40; ++tick) {
            w.Tick();
            QApplication::processEvents();
        }
        w.TakeFix();
        QApplication::processEvents();
        // What the screen shows: the window's backing store, where a part left undamaged would keep its
        // old pixels. (The offscreen platform's grab of a scaled window holds only its first pixels.)
        QPaintDevice* store = window->backingStore()->paintDevice();
        QVERIFY(store && store->devType() == QInternal::Image);
        const QImage screen = static_cast<const QImage*>(store)->copy();
        QVERIFY(!screen.isNull());
        QCOMPARE(screen.size(), window->size() * window->devicePixelRatio());
        const QPointF viewOrigin = View()->mapTo(window, QPointF(0, 0));
        const TPointF at = overview.ToView({f.Ellipse1->Position.X() + f.Ellipse1->Width() / 2,
                                            f.Ellipse1->Position.Y() + f.Ellipse1->Height() / 2});
        const QPointF centre = viewOrigin + QPointF(at.X, at.Y);
        const double dpr = screen.devicePixelRatio();
        int near = 0;
        int far = 0;
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                if (screen.pixelColor(x, y) != QColor(0x40, 0x90, 0xE0)) {
                    continue;
                }
                const QPointF p(x / dpr, y / dpr);
                (std::hypot(p.x() - centre.x(), p.y() - centre.y()) < 60 ? near : far) += 1;
            }
        }
        QVERIFY2(near > 20, qPrintable(QString::number(near)));
        QCOMPARE(far, 0);
    }

    void withoutFollowingTheVesselLeavesTheView() {
        TestWindow w;
        TForm1& f = w.Form();
        TOverviewWindow& overview = OpenOverview(w);
        auto* follow = TopLevel("OverviewWindow")->findChild<QCheckBox*>();
        QVERIFY(follow && follow->isChecked());
        QTest::mouseClick(follow, Qt::LeftButton, {}, QPoint(8, follow->height() / 2));
        QVERIFY(!overview.Following());
        f.SpinBox2->SetValue(10);
        w.ClickSwitch();
        w.TurnTo(90);
        bool left = false;
        for (int tick = 0; tick < 600 && !left; ++tick) {
            w.Tick();
            left = !InView(overview, VesselCorners(f)[0]);
        }
        QVERIFY(left);
    }

    void fitAllShowsEveryItem() {
        TestWindow w;
        TForm1& f = w.Form();
        f.SpinBox2->SetValue(10);
        w.ClickSwitch();
        w.TurnTo(120);
        for (int i = 0; i < 12; ++i) {
            w.Tick(7);
            w.TakeFix();
        }
        w.EndLine();
        w.TurnTo(300);
        for (int i = 0; i < 6; ++i) {
            w.Tick(9);
            w.TakeFix();
        }
        TOverviewWindow& overview = OpenOverview(w);
        overview.SetFollowing(false);
        const auto items = RulesItems(f.Panel2);
        const auto depths = RulesItems(f.Panel5);
        QVERIFY(items.size() > 30 && depths.size() > 20);
        const TPointF offset{f.Panel5->Position.X() - f.Panel2->Position.X(),
                             f.Panel5->Position.Y() - f.Panel2->Position.Y()};
        const auto allInView = [&] {
            for (const ModelItem& item : items) {
                if (!InView(overview, {item.position.x, item.position.y})) {
                    return false;
                }
                if (item.kind == ModelItem::Kind::Mark &&
                    !InView(overview, {item.position.x + item.width, item.position.y + item.height})) {
                    return false;
                }
            }
            for (const ModelItem& item : depths) {
                if (!InView(overview, {item.position.x + offset.X, item.position.y + offset.Y})) {
                    return false;
                }
            }
            return true;
        };
        QVERIFY(allInView()); // as it opens
        QWidget* view = View();
        Wheel(view, QPointF(20, 20), 120 * 6);
        QVERIFY(!allInView());
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Home);
        QVERIFY(allInView());
        // The sheet's frame too.
        QVERIFY(InView(overview, {f.Panel3->Position.X(), f.Panel3->Position.Y()}));
        QVERIFY(InView(overview, {f.Panel3->Position.X() + f.Panel3->Width(),
                                  f.Panel3->Position.Y() + f.Panel3->Height()}));
    }

    // The overview opens on the whole exercise, following on as it is at first: the sheet, every item
    // and the vessel, which stands clear of the edges, so following leaves the view as it is. When the
    // vessel has run off and the view has followed it, Home and "Всё" show everything again.
    void itOpensOnTheWholeExercise() {
        TestWindow w;
        TForm1& f = w.Form();
        f.SpinBox2->SetValue(10);
        w.ClickSwitch();
        w.TurnTo(90);
        for (int i = 0; i < 4; ++i) {
            w.Tick(3);
            w.TakeFix();
        }
        TOverviewWindow& overview = OpenOverview(w);
        QVERIFY(overview.Following());
        const auto everythingInView = [&] {
            QStringList outside;
            const TPointF offset{f.Panel5->Position.X() - f.Panel2->Position.X(),
                                 f.Panel5->Position.Y() - f.Panel2->Position.Y()};
            const auto check = [&](TPointF at, const QString& what) {
                if (!InView(overview, at)) {
                    outside << QStringLiteral("%1 at %2,%3").arg(what).arg(at.X).arg(at.Y);
                }
            };
            const float sx = f.Panel3->Position.X();
            const float sy = f.Panel3->Position.Y();
            check({sx, sy}, QStringLiteral("the sheet's corner"));
            check({sx + f.Panel3->Width(), sy + f.Panel3->Height()},
                  QStringLiteral("the sheet's far corner"));
            for (const ModelItem& item : RulesItems(f.Panel2)) {
                check({item.position.x, item.position.y}, QStringLiteral("an item"));
            }
            for (const ModelItem& item : RulesItems(f.Panel5)) {
                check({item.position.x + offset.X, item.position.y + offset.Y}, QStringLiteral("a depth"));
            }
            for (const TPointF corner : VesselCorners(f)) {
                check(corner, QStringLiteral("the vessel"));
            }
            return outside.join(QStringLiteral(", "));
        };
        QCOMPARE(everythingInView(), QString());
        // Following leaves the fitted view alone while the vessel is clear of its edges.
        const TPointF origin = overview.ToView({0, 0});
        w.Tick();
        QCOMPARE(overview.ToView({0, 0}), origin);
        QCOMPARE(everythingInView(), QString());

        // Off it goes, up the sheet, until the view has followed it away from the sheet.
        w.TurnTo(0);
        int ticks = 0;
        while (InView(overview, {f.Panel3->Position.X() + f.Panel3->Width(), f.Panel3->Position.Y()}) &&
               ticks < 2000) {
            w.Tick();
            ++ticks;
        }
        QVERIFY2(ticks < 2000, "the view never followed the vessel");
        QVERIFY(!everythingInView().isEmpty());
        QWidget* view = View();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(everythingInView(), QString());
        QVERIFY(overview.Following());
        w.Tick();
        QCOMPARE(everythingInView(), QString());

        // Zoomed in about the sheet's corner, and "Всё" shows everything again.
        const TPointF corner = overview.ToView({f.Panel3->Position.X(), f.Panel3->Position.Y()});
        Wheel(view, QPointF(corner.X, corner.Y), 120 * 6);
        QVERIFY(!everythingInView().isEmpty());
        QPushButton* all = nullptr;
        for (auto* button : TopLevel("OverviewWindow")->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Всё")) {
                all = button;
            }
        }
        QVERIFY(all);
        QTest::mouseClick(all, Qt::LeftButton);
        QCOMPARE(everythingInView(), QString());
        QVERIFY(overview.Following());
    }

    // At any device pixel ratio (CTest runs this file at 1 and at 2) the view draws the whole exercise:
    // the sheet's frame on all four sides and every fix mark where it stands, not a corner of them.
    void theWholeExerciseIsDrawn() {
        TestWindow w;
        TForm1& f = w.Form();
        f.SpinBox2->SetValue(10);
        w.ClickSwitch();
        w.TurnTo(90);
        for (int i = 0; i < 6; ++i) {
            w.Tick(4);
            w.TakeFix();
        }
        w.EndLine();
        w.TurnTo(180);
        for (int i = 0; i < 4; ++i) {
            w.Tick(6);
            w.TakeFix();
        }
        w.Tick(8); // the vessel off the last mark, which it would hide
        TOverviewWindow& overview = OpenOverview(w);
        overview.SetFollowing(false); // whatever following does, the view is fitted to everything
        overview.FitAll();
        QWidget* view = View();
        QApplication::processEvents();
        const QImage image = view->grab().toImage();
        const double dpr = image.devicePixelRatio();
        QCOMPARE(dpr, view->devicePixelRatioF());
        QCOMPARE(image.size(), (view->size() * dpr));
        // A pixel that passes within a few device pixels of a point of the view.
        const auto near = [&](TPointF at, auto passes) {
            const int cx = int(std::lround(at.X * dpr));
            const int cy = int(std::lround(at.Y * dpr));
            for (int y = cy - 3; y <= cy + 3; ++y) {
                for (int x = cx - 3; x <= cx + 3; ++x) {
                    if (image.valid(x, y) && passes(image.pixelColor(x, y))) {
                        return true;
                    }
                }
            }
            return false;
        };
        const auto frame = [](QColor c) { return c == QColor(0x80, 0x80, 0x80); };
        const auto outline = [](QColor c) { return qGray(c.rgb()) < 100; };
        const float sx = f.Panel3->Position.X();
        const float sy = f.Panel3->Position.Y();
        const float sw = f.Panel3->Width();
        const float sh = f.Panel3->Height();
        const std::vector<std::pair<TPointF, QString>> edges = {
            {{sx + sw / 2, sy}, QStringLiteral("top")},
            {{sx, sy + sh / 2}, QStringLiteral("left")},
            {{sx + sw, sy + sh / 2}, QStringLiteral("right")},
            {{sx + sw / 2, sy + sh}, QStringLiteral("bottom")},
        };
        for (const auto& [chart, side] : edges) {
            QVERIFY2(near(overview.ToView(chart), frame),
                     qPrintable(QStringLiteral("the sheet's %1 edge").arg(side)));
        }
        int marks = 0;
        for (const ModelItem& item : RulesItems(f.Panel2)) {
            if (item.kind != ModelItem::Kind::Mark) {
                continue;
            }
            ++marks;
            // A mark's outline crosses the horizontal through its centre at its left edge.
            const TPointF left = overview.ToView({item.position.x, item.position.y + item.height / 2});
            QVERIFY2(
                near(left, outline),
                qPrintable(QStringLiteral("the mark at %1,%2").arg(item.position.x).arg(item.position.y)));
        }
        QCOMPARE(marks, 10);
    }

    void zoomKeepsThePointUnderThePointer_data() {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<int>("delta");
        QTest::newRow("in, near a corner") << QPointF(30.5, 40.25) << 120;
        QTest::newRow("in by much, in the middle") << QPointF(300, 200) << 720;
        QTest::newRow("out, off centre") << QPointF(500, 90) << -240;
        QTest::newRow("a fine step of a touchpad") << QPointF(123, 321) << 15;
    }
    void zoomKeepsThePointUnderThePointer() {
        QFETCH(QPointF, pointer);
        QFETCH(int, delta);
        TestWindow w;
        TOverviewWindow& overview = OpenOverview(w);
        const TPointF under = overview.ToChart({float(pointer.x()), float(pointer.y())});
        const TPointF elsewhere = overview.ToView({under.X + 100, under.Y});
        Wheel(View(), pointer, delta);
        const TPointF after = overview.ToView(under);
        QVERIFY2(std::fabs(after.X - pointer.x()) < 0.01 && std::fabs(after.Y - pointer.y()) < 0.01,
                 qPrintable(QStringLiteral("%1,%2").arg(after.X).arg(after.Y)));
        // And it did zoom: a point 100 units away moved, nearer for out, further for in.
        const double before = elsewhere.X - pointer.x();
        const double now = overview.ToView({under.X + 100, under.Y}).X - pointer.x();
        QVERIFY2(delta > 0 ? now > before * 1.02 : now < before / 1.02, qPrintable(QString::number(now)));
    }

    void aDragPans() {
        TestWindow w;
        TOverviewWindow& overview = OpenOverview(w);
        overview.SetFollowing(false);
        QWidget* view = View();
        const TPointF origin = overview.ToView({0, 0});
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 100));
        QMouseEvent move(QEvent::MouseMove, QPointF(160, 70), view->mapToGlobal(QPointF(160, 70)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(160, 70));
        const TPointF now = overview.ToView({0, 0});
        QCOMPARE(now.X - origin.X, 60.0f);
        QCOMPARE(now.Y - origin.Y, -30.0f);
    }

    // Replay at every 1000th event equals the live window as it stood then, item for item, bit for bit.
    void aReplayShowsTheExerciseAsItStood() {
        const std::uint64_t seed = SeedFrom("LOVREMINA_OVERVIEW_SEED");
        std::printf("overview: seed %llu\n", static_cast<unsigned long long>(seed));
        std::fflush(stdout);
        TestWindow w;
        TForm1& f = w.Form();
        RandomInputs inputs(w, seed);
        const SurveyJournal& journal = w.S().Journal();
        struct Snapshot {
            std::size_t events;
            std::vector<ModelItem> chart, tracing;
            TPointF vessel;
            float rotation;
        };
        std::vector<Snapshot> snapshots;
        for (long input = 0; input < 10000; ++input) {
            inputs.Next();
            // Every 1000th event, or the first moment after it when one input gave several.
            if (journal.Size() >= 1000 * (snapshots.size() + 1)) {
                snapshots.push_back({journal.Size(),
                                     RulesItems(f.Panel2),
                                     RulesItems(f.Panel5),
                                     {f.Ellipse1->Position.X(), f.Ellipse1->Position.Y()},
                                     f.Ellipse1->RotationAngle()});
            }
        }
        QVERIFY(snapshots.size() >= 9);
        if (f.Timer1->Enabled()) {
            w.ClickSwitch(); // the live vessel stops, so anything the replay moved would show
        }
        const std::size_t liveEvents = journal.Size();
        const auto liveChart = RulesItems(f.Panel2);
        const TPointF liveVessel{f.Ellipse1->Position.X(), f.Ellipse1->Position.Y()};

        TOverviewWindow& overview = OpenOverview(w);
        QApplication::setActiveWindow(w.Window());
        QTest::keyClick(w.Window(), Qt::Key_L, Qt::ControlModifier); // the log, to see it greyed
        QVERIFY(TopLevel("LogWindow"));
        auto* slider = TopLevel("OverviewWindow")->findChild<QSlider*>();
        QVERIFY(slider);
        QCOMPARE(slider->maximum(), int(liveEvents));
        // Backwards first, so every seek but the first goes back past the cached items.
        for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it) {
            slider->setSliderDown(true);
            slider->setSliderPosition(int(it->events));
            slider->setSliderDown(false);
            QVERIFY(overview.Replaying());
            QCOMPARE(overview.Position(), it->events);
            QVERIFY2(overview.ShownChart() == it->chart, qPrintable(QString::number(it->events)));
            QVERIFY2(overview.ShownTracing() == it->tracing, qPrintable(QString::number(it->events)));
            QCOMPARE(overview.ShownVessel(), it->vessel);
        }
        // The log greys the rows after the moment: one row per depth laid.
        const Snapshot& first = snapshots.front();
        overview.Seek(first.events);
        auto* table = TopLevel("LogWindow")->findChild<QTableView*>();
        const int rows = int(first.tracing.size());
        QVERIFY(rows > 0 && rows < table->model()->rowCount());
        const auto grey = [&](int row) {
            return table->model()->data(table->model()->index(row, 0), Qt::ForegroundRole).value<QColor>() ==
                   QColor(Qt::gray);
        };
        QVERIFY(!grey(rows - 1));
        QVERIFY(grey(rows));
        // Stepping goes one event on; the live end is the live view again, and the log all alike.
        overview.Step();
        QCOMPARE(overview.Position(), first.events + 1);
        overview.Seek(liveEvents);
        QVERIFY(!overview.Replaying());
        QVERIFY(!grey(rows));
        // The live exercise is as it was.
        QCOMPARE(journal.Size(), liveEvents);
        QVERIFY(RulesItems(f.Panel2) == liveChart);
        QCOMPARE((TPointF{f.Ellipse1->Position.X(), f.Ellipse1->Position.Y()}), liveVessel);
    }

    // A journal from elsewhere (as an opened exercise file gives one) replays the same way, and the live
    // exercise going on does not disturb it.
    void anotherJournalReplaysAlongsideTheLiveExercise() {
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        w.TurnTo(60);
        for (int i = 0; i < 8; ++i) {
            w.Tick(5);
            w.TakeFix();
        }
        const SurveyJournal kept = w.S().Journal();
        const auto keptChart = RulesItems(f.Panel2);
        const auto keptTracing = RulesItems(f.Panel5);
        TOverviewWindow& overview = OpenOverview(w);
        overview.ShowJournal(&kept);
        QCOMPARE(overview.Position(), std::size_t(0));
        QVERIFY(overview.ShownChart().empty());
        w.TurnTo(200);
        for (int i = 0; i < 4; ++i) {
            w.Tick(5);
            w.TakeFix();
        }
        overview.Seek(kept.Size());
        QVERIFY(overview.Replaying()); // the end of another journal is no live view
        QVERIFY(overview.ShownChart() == keptChart);
        QVERIFY(overview.ShownTracing() == keptTracing);
        QCOMPARE(overview.MomentRows(), -1); // the log is the live exercise's, and stays as it is
        overview.ShowJournal(nullptr);
        QVERIFY(!overview.Replaying());
        QVERIFY(overview.ShownChart() == RulesItems(f.Panel2));
        QVERIFY(RulesItems(f.Panel2).size() > keptChart.size());
    }

    void playingKeepsTheExercisesPace_data() {
        QTest::addColumn<int>("speed");
        QTest::newRow("10 ticks a second") << 10;
        QTest::newRow("60 ticks a second") << 60;
    }
    void playingKeepsTheExercisesPace() {
        QFETCH(int, speed);
        TestWindow w;
        w.ClickSwitch();
        w.Tick(200);
        TOverviewWindow& overview = OpenOverview(w);
        overview.Play(speed);
        QVERIFY(overview.Playing());
        QTest::qWait(1000);
        overview.Pause();
        // Each step of playing ends just after a tick, one a 1/speed of a second.
        const std::size_t at = overview.Position();
        QVERIFY(at > 0);
        QCOMPARE(w.S().Journal()[at - 1].kind, JournalKind::Tick);
        QVERIFY2(double(at) > 0.5 * speed && double(at) < 1.5 * speed + 2, qPrintable(QString::number(at)));
        QTest::qWait(200);
        QCOMPARE(overview.Position(), at); // paused
    }

    void closingStopsItsWork() {
        TestWindow w;
        w.ClickSwitch();
        w.Tick(100);
        w.TakeFix();
        w.Tick(200);
        QTest::keyClick(w.Window(), Qt::Key_L, Qt::ControlModifier);
        auto* table = TopLevel("LogWindow")->findChild<QTableView*>();
        const auto lastGreyed = [table] {
            const QAbstractItemModel* model = table->model();
            return model->data(model->index(model->rowCount() - 1, 0), Qt::ForegroundRole).isValid();
        };
        QVERIFY(table->model()->rowCount() > 10);
        TOverviewWindow& overview = OpenOverview(w);
        overview.Play(60);
        QTest::qWait(100);
        QVERIFY(overview.Replaying());
        QVERIFY(lastGreyed());
        QWidget* window = TopLevel("OverviewWindow");
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        QVERIFY(!overview.Playing());
        QVERIFY(!overview.Replaying());
        for (const QTimer* timer : window->findChildren<QTimer*>()) {
            QVERIFY(!timer->isActive());
        }
        // The log is no longer greyed for a moment nobody sees.
        QVERIFY(!lastGreyed());
        // Opened again, it is live and shows what happened meanwhile.
        w.Tick(30);
        w.TakeFix();
        OpenOverview(w);
        QCOMPARE(overview.ShownChart(), RulesItems(w.Form().Panel2));
    }
};

QTEST_MAIN(OverviewTest)
#include "OverviewTest.moc"
