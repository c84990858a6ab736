// What the chart and the tracing put on screen, pixel by pixel. Runs at a display scale of 1 and,
// as a second test, of 2 (QT_SCALE_FACTOR=2): expectations are in device pixels from the track
// stroke's geometry.

#include "support/TestWindow.h"

#include "TLine.h"

#include <QTest>

#include <climits>
#include <cmath>
#include <set>

namespace {

bool Dark(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 96;
}

// The dark pixels of an image inside a box, in device pixels.
std::set<std::pair<int, int>> DarkIn(const QImage& image, QRect box) {
    std::set<std::pair<int, int>> dark;
    box = box.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (Dark(image, x, y)) {
                dark.insert({x, y});
            }
        }
    }
    return dark;
}

std::set<std::pair<int, int>> Block(int left, int top, int right, int bottom) {
    std::set<std::pair<int, int>> pixels;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            pixels.insert({x, y});
        }
    }
    return pixels;
}

// A track as the survey plots it: one unit wide, turned about its top left corner.
void AddLine(TPanel* panel, float x, float y, float rotation, float height) {
    panel->PlotLine({x, y}, rotation, 1, height);
}

QString Describe(const std::set<std::pair<int, int>>& pixels) {
    if (pixels.empty()) {
        return QStringLiteral("none");
    }
    int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
    for (const auto& [x, y] : pixels) {
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    }
    return QStringLiteral("%1 pixels in x %2..%3, y %4..%5").arg(pixels.size()).arg(l).arg(r).arg(t).arg(b);
}

// A plotted item that draws nothing and counts how often it is drawn. The surface treats it as any
// other item, so it stands for the real ones it lies among.
class CountingItem : public TControl {
public:
    // Owned by the form, so it goes with the window; an item, since the form has loaded.
    CountingItem(TForm1& form, TControl* panel, TRectF box) : TControl(&form) {
        SetBounds(box.Left, box.Top, box.Width(), box.Height());
        SetParent(panel);
    }
    void Paint(TCanvas&) const override { ++m_draws; }
    int Draws() const { return m_draws; }

private:
    mutable int m_draws = 0;
};

std::vector<int> DrawsOf(const std::vector<CountingItem*>& items) {
    std::vector<int> draws;
    for (const CountingItem* item : items) {
        draws.push_back(item->Draws());
    }
    return draws;
}

QImage GrabPage(TControl* tab) {
    return NativeWidget(tab)->grab().toImage();
}

} // namespace

class RenderTest : public QObject {
    Q_OBJECT

private slots:
    // A line at (50, 50): the device pixels its stroke covers, as left, top, right, bottom, at scale 1
    // and at scale 2. Along the line the stroke covers s/2 + 0.5 .. h - s/2 - 0.5 of its box (the box
    // shrunk by half the scale, each end pulled in by half the thickness) and one unit across it; a
    // line too short for that is a dot one unit wide about local (0.5, h / 2).
    void trackStrokeLandsOnThePixelsOfItsGeometry_data() {
        QTest::addColumn<float>("rotation");
        QTest::addColumn<float>("height");
        QTest::addColumn<QRect>("atScale1");
        QTest::addColumn<QRect>("atScale2");
        const auto pixels = [](int left, int top, int right, int bottom) {
            return QRect(QPoint(left, top), QPoint(right, bottom));
        };
        QTest::newRow("rotation 0 runs down")
            << 0.0f << 30.0f << pixels(50, 51, 50, 78) << pixels(100, 103, 101, 156);
        QTest::newRow("rotation 90 runs left")
            << 90.0f << 30.0f << pixels(21, 50, 48, 50) << pixels(43, 100, 96, 101);
        QTest::newRow("rotation 180 runs up")
            << 180.0f << 30.0f << pixels(49, 21, 49, 48) << pixels(98, 43, 99, 96);
        QTest::newRow("rotation 270 runs right")
            << 270.0f << 30.0f << pixels(51, 49, 78, 49) << pixels(103, 98, 156, 99);
        QTest::newRow("height 2 is a dot")
            << 0.0f << 2.0f << pixels(50, 51, 50, 51) << pixels(100, 101, 101, 102);
        QTest::newRow("height 0 is a dot")
            << 0.0f << 0.0f << pixels(50, 50, 50, 50) << pixels(100, 99, 101, 100);
        QTest::newRow("height 0 turned by 90 is a dot")
            << 90.0f << 0.0f << pixels(50, 50, 50, 50) << pixels(99, 100, 100, 101);
    }
    void trackStrokeLandsOnThePixelsOfItsGeometry() {
        QFETCH(float, rotation);
        QFETCH(float, height);
        QFETCH(QRect, atScale1);
        QFETCH(QRect, atScale2);
        TestWindow w;
        TForm1& f = w.Form();
        const int px = 50;
        const int py = 50;
        AddLine(f.Panel2, px, py, rotation, height);
        const QImage image = GrabPage(f.TabItem1);
        const int s = int(std::lround(image.devicePixelRatio()));
        QVERIFY(s == 1 || s == 2);
        const QRect block = s == 1 ? atScale1 : atScale2;
        const auto expected = Block(block.left(), block.top(), block.right(), block.bottom());
        const QRect around((px - 40) * s, (py - 40) * s, 80 * s, 80 * s);
        const auto dark = DarkIn(image, around);
        QVERIFY2(dark == expected, qPrintable(Describe(dark) + " expected " + Describe(expected)));
    }

