// The helmsman's display beside the chart: the line being run held against the plan, in metres, and the
// steering keys working in it.

#include "support/TestWindow.h"

#include "HelmWindow.h"
#include "SurveyKeeping.h"
#include "SurveyPlan.h"
#include "TArcDial.h"
#include "Unit1.h"

#include <QLabel>
#include <QTest>

namespace {

QWidget* HelmWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == QStringLiteral("Указатель рулевого") && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

QString Text(QWidget* window, const char* name) {
    const auto* label = window->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

class HelmTest : public QObject {
    Q_OBJECT

private slots:
    void itShowsTheLineInMetresAndFollowsTheExercise() {
        TestWindow w;
        TForm1& f = w.Form();
        // Line 1 runs north along x = 100; the marker's centre starts at (108.5, 392.5), 8.5 east of it
        // and 292.5 short of its end. Two metres a unit.
        SurveyRules::GroundFrame ground = SurveyRules::GroundFrame::Local(2);
        f.Keeping().SetGround(ground);
        SurveyRules::SurveyPlan plan;
        SurveyRules::PlannedLine line;
        line.number = 1;
        line.start = {100, 500};
        line.end = {100, 100};
        line.interval = 5;
        plan.lines.push_back(line);
        f.Keeping().SetPlan(plan);
        f.Keeping().ShowHelm();
        QWidget* helm = HelmWindow();
        QVERIFY(helm);
        QCOMPARE(Text(helm, "line"), QStringLiteral("Галс 1"));
        QCOMPARE(Text(helm, "side"), QStringLiteral("Правее на 17,0 м"));
        QCOMPARE(Text(helm, "toEnd"), QStringLiteral("До конца 585,0 м"));
        // Towards the point 30 units ahead on the line: 360 - atan(8.5 / 30).
        QCOMPARE(Text(helm, "course"), QStringLiteral("Курс на линию 344°"));
        QCOMPARE(Text(helm, "toFix"), QString()); // no fix on the line yet

        // A fix, then two ticks north: the count-down and the distance follow each event.
        w.ClickSwitch();
        f.Timer1->SetInterval(1000 * 1000 * 1000);
        w.TakeFix();
        w.Tick(2);
        QCOMPARE(Text(helm, "toFix"), QStringLiteral("До отметки 3 с"));
        QCOMPARE(Text(helm, "toEnd"), QStringLiteral("До конца 545,0 м"));

        // The steering keys turn the dial from here too.
        const double dial = f.ArcDial1->Value();
        QApplication::setActiveWindow(helm);
        QTest::keyClick(helm, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(f.ArcDial1->Value(), dial - 1);
        QTest::keyClick(helm, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.ArcDial1->Value(), dial + 9);
    }

    void withoutALineToHoldItSaysWhy_data() {
        QTest::addColumn<bool>("planned");
        QTest::addColumn<QString>("says");
        QTest::newRow("no plan") << false << QStringLiteral("Нет плана галсов");
        QTest::newRow("the line field's line not in the plan")
            << true << QStringLiteral("Галса «1» нет в плане");
    }
    void withoutALineToHoldItSaysWhy() {
        QFETCH(bool, planned);
        QFETCH(QString, says);
        TestWindow w;
        if (planned) {
            SurveyRules::SurveyPlan plan;
            SurveyRules::PlannedLine line;
            line.number = 7;
            line.start = {0, 0};
            line.end = {100, 0};
            plan.lines.push_back(line);
            w.Form().Keeping().SetPlan(plan);
        }
        w.Form().Keeping().ShowHelm();
        QWidget* helm = HelmWindow();
        QVERIFY(helm);
        QCOMPARE(Text(helm, "line"), says);
        QCOMPARE(Text(helm, "side"), QString());
    }
};

QTEST_MAIN(HelmTest)
#include "HelmTest.moc"
