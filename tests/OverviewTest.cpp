// The overview window on the real main window: opened by its keys, it keeps the vessel in view, fits
// everything, zooms about the pointer, replays the journal exactly as the exercise stood, greys the log
// after the moment shown, and stops all its work when closed.

#include "support/RandomInputs.h"
#include "support/TestDialogs.h"
#include "support/TestWindow.h"

#include "OverviewWindow.h"
#include "SurveyJournal.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QColor>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cstdio>
#include <set>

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

// A small exercise of known times: line 1 east at speed 10 with fixes at 0:10, 0:20 and 0:30 and its
// end at 0:40, then line 2 west at speed 5 with fixes at 1:00 and 1:34, and on to 3:00.
void RunKnownExercise(TestWindow& w) {
    TForm1& f = w.Form();
    f.SpinBox2->SetValue(10);
    w.ClickSwitch();
    f.Timer1->SetInterval(1000 * 1000 * 1000); // ticks come from the test alone
    w.TurnTo(90);
    for (int i = 0; i < 3; ++i) {
        w.Tick(10);
        w.TakeFix();
    }
    w.Tick(10);
    w.EndLine();
    f.SpinBox2->SetValue(5);
    w.TurnTo(270);
    w.Tick(20);
    w.TakeFix();
    w.Tick(34);
    w.TakeFix();
    w.Tick(86);
}

// The moment just after the nth event of a kind (from 1), where the time line shows it done.
std::size_t After(const SurveyJournal& journal, JournalKind kind, int nth) {
    for (std::size_t i = 0; i < journal.Size(); ++i) {
        if (journal[i].kind == kind && --nth == 0) {
            return i + 1;
        }
    }
    qFatal("the journal has too few events of a kind");
}

// The text of the overview's label of an accessible name.
QString LabelText(const QString& accessibleName) {
    for (const QLabel* label : TopLevel("OverviewWindow")->findChildren<QLabel*>()) {
        if (label->accessibleName() == accessibleName) {
            return label->text();
        }
    }
    return QStringLiteral("(no label \"%1\")").arg(accessibleName);
}

// The columns of an image where a colour shows in its lowest rows, one per run of adjacent columns.
std::vector<int> MarkColumns(const QImage& image, const QColor& colour, int rows) {
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        bool found = false;
        for (int y = image.height() - rows; y < image.height() && !found; ++y) {
            found = image.pixelColor(x, y) == colour;
        }
        if (found && (columns.empty() || x > columns.back() + 1)) {
            columns.push_back(x);
        } else if (found) {
            columns.back() = x; // a run is kept by its last column; marks are one pixel wide
        }
    }
    return columns;
}

