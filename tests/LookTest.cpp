// The window's look whatever the desktop: its fixed captions fit their boxes, its texts stay dark on
// its light panels under a dark colour scheme and a large desktop font, and the sheet's border shows at
// fractional display scales (ctest runs this at 1, 1.25 and 1.5).

#include "support/TestWindow.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPalette>
#include <QTest>

#include <cmath>

namespace {

double Luminance(QColor c) {
    const auto channel = [](double v) {
        v /= 255;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double Contrast(QColor a, QColor b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The darkest pixel of a box of the window, in client units: a text's own colour.
QColor Darkest(const QImage& image, QRectF box) {
    const double s = image.devicePixelRatio();
    QColor darkest(Qt::white);
    for (int y = int(box.top() * s); y < int(box.bottom() * s); ++y) {
        for (int x = int(box.left() * s); x < int(box.right() * s); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (Luminance(c) < Luminance(darkest)) {
                darkest = c;
            }
        }
    }
    return darkest;
}

QRectF ClientBox(const TControl* control) {
    return QRectF(ClientPosition(control), QSizeF(control->Width(), control->Height()));
}

} // namespace

class LookTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // What a dark desktop colour scheme and a large desktop font hand the program at start.
        QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2a, 0x2a, 0x2a));
        dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
        dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
        QApplication::setPalette(dark);
        QFont large = QApplication::font();
        large.setPointSize(16);
        QApplication::setFont(large);
        EnsureApplication();
    }

    void everyFixedCaptionFitsItsBoxOnOneLine() {
        TestWindow w;
        TForm1& f = w.Form();
        const QFont font = QApplication::font();
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
        const QFontMetricsF metrics(font);

        struct Caption {
            QString text;
            const TControl* box;
            double padding; // what the control's frame takes on each side
        };
        std::vector<Caption> captions = {
            {"Ход", f.Label1, 0},  {"Скорость", f.Label3, 0},     {"Курс", f.Label2, 0},
            {"Галс", f.Label4, 0}, {"Конец галса", f.Button2, 2}, {"ОМС", f.Button1, 2},
        };
        for (int course = 0; course <= 360; ++course) {
            captions.push_back({QStringLiteral("Курс=%1").arg(course), f.Label2, 0});
            captions.push_back({QStringLiteral("Курс= %1").arg(course), f.Label2, 0});
        }
        for (const Caption& c : captions) {
            QVERIFY2(metrics.horizontalAdvance(c.text) <= c.box->Width() - 2 * c.padding,
                     qPrintable(c.text + " is " + QString::number(metrics.horizontalAdvance(c.text)) +
                                " wide in a box of " + QString::number(c.box->Width())));
            QVERIFY(metrics.height() <= c.box->Height());
        }
        const struct {
            QString text;
            float width;
        } tabs[] = {{"Кордела", f.TabItem1->HeaderWidth()}, {"Калька глубин", f.TabItem2->HeaderWidth()}};
        for (const auto& tab : tabs) {
            QVERIFY2(metrics.horizontalAdvance(tab.text) <= tab.width - 4, qPrintable(tab.text));
        }

        // The course label really shows on one line: its text stays inside one line's height.
        w.ClickSwitch();
        w.TurnTo(180);
        w.ClickSwitch();
        QCOMPARE(f.Label2->Text(), std::string("Курс=180"));
        const QImage image = w.Grab();
        const QRectF box = ClientBox(f.Label2);
        const double lineTop = box.center().y() - metrics.height() / 2 - 1;
        const double lineBottom = box.center().y() + metrics.height() / 2 + 1;
        const QColor panel(0xF4, 0xF4, 0xF4);
        QVERIFY(Contrast(Darkest(image, QRectF(box.left(), lineTop, box.width(), lineBottom - lineTop)),
                         panel) > 4.5);
        QVERIFY(
            Contrast(Darkest(image, QRectF(box.left(), box.top() + 2, box.width(), lineTop - box.top() - 2)),
                     panel) < 1.2);
        QVERIFY(Contrast(Darkest(image,
                                 QRectF(box.left(), lineBottom, box.width(), box.bottom() - 2 - lineBottom)),
                         panel) < 1.2);
    }

    void textsStayDarkOnTheLightPanelsUnderADarkDesktop() {
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        w.Tick(10);
        w.TakeFix(); // a fix number, a caption and a depth, all labels of their own
        const QImage image = w.Grab();
        const QColor panel(0xF4, 0xF4, 0xF4);
        QCOMPARE(image.pixelColor(QPoint(int(ClientBox(f.Label1).right() - 5), 5) * image.devicePixelRatio()),
                 panel);
        for (const TControl* label : {static_cast<TControl*>(f.Label1), static_cast<TControl*>(f.Label3),
                                      static_cast<TControl*>(f.Label2), static_cast<TControl*>(f.Label4)}) {
            const double contrast = Contrast(Darkest(image, ClientBox(label)), panel);
            QVERIFY2(contrast >= 4.5, qPrintable(QString::fromStdString(label->Name()) + " contrast " +
                                                 QString::number(contrast)));
        }
        const auto items = w.ItemsOn(f.Panel2);
        const TControl* number = items[1];
        const QRectF numberBox(ClientPosition(*f.Panel2, 1), QSizeF(number->Width(), number->Height()));
        const double onChart = Contrast(Darkest(image, numberBox.adjusted(0, 0, -100, 0)), panel);
        QVERIFY2(onChart >= 4.5, qPrintable(QString::number(onChart)));
        // Native controls share the light look: the line field's face is light and its text dark.
        const QPalette palette = NativeWidget(f.Edit1)->palette();
        QVERIFY(Contrast(palette.color(QPalette::Text), palette.color(QPalette::Base)) >= 4.5);
        QVERIFY(Luminance(palette.color(QPalette::Base)) > 0.8);
        QVERIFY(Luminance(QApplication::palette().color(QPalette::Window)) > 0.8);
    }

    // Each edge of the sheet has a row or column of border pixels where it lies, at any scale.
    // Each edge of every panel (the two bars, the chart and its sheet) has a row or column of border
    // pixels where it lies, at any scale.
    void everyPanelsBorderShowsOnEveryEdge() {
        TestWindow w;
        TForm1& f = w.Form();
        const QImage image = w.Grab();
        const double s = image.devicePixelRatio();
        const QColor border(0xB4, 0xB4, 0xB4);
        const auto borderNear = [&](double x, double y, bool alongX) {
            for (int d = -1; d <= 1; ++d) {
                const int px = int(std::floor(x * s)) + (alongX ? d : 0);
                const int py = int(std::floor(y * s)) + (alongX ? 0 : d);
                if (image.pixelColor(std::min(px, image.width() - 1), std::min(py, image.height() - 1)) ==
                    border) {
                    return true;
                }
            }
            return false;
        };
        for (const TControl* panel : {f.Panel4, f.Panel1, f.Panel2, f.Panel3}) {
            const QRectF box = ClientBox(panel);
            const QString name = QString::fromStdString(panel->Name());
            // Along the sheet's edges only: the bars' edges run behind their controls.
            const double from = panel == f.Panel3 ? 0.1 : 0.9;
            for (double t = from; t < 1; t += 0.2) {
                const double x = box.left() + t * box.width();
                const double y = box.top() + t * box.height();
                QVERIFY2(borderNear(x, box.top(), false),
                         qPrintable(name + " top at x " + QString::number(x)));
                QVERIFY2(borderNear(x, box.bottom() - 0.5, false),
                         qPrintable(name + " bottom at x " + QString::number(x)));
                QVERIFY2(borderNear(box.left(), y, true),
                         qPrintable(name + " left at y " + QString::number(y)));
                QVERIFY2(borderNear(box.right() - 0.5, y, true),
                         qPrintable(name + " right at y " + QString::number(y)));
            }
        }
    }
};

QTEST_MAIN(LookTest)
#include "LookTest.moc"