    void itemsAreDrawnOverTheMarker() {
        TestWindow w;
        TForm1& f = w.Form();
        // A vertical track straight through the marker's centre column.
        AddLine(f.Panel2, 108, 380, 0, 40);
        const QImage image = GrabPage(f.TabItem1);
        const int s = int(std::lround(image.devicePixelRatio()));
        QVERIFY(Dark(image, 108 * s, 400 * s));
        QCOMPARE(QColor(image.pixel(104 * s, 400 * s)), QColor(0xE0, 0xE0, 0xE0));
    }

    void aDepthLabelMayOverhangTheTracing() {
        TestWindow w;
        TForm1& f = w.Form();
        f.Panel5->PlotLabel({300, 100}, "8888888888");
        QTest::mouseClick(NativeWidget(f.TabControl1), Qt::LeftButton, {}, QPoint(100, 13));
        const QImage image = GrabPage(f.TabItem2);
        const int s = int(std::lround(image.devicePixelRatio()));
        // The tracing ends at page x 425; the text goes on past it.
        QVERIFY(!DarkIn(image, QRect(430 * s, 200 * s, 60 * s, 17 * s)).empty());
        QVERIFY(!DarkIn(image, QRect(400 * s, 200 * s, 25 * s, 17 * s)).empty());
    }

    void theTabClipsTheMarkerAndTheChart() {
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        w.Tick(38); // the marker's box now spans chart y -20 .. 45
        QCOMPARE(f.Ellipse1->Position.Y(), -20.0f);
        const QImage window = w.Grab();
        const int s = int(std::lround(window.devicePixelRatio()));
        // The tab headers above the content (client y 89..115) keep their own look; the marker shows
        // only below the content's top edge at y 115.
        QCOMPARE(QColor(window.pixel(108 * s, 140 * s)), QColor(0xE0, 0xE0, 0xE0));
        for (int y = 90; y < 114; ++y) {
            QVERIFY2(QColor(window.pixel(108 * s, y * s)) != QColor(0xE0, 0xE0, 0xE0),
                     qPrintable(QString::number(y)));
        }
        // The clip is the content's edge itself: its first row already shows the marker.
        QCOMPARE(QColor(window.pixel(108 * s, 115 * s)), QColor(0xE0, 0xE0, 0xE0));
    }

    void eachItemIsDrawnOnceAndTheMarkerMovesOverTheCache() {
        TestWindow w;
        TForm1& f = w.Form();
        auto* surface = static_cast<SurfaceWidget*>(NativeWidget(f.TabItem1));
        // Counting items on the chart, with the fixes plotted over them in the chart's paint order; one
        // reaches below the page's bottom.
        std::vector<CountingItem*> counted;
        counted.reserve(5);
        for (int i = 0; i < 5; ++i) {
            counted.push_back(new CountingItem(f, f.Panel2, TRectF{20.0f + 10 * i, 20, 24.0f + 10 * i, 24}));
        }
        auto* reaching = new CountingItem(f, f.Panel2, TRectF{300, 405, 304, 425});
        w.ClickSwitch();
        for (int i = 0; i < 5; ++i) {
            w.TakeFix();
            w.Tick();
        }
        surface->repaint();
        const size_t items = w.ItemsOn(f.Panel2).size();
        QCOMPARE(surface->LayeredItemCount(), items);
        const std::vector<int> once(counted.size(), 1);
        QCOMPARE(DrawsOf(counted), once);

        // Ticks move the marker and repaint around it; no item is drawn again.
        w.Tick(3);
        surface->repaint();
        QCOMPARE(DrawsOf(counted), once);

        // A new fix draws just its own items.
        w.TakeFix();
        surface->repaint();
        const size_t added = w.ItemsOn(f.Panel2).size() - items;
        QCOMPARE(added, size_t(3)); // mark, number, track
        QCOMPARE(surface->LayeredItemCount(), items + added);
        QCOMPARE(DrawsOf(counted), once);

        // Growing the window draws only the items that reach into the new ground: of the counting
        // ones, only the one that reaches below the page's old bottom.
        QCOMPARE(reaching->Draws(), 1);
        w.Window()->resize(700, 700);
        QTRY_COMPARE(surface->width(), 700);
        surface->repaint();
        QCOMPARE(DrawsOf(counted), once);
        QCOMPARE(reaching->Draws(), 2);
        const QImage image = GrabPage(f.TabItem1);
        const int s = int(std::lround(image.devicePixelRatio()));
        QVERIFY(!DarkIn(image, QRect(118 * s, 380 * s, 2 * s, 1)).empty()); // the track down from fix 4
    }