// Pixels of the view near a segment (in chart units) that are of the plan's blue.
int PlanPixelsAlong(const TOverviewWindow& overview, const QImage& view, TPointF from, TPointF to) {
    const TPointF a = overview.ToView(from);
    const TPointF b = overview.ToView(to);
    int count = 0;
    // The image's pixels are device pixels: a view unit is dpr of them.
    const double dpr = view.devicePixelRatio();
    const int reach = int(std::ceil(dpr));
    const int steps = int(std::hypot(b.X - a.X, b.Y - a.Y));
    for (int i = 0; i <= steps; ++i) {
        const double t = steps ? double(i) / steps : 0;
        const int x = int(std::lround((a.X + (b.X - a.X) * t) * dpr));
        const int y = int(std::lround((a.Y + (b.Y - a.Y) * t) * dpr));
        bool blue = false;
        for (int dy = -reach; dy <= reach && !blue; ++dy) {
            if (view.valid(x, y + dy)) {
                const QColor c = view.pixelColor(x, y + dy);
                blue = c.blue() - c.red() > 40 && c.blue() - c.green() > 20;
            }
        }
        count += blue ? 1 : 0;
    }
    return count;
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

    // The moments of the known exercise, and what the time line and its read-out say there.
    void theTimeLineReadsTheMoment_data() {
        QTest::addColumn<int>("kind"); // a JournalKind, or -1 for the start and -2 for the live end
        QTest::addColumn<int>("nth");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("readOut");
        QTest::newRow("before anything") << -1 << 0 << "00:00 / 03:00"
                                         << "Курс 0°, скорость —, галс 1, ОМС 0 (всего 0)";
        QTest::newRow("line 1 after its second fix") << int(JournalKind::Fix) << 2 << "00:20 / 03:00"
                                                     << "Курс 90°, скорость 10, галс 1, ОМС 2 (всего 2)";
        QTest::newRow("its end starts line 2 with no fix")
            << int(JournalKind::EndLine) << 1 << "00:40 / 03:00"
            << "Курс 90°, скорость 10, галс 2, ОМС 0 (всего 3)";
        QTest::newRow("line 2 at its own course and speed")
            << int(JournalKind::Fix) << 5 << "01:34 / 03:00"
            << "Курс 270°, скорость 5, галс 2, ОМС 2 (всего 5)";
        QTest::newRow("the live end") << -2 << 0 << "03:00 / 03:00"
                                      << "Курс 270°, скорость 5, галс 2, ОМС 2 (всего 5)";
    }
    // What the user reads is the exercise's own time, a second a tick, not a count of events.
    void theTimeLineReadsTheMoment() {
        QFETCH(int, kind);
        QFETCH(int, nth);
        QFETCH(QString, time);
        TestWindow w;
        RunKnownExercise(w);
        TOverviewWindow& overview = OpenOverview(w);
        const SurveyJournal& journal = w.S().Journal();
        if (kind >= 0) {
            overview.Seek(After(journal, JournalKind(kind), nth));
        } else {
            overview.Seek(kind == -1 ? 0 : journal.Size());
        }
        QCOMPARE(overview.Replaying(), kind != -2);
        QCOMPARE(LabelText(QStringLiteral("Время упражнения")), time);
    }

    // Under the time line, the course, speed, line and fixes as they stood at the moment shown.
    void theReadOutTellsTheMoment_data() { theTimeLineReadsTheMoment_data(); }
    void theReadOutTellsTheMoment() {
        QFETCH(int, kind);
        QFETCH(int, nth);
        QFETCH(QString, readOut);
        TestWindow w;
        RunKnownExercise(w);
        TOverviewWindow& overview = OpenOverview(w);
        const SurveyJournal& journal = w.S().Journal();
        if (kind >= 0) {
            overview.Seek(After(journal, JournalKind(kind), nth));
        } else {
            overview.Seek(kind == -1 ? 0 : journal.Size());
        }
        QCOMPARE(LabelText(QStringLiteral("Показания")), readOut);
    }

    // Each fix and each end of line has its mark on the time line, at its moment: one mark apiece, in
    // the colour of its kind, placed along the slider as the moment is along the exercise.
    void theTimeLineMarksFixesAndLineEnds() {
        TestWindow w;
        RunKnownExercise(w);
        OpenOverview(w);
        auto* slider = TopLevel("OverviewWindow")->findChild<QSlider*>();
        const QImage image = slider->grab().toImage();
        const std::vector<int> fixes = MarkColumns(image, QColor(Qt::black), 4);
        const std::vector<int> ends = MarkColumns(image, QColor(0xC0, 0x30, 0x30), 4);
        QCOMPARE(int(fixes.size()), 5);
        QCOMPARE(int(ends.size()), 1);
        const SurveyJournal& journal = w.S().Journal();
        std::vector<double> fixMoments;
        for (int i = 1; i <= 5; ++i) {
            fixMoments.push_back(double(After(journal, JournalKind::Fix, i)));
        }
        // The first and last fix give the scale; every other mark lies where its moment says.
        const double perEvent = (fixes.back() - fixes.front()) / (fixMoments.back() - fixMoments.front());
        QVERIFY(perEvent > 0.5);
        const auto expected = [&](double moment) {
            return fixes.front() + (moment - fixMoments.front()) * perEvent;
        };
        for (std::size_t i = 0; i < fixes.size(); ++i) {
            QVERIFY2(std::fabs(fixes[i] - expected(fixMoments[i])) <= 1.5, qPrintable(QString::number(i)));
        }
        QVERIFY(std::fabs(ends[0] - expected(double(After(journal, JournalKind::EndLine, 1)))) <= 1.5);
    }

    // A click on the slider's groove goes to that moment, not a page towards it; a second click too.
    void aClickOnTheTimeLineJumpsThere() {
        TestWindow w;
        RunKnownExercise(w);
        TOverviewWindow& overview = OpenOverview(w);
        auto* slider = TopLevel("OverviewWindow")->findChild<QSlider*>();
        const double length = double(w.S().Journal().Size());
        for (const double fraction : {0.3, 0.8, 0.1}) {
            QTest::mouseClick(slider, Qt::LeftButton, {},
                              QPoint(int(slider->width() * fraction), slider->height() / 2));
            const double at = double(overview.Position()) / length;
            QVERIFY2(overview.Replaying() && std::fabs(at - fraction) < 0.06,
                     qPrintable(QStringLiteral("%1 for %2").arg(at).arg(fraction)));
        }
    }

    void stepStaysAtTheEnd_data() {
        QTest::addColumn<bool>("another");
        QTest::newRow("the live exercise's end") << false;
        QTest::newRow("the end of a journal from a file") << true;
    }
    // "Шаг" goes one event on, and from the end nowhere: not round to the start.
    void stepStaysAtTheEnd() {
        QFETCH(bool, another);
        TestWindow w;
        RunKnownExercise(w);
        const SurveyJournal kept = w.S().Journal();
        TOverviewWindow& overview = OpenOverview(w);
        if (another) {
            overview.ShowJournal(&kept);
        }
        overview.Seek(kept.Size() - 1);
        auto* step = [] {
            for (QPushButton* button : TopLevel("OverviewWindow")->findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("Шаг")) {
                    return button;
                }
            }
            return static_cast<QPushButton*>(nullptr);
        }();
        QVERIFY(step);
        QTest::mouseClick(step, Qt::LeftButton);
        QCOMPARE(overview.Position(), kept.Size());
        QCOMPARE(overview.Replaying(), another);
        QTest::mouseClick(step, Qt::LeftButton);
        QCOMPARE(overview.Position(), kept.Size());
        QCOMPARE(overview.Replaying(), another);
    }

    // Replaying with following on, zoomed in close, the view follows the vessel without ever cutting
    // off a line of the moment shown: played on, jumped forward and back.
    void followingKeepsTheLinesInView() {
        TestWindow w;
        TForm1& f = w.Form();
        f.SpinBox2->SetValue(10);
        w.ClickSwitch();
        f.Timer1->SetInterval(1000 * 1000 * 1000);
        // Three lines of 1500 units, east, west and east again, 100 apart: far wider than the view.
        for (int line = 0; line < 3; ++line) {
            w.TurnTo(line % 2 == 0 ? 90 : 270);
            for (int i = 0; i < 10; ++i) {
                w.TakeFix();
                w.Tick(15);
            }
            w.TakeFix();
            w.EndLine();
            w.TurnTo(180);
            w.Tick(10);
        }
        TOverviewWindow& overview = OpenOverview(w);
        overview.SetFollowing(true);
        const std::size_t length = w.S().Journal().Size();
        overview.Seek(0);
        const TPointF vessel = overview.ToView(overview.ShownVessel());
        Wheel(View(), QPointF(vessel.X, vessel.Y), 120 * 6);
        std::vector<std::size_t> moments;
        for (std::size_t at = 1; at < length; at += 7) {
            moments.push_back(at);
        }
        for (const std::size_t at : {length / 10, length - 2, length / 3, std::size_t(5), length * 2 / 3}) {
            moments.push_back(at);
        }
        for (const std::size_t at : moments) {
            overview.Seek(at);
            const QString where = QStringLiteral("at %1 of %2").arg(at).arg(length);
            const TPointF v = overview.ShownVessel();
            QVERIFY2(InView(overview, v) &&
                         InView(overview, {v.X + f.Ellipse1->Width(), v.Y + f.Ellipse1->Height()}),
                     qPrintable(where));
            for (const ModelItem& item : overview.ShownChart()) {
                QVERIFY2(InView(overview, {item.position.x, item.position.y}), qPrintable(where));
                if (item.kind == ModelItem::Kind::Mark) {
                    QVERIFY2(InView(overview, {item.position.x + item.width, item.position.y + item.height}),
                             qPrintable(where));
                }
            }
        }
    }

    // The instructor's plan shows dashed with its numbers, live and replaying, goes when it is removed,
    // and comes with an exercise reopened from its file.
    void theOverviewDrawsThePlan() {
        TestWindow w;
        TestDialogs dialogs;
        w.Form().Keeping().SetDialogs(dialogs);
        w.ClickSwitch();
        w.Form().Timer1->SetInterval(1000 * 1000 * 1000);
        w.TurnTo(90);
        w.TakeFix();
        w.Tick(12);
        w.TakeFix();
        SurveyRules::SurveyPlan plan;
        plan.lines.push_back({7, {250, 200}, {550, 200}, 4, 12});
        plan.lines.push_back({8, {250, 260}, {550, 260}, 4, 12});
        w.Form().Keeping().SetPlan(plan);
        TOverviewWindow& overview = OpenOverview(w);
        overview.SetFollowing(false);
        const auto planShown = [&](TOverviewWindow& o) {
            QApplication::processEvents();
            // Drawn into an image at the view's device pixel ratio: at 2 the offscreen platform's grab
            // holds only the window's first pixels.
            const qreal dpr = View()->devicePixelRatioF();
            QImage view(View()->size() * dpr, QImage::Format_ARGB32);
            view.setDevicePixelRatio(dpr);
            view.fill(Qt::white);
            View()->render(&view);
            const TPointF length = o.ToView({550, 200});
            const int along = int(length.X - o.ToView({250, 200}).X);
            const int line7 = PlanPixelsAlong(o, view, {250, 200}, {550, 200});
            const int line8 = PlanPixelsAlong(o, view, {250, 260}, {550, 260});
            // Dashed: much of each line is drawn, and not all of it.
            const auto dashed = [along](int n) { return n > along / 4 && n < along * 9 / 10; };
            // The number lies before the line's start.
            const int number = PlanPixelsAlong(o, view, {215, 200}, {245, 200});
            return dashed(line7) && dashed(line8) && number > 0;
        };
        QVERIFY(planShown(overview));
        overview.Seek(2);
        QVERIFY(overview.Replaying());
        QVERIFY(planShown(overview));
        w.Form().Keeping().SetPlan({});
        QVERIFY(!planShown(overview));
        w.Form().Keeping().SetPlan(plan);
        QVERIFY(planShown(overview));

        QTemporaryDir folder;
        const std::string path = folder.filePath(QStringLiteral("упражнение")).toStdString();
        dialogs.SaveAnswer = [path](const TFileRequest&) { return TFileChoice{path, 0}; };
        QApplication::setActiveWindow(w.Window());
        QTest::keyClick(w.Window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        dialogs.OpenAnswer = [path](const TFileRequest&) { return path + ".lovremina"; };
        QApplication::setActiveWindow(w.Window());
        QTest::keyClick(w.Window(), Qt::Key_O, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.Form().Keeping().Plan() == plan);
        TOverviewWindow& reopened = OpenOverview(w);
        reopened.SetFollowing(false);
        QVERIFY(planShown(reopened));
    }
};

QTEST_MAIN(OverviewTest)
#include "OverviewTest.moc"