    // One trip to a very large window and back leaves no more layer than the window needs now, on both
    // tabs, and the pages look as before; a small resize keeps the layer and redraws nothing.
    void theCachedLayersFollowTheWindowSize() {
        TestWindow w;
        TForm1& f = w.Form();
        auto* chart = static_cast<SurfaceWidget*>(NativeWidget(f.TabItem1));
        auto* tracing = static_cast<SurfaceWidget*>(NativeWidget(f.TabItem2));
        w.ClickSwitch();
        std::vector<CountingItem*> counted;
        for (int i = 0; i < 4; ++i) {
            w.TakeFix();
            counted.push_back(new CountingItem(f, f.Panel2, TRectF{20.0f + 10 * i, 20, 24.0f + 10 * i, 24}));
            w.Tick(4);
        }
        const auto fitsTheWidget = [](const SurfaceWidget* surface) {
            const QSize device = surface->size() * surface->devicePixelRatioF();
            const QSize layer = surface->LayerSize();
            const int slackX = std::max(64, surface->width() / 16) * int(surface->devicePixelRatioF());
            const int slackY = std::max(64, surface->height() / 16) * int(surface->devicePixelRatioF());
            return !layer.isEmpty() && layer.width() <= device.width() + slackX &&
                   layer.height() <= device.height() + slackY;
        };
        f.TabControl1->SetTabIndex(1);
        const QImage tracingBefore = GrabPage(f.TabItem2);
        f.TabControl1->SetTabIndex(0);
        const QImage chartBefore = GrabPage(f.TabItem1);
        QVERIFY(fitsTheWidget(chart));
        QVERIFY(fitsTheWidget(tracing));

        w.Window()->resize(5000, 5000);
        QTRY_COMPARE(chart->width(), 5000);
        chart->repaint();
        f.TabControl1->SetTabIndex(1);
        QTRY_COMPARE(tracing->width(), 5000);
        tracing->repaint();
        // At that size each layer is exactly the page, not a pixel more.
        QCOMPARE(chart->LayerSize(), chart->size() * chart->devicePixelRatioF());
        QCOMPARE(tracing->LayerSize(), tracing->size() * tracing->devicePixelRatioF());

        // Back to the first size while the tracing shows: the hidden chart gives back its memory too.
        w.Window()->resize(525, 530);
        QTRY_COMPARE(tracing->width(), 525);
        QVERIFY2(fitsTheWidget(tracing), qPrintable(QStringLiteral("%1x%2")
                                                        .arg(tracing->LayerSize().width())
                                                        .arg(tracing->LayerSize().height())));
        QVERIFY2(
            fitsTheWidget(chart),
            qPrintable(
                QStringLiteral("%1x%2").arg(chart->LayerSize().width()).arg(chart->LayerSize().height())));
        QCOMPARE(GrabPage(f.TabItem2), tracingBefore);
        f.TabControl1->SetTabIndex(0);
        QCOMPARE(GrabPage(f.TabItem1), chartBefore);

        // A resize by a few units keeps the layer as it is and draws no item again.
        chart->repaint();
        const QSize layer = chart->LayerSize();
        const std::vector<int> drawsBefore = DrawsOf(counted);
        for (const QSize size : {QSize(515, 520), QSize(521, 526), QSize(525, 530)}) {
            w.Window()->resize(size);
            QTRY_COMPARE(w.Window()->size(), size);
            chart->repaint();
        }
        QCOMPARE(chart->LayerSize(), layer);
        QCOMPARE(DrawsOf(counted), drawsBefore);
        QCOMPARE(GrabPage(f.TabItem1), chartBefore);
    }
};

QTEST_MAIN(RenderTest)
#include "RenderTest.moc"
