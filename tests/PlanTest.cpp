// The plan and the debrief on the real main window: Ctrl+Shift+O opens the plan dialog, a plan made
// there is drawn dashed on the chart and removing it gives back the chart's very pixels, a bad plan file
// is refused in a box and changes nothing, and the log's "Разбор" tab and its CSV hold the figures of a
// run worked out by hand.

#include "support/TestDialogs.h"
#include "support/TestWindow.h"

#include "PlanFile.h"
#include "SurveyPlan.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

#ifndef CSV_READER
#error "the build names tests/support/csv_rows.py"
#endif

namespace {

QWidget* TopLevel(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(name)) {
            return widget;
        }
    }
    return nullptr;
}

QPushButton* Button(QWidget* window, const QString& text) {
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    qFatal("no button %s", qPrintable(text));
}

// Opens the plan dialog by its keys, as the user does.
QWidget* OpenPlanDialog(TestWindow& w) {
    QApplication::setActiveWindow(w.Window());
    QTest::keyClick(w.Window(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QWidget* dialog = TopLevel("PlanDialog");
    if (!dialog || !dialog->isVisible()) {
        qFatal("Ctrl+Shift+O did not open the plan dialog");
    }
    return dialog;
}

void SetField(QWidget* dialog, const char* name, double value) {
    if (auto* box = dialog->findChild<QDoubleSpinBox*>(QLatin1String(name))) {
        box->setValue(value);
    } else if (auto* whole = dialog->findChild<QSpinBox*>(QLatin1String(name))) {
        whole->setValue(int(value));
    } else {
        qFatal("no field %s", name);
    }
}

// The columns of a row of pixels of the chart from x0 to x1 (chart units) whose colour differs between
// two pictures of it anywhere within a pixel of the row.
int ChangedColumns(const QImage& a, const QImage& b, double y, double x0, double x1) {
    const qreal dpr = a.devicePixelRatio();
    int changed = 0;
    for (double x = x0; x < x1; x += 1) {
        const QPointF at = QPointF(x, y) * dpr;
        bool differs = false;
        for (int dy = -int(dpr) - 1; dy <= int(dpr) + 1; ++dy) {
            const QPoint p(int(at.x()), int(at.y()) + dy);
            differs = differs || a.pixel(p) != b.pixel(p);
        }
        changed += differs ? 1 : 0;
    }
    return changed;
}

// What the screen shows of the chart: from the window's backing store, where a part left undamaged
// would keep its old pixels, rather than a fresh rendering. The tabs' headers above it show the focus,
// which the plan dialog takes and gives back.
QImage Shown(TestWindow& w) {
    QApplication::processEvents();
    QWidget* window = w.Window();
    QImage all = window->screen()->grabWindow(window->winId()).toImage();
    // The grab is in device pixels whatever ratio it says it has.
    const qreal dpr = window->devicePixelRatioF();
    all.setDevicePixelRatio(dpr);
    const TControl* chart = w.Form().Panel2;
    const QPointF at = ClientPosition(chart) * dpr;
    return all.copy(QRectF(at, QSizeF(chart->Width(), chart->Height()) * dpr).toRect());
}

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return QStringLiteral("<failed>");
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class PlanTest : public QObject {
    Q_OBJECT

private slots:
    // Five lines 50 apart, left of a base line from (120, y) to (420, y), that is, up the chart, the
    // first 40 below the sheet, in the chart's margin. They show dashed, and not between them; removing
    // the plan gives back every pixel, also off the sheet.
    void aPlanIsDrawnDashedAndRemovedWithoutATrace() {
        TestWindow w;
        TForm1& f = w.Form();
        QWidget* dialog = OpenPlanDialog(w);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("План галсов"));
        const double y = f.Panel3->Position.Y() + f.Panel3->Height() + 40;
        SetField(dialog, "PlanStartX", 120);
        SetField(dialog, "PlanStartY", y);
        SetField(dialog, "PlanEndX", 420);
        SetField(dialog, "PlanEndY", y);
        SetField(dialog, "PlanSpacing", 50);
        SetField(dialog, "PlanCount", 5);
        dialog->findChild<QComboBox*>(QStringLiteral("PlanSide"))->setCurrentIndex(0);
        const QImage before = Shown(w);
        QTest::mouseClick(Button(dialog, QStringLiteral("Построить")), Qt::LeftButton);
        QCOMPARE(f.Keeping().Plan().lines.size(), std::size_t(5));
        QCOMPARE(f.Keeping().Plan().lines[1].start.y, y - 50);
        const QImage planned = Shown(w);
        QVERIFY(planned != before);
        // Along a planned line, dashes and the gaps between them; between two lines, nothing.
        for (const double at : {y, y - 50, y - 100}) {
            const int changed = ChangedColumns(before, planned, at, 160, 400);
            QVERIFY2(changed > 240 / 3 && changed < 240 * 9 / 10, qPrintable(QString::number(changed)));
        }
        QCOMPARE(ChangedColumns(before, planned, y - 25, 160, 400), 0);

        // The plan made goes to a file as it stands, suffix added.
        TestDialogs dialogs;
        f.Keeping().SetDialogs(dialogs);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("план"));
        dialogs.SaveAnswer = [&](const TFileRequest&) { return TFileChoice{path.toStdString(), 0}; };
        QTest::mouseClick(Button(dialog, QStringLiteral("Сохранить в файл…")), Qt::LeftButton);
        const PlanReading saved = ReadPlanFile((path + QStringLiteral(".json")).toStdString());
        QVERIFY2(saved.Plan, saved.Problem.c_str());
        QVERIFY(*saved.Plan == f.Keeping().Plan());

        // A base line of no length makes no plan: a box says so and the plan stays.
        SetField(dialog, "PlanEndX", 120);
        const ErrorBoxSeen box = AnswerErrorBox(
            [&] { QTest::mouseClick(Button(dialog, QStringLiteral("Построить")), Qt::LeftButton); });
        QVERIFY(box.shown);
        QVERIFY2(box.text.contains(QStringLiteral("совпадают")), qPrintable(box.text));
        QVERIFY(*saved.Plan == f.Keeping().Plan());

        QTest::mouseClick(Button(dialog, QStringLiteral("Убрать план")), Qt::LeftButton);
        QVERIFY(f.Keeping().Plan().lines.empty());
        QCOMPARE(Shown(w), before);
        QVERIFY(!Button(dialog, QStringLiteral("Убрать план"))->isEnabled());
    }

    // Two cross lines square across three parallels down the chart, 100 apart along the base line;
    // more lines than a plan file holds get a box, and the plan stays.
    void crossLinesAreAddedAcrossTheParallels() {
        TestWindow w;
        TForm1& f = w.Form();
        QWidget* dialog = OpenPlanDialog(w);
        SetField(dialog, "PlanStartX", 100);
        SetField(dialog, "PlanStartY", 100);
        SetField(dialog, "PlanEndX", 100);
        SetField(dialog, "PlanEndY", 400);
        SetField(dialog, "PlanSpacing", 50);
        SetField(dialog, "PlanCount", 3);
        dialog->findChild<QComboBox*>(QStringLiteral("PlanSide"))->setCurrentIndex(1);
        // Folded away until asked for.
        auto* crossFields = dialog->findChild<QWidget*>(QStringLiteral("PlanCrossFields"));
        QVERIFY(crossFields && !crossFields->isVisible());
        QTest::mouseClick(dialog->findChild<QToolButton*>(QStringLiteral("PlanCrossToggle")), Qt::LeftButton);
        QVERIFY(crossFields->isVisible());
        SetField(dialog, "PlanCrossCount", 2);
        SetField(dialog, "PlanCrossAngle", 90);
        SetField(dialog, "PlanCrossSpacing", 100);
        QTest::mouseClick(Button(dialog, QStringLiteral("Построить")), Qt::LeftButton);
        const SurveyRules::SurveyPlan made = f.Keeping().Plan();
        QCOMPARE(made.lines.size(), std::size_t(5));
        for (std::size_t k = 0; k < 2; ++k) {
            const SurveyRules::PlannedLine& cross = made.lines[3 + k];
            QCOMPARE(cross.number, std::int32_t(4 + k));
            QCOMPARE(cross.start.x, 125.0);
            QCOMPARE(cross.end.x, -25.0);
            QCOMPARE(cross.start.y, 200.0 + 100.0 * double(k));
            QCOMPARE(cross.end.y, cross.start.y);
        }

        SetField(dialog, "PlanCount", 950);
        SetField(dialog, "PlanCrossCount", 100);
        const ErrorBoxSeen box = AnswerErrorBox(
            [&] { QTest::mouseClick(Button(dialog, QStringLiteral("Построить")), Qt::LeftButton); });
        QVERIFY(box.shown);
        QVERIFY2(box.text.contains(QStringLiteral("1050 галсов")), qPrintable(box.text));
        QVERIFY(f.Keeping().Plan() == made);

        // The order the crossings are held to, and how near their soundings must be, go to the file.
        SetField(dialog, "PlanCount", 3);
        SetField(dialog, "PlanCrossCount", 2);
        dialog->findChild<QComboBox*>(QStringLiteral("PlanS44Order"))->setCurrentIndex(3);
        SetField(dialog, "PlanCrossRadius", 12.5);
        TestDialogs dialogs;
        f.Keeping().SetDialogs(dialogs);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("секущие.json"));
        dialogs.SaveAnswer = [&](const TFileRequest&) { return TFileChoice{path.toStdString(), 0}; };
        QTest::mouseClick(Button(dialog, QStringLiteral("Сохранить в файл…")), Qt::LeftButton);
        const PlanReading saved = ReadPlanFile(path.toStdString());
        QVERIFY2(saved.Plan, saved.Problem.c_str());
        QCOMPARE(saved.Plan->lines.size(), std::size_t(5));
        QVERIFY(saved.Plan->order == SurveyRules::S44Order::Order1a);
        QCOMPARE(saved.Plan->crossRadius, 12.5);
    }

    // A plan file that cannot be read shows a box naming the file and its fault, and the plan in use,
    // and so the chart, stay as they were; a good file then loads.
    void aBadPlanFileIsRefusedAndChangesNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        QTest::newRow("not JSON") << QByteArray("plan") << QStringLiteral("это не JSON");
        QTest::newRow("the same number twice")
            << QByteArray(R"({"format": "lovremina-plan", "version": 1, "lines": [
                   {"number": 3, "start": [0, 0], "end": [100, 0]},
                   {"number": 3, "start": [0, 50], "end": [100, 50]}]})")
            << QStringLiteral("номер галса 3 встречается дважды");
        QTest::newRow("a huge coordinate")
            << QByteArray(R"({"format": "lovremina-plan", "version": 1, "lines": [
                   {"number": 1, "start": [1e300, 0], "end": [100, 0]}]})")
            << QStringLiteral("вне пределов");
        QTest::newRow("a missing end") << QByteArray(R"({"format": "lovremina-plan", "version": 1, "lines": [
                   {"number": 1, "start": [0, 0]}]})")
                                       << QStringLiteral("нет поля «end»");
    }
    void aBadPlanFileIsRefusedAndChangesNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("план.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        TestWindow w;
        TForm1& f = w.Form();
        TestDialogs dialogs;
        f.Keeping().SetDialogs(dialogs);
        dialogs.OpenAnswer = [&](const TFileRequest&) { return path.toStdString(); };
        QWidget* dialog = OpenPlanDialog(w);
        QTest::mouseClick(Button(dialog, QStringLiteral("Построить")), Qt::LeftButton);
        const SurveyRules::SurveyPlan made = f.Keeping().Plan();
        const QImage planned = Shown(w);

        const ErrorBoxSeen box = AnswerErrorBox(
            [&] { QTest::mouseClick(Button(dialog, QStringLiteral("Открыть файл…")), Qt::LeftButton); });
        QVERIFY(box.shown);
        QVERIFY2(box.text.contains(QStringLiteral("Не удалось открыть план «") + path + QStringLiteral("»")),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(problem), qPrintable(box.text));
        QVERIFY(f.Keeping().Plan() == made);
        QCOMPARE(Shown(w), planned);

        SurveyRules::SurveyPlan good;
        good.lines.push_back({7, {130, 200}, {400, 210}, 4, 12});
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(PlanFileText(good)));
        file.close();
        QTest::mouseClick(Button(dialog, QStringLiteral("Открыть файл…")), Qt::LeftButton);
        QVERIFY(f.Keeping().Plan() == good);
    }

    // The plan is the instructor's: an exercise opened from a file comes into a fresh window with the
    // plan still drawn and its lines held against it, and the debrief is the one the exercise had.
    void anOpenedExerciseKeepsThePlan() {
        TestWindow w;
        TestDialogs dialogs;
        w.Form().Keeping().SetDialogs(dialogs);
        w.ClickSwitch();
        w.Form().Timer1->SetInterval(1000 * 1000 * 1000); // ticks come from the test alone
        w.TurnTo(90);
        w.TakeFix();
        w.Tick(7);
        w.TakeFix();
        QWidget* dialog = OpenPlanDialog(w);
        SetField(dialog, "PlanStartY", 402.5);
        SetField(dialog, "PlanEndY", 402.5);
        QTest::mouseClick(Button(dialog, QStringLiteral("Построить")), Qt::LeftButton);
        const SurveyRules::SurveyPlan plan = w.Form().Keeping().Plan();
        const TSheetTable debrief = w.Form().Keeping().Debrief();
        QCOMPARE(int(debrief.rows.size()), 1);
        QCOMPARE(int(debrief.columns.size()), 19);
        const TForm1* before = &w.Form();

        QTemporaryDir folder;
        const std::string path = folder.filePath(QStringLiteral("упражнение")).toStdString();
        dialogs.SaveAnswer = [path](const TFileRequest&) { return TFileChoice{path, 0}; };
        QApplication::setActiveWindow(w.Window());
        QTest::keyClick(w.Window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        // The plan in force goes; the file brings its own back.
        w.Form().Keeping().SetPlan({});
        QCOMPARE(w.Form().Panel3->Strokes().size(), std::size_t(0));
        dialogs.OpenAnswer = [path](const TFileRequest&) { return path + ".lovremina"; };
        QApplication::setActiveWindow(w.Window());
        QTest::keyClick(w.Window(), Qt::Key_O, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(&w.Form(), before);
        QVERIFY(w.Form().Keeping().Plan() == plan);
        QCOMPARE(w.Form().Panel3->Strokes().size(), plan.lines.size());
        const TSheetTable again = w.Form().Keeping().Debrief();
        QCOMPARE(again.columns, debrief.columns);
        QCOMPARE(again.rows, debrief.rows);
    }

    // Line 1 runs east from the start (118.5, 402.5) for 10 ticks at speed 10 with fixes at both ends;
    // line 2 goes 50 down the chart, then west with fixes after 4 and 6 more ticks, so it lies 50 from
    // line 1 all along. A sounding comes on every third tick from the first fix: three on each line.
    // The plan from the dialog puts line 1 on the run and line 2, 50 to the right of its direction (down
    // the chart), on the second run, each 300 long: a third of each is covered. Intervals of 4 and 6
    // are both more than a tenth off the planned 10.
    // Where the screen has room (SmallScreenTest tries one without), the plan dialog shows all its
    // fields at once, with no scroll bar.
    void thePlanDialogShowsItsFieldsWholeWhereThereIsRoom() {
        TestWindow w;
        QWidget* dialog = OpenPlanDialog(w);
        QApplication::processEvents();
        auto* area = dialog->findChild<QScrollArea*>(QStringLiteral("PlanFields"));
        QVERIFY(area);
        QVERIFY(!area->verticalScrollBar()->isVisible());
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        QVERIFY(area->widget()->height() <= area->viewport()->height());
        QVERIFY(area->widget()->width() <= area->viewport()->width());
    }

    // Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+Page Down and Ctrl+Page Up switch the log between "Журнал" and
    // "Разбор", as they switch the main window's tabs, from the table that has the focus and from the
    // button; the tab shown is worked out as a click on it would.
    void ctrlKeysSwitchTheLogsTabs_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("fromButton");
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << false << false;
        QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << true << false;
        QTest::newRow("Ctrl+Page Down") << int(Qt::Key_PageDown) << false << false;
        QTest::newRow("Ctrl+Page Up") << int(Qt::Key_PageUp) << false << false;
        QTest::newRow("Ctrl+Tab from the button") << int(Qt::Key_Tab) << false << true;
        QTest::newRow("Ctrl+Page Up from the button") << int(Qt::Key_PageUp) << false << true;
    }
    void ctrlKeysSwitchTheLogsTabs() {
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(bool, fromButton);
        TestWindow w;
        w.ClickSwitch();
        w.TakeFix();
        w.Tick(10);
        w.TakeFix();
        QApplication::setActiveWindow(w.Window());
        QTest::keyClick(w.Window(), Qt::Key_L, Qt::ControlModifier);
        QWidget* log = TopLevel("LogWindow");
        QVERIFY(log && log->isVisible());
        QApplication::setActiveWindow(log);
        auto* tabs = log->findChild<QTabBar*>();
        auto* logView = log->findChild<QTableView*>();
        auto* debriefView = log->findChild<QTableView*>(QStringLiteral("DebriefView"));
        QVERIFY(tabs && logView && debriefView && logView != debriefView);
        QCOMPARE(tabs->currentIndex(), 0);
        const Qt::KeyboardModifiers modifiers =
            Qt::ControlModifier | (shift ? Qt::ShiftModifier : Qt::NoModifier);
        const auto press = [&](QWidget* target) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key(key), modifiers);
        };
        press(fromButton ? static_cast<QWidget*>(Button(log, QStringLiteral("Сохранить CSV…"))) : logView);
        QCOMPARE(tabs->currentIndex(), 1);
        QVERIFY(debriefView->isVisible());
        QVERIFY(!logView->isVisible());
        QTRY_COMPARE(debriefView->model()->rowCount(),
                     2); // the line and the totals, worked out as the tab showed
        // Two tabs: the same keys go back, from the debrief's side too.
        press(fromButton
                  ? static_cast<QWidget*>(log->findChild<QPushButton*>(QStringLiteral("SaveDebriefCsv")))
                  : debriefView);
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(logView->isVisible());
        QVERIFY(!debriefView->isVisible());
    }

    void theDebriefTabAndItsCsvHoldTheRunsFigures() {
        TestWindow w;
        TForm1& f = w.Form();
        TestDialogs dialogs;
        f.Keeping().SetDialogs(dialogs);
        w.ClickSwitch();
        f.Timer1->SetInterval(1000 * 1000 * 1000); // ticks come from the test alone
        w.TurnTo(90);
        w.TakeFix();
        w.Tick(10);
        w.TakeFix();
        w.EndLine();
        w.TurnTo(180);
        w.Tick(5);
        w.TurnTo(270);
        w.TakeFix();
        w.Tick(4);
        w.TakeFix();
        w.Tick(6);
        w.TakeFix();

        QApplication::setActiveWindow(w.Window());
        QTest::keyClick(w.Window(), Qt::Key_L, Qt::ControlModifier);
        QWidget* log = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->objectName() == QLatin1String("LogWindow")) {
                log = widget;
            }
        }
        QVERIFY(log);
        auto* tabs = log->findChild<QTabBar*>();
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Журнал"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Разбор"));
        // The log's own table is the window's first and shows as before: five fixes and six soundings.
        auto* logView = log->findChild<QTableView*>();
        QVERIFY(logView->isVisible());
        QCOMPARE(logView->model()->rowCount(), 5 + 6);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QVERIFY(!logView->isVisible());
        auto* view = log->findChild<QTableView*>(QStringLiteral("DebriefView"));
        QVERIFY(view && view->isVisible());
        QAbstractItemModel* model = view->model();

        const auto rows = [model] {
            std::vector<QStringList> all;
            for (int r = 0; r < model->rowCount(); ++r) {
                QStringList row;
                for (int c = 0; c < model->columnCount(); ++c) {
                    row << model->index(r, c).data().toString();
                }
                all.push_back(row);
            }
            return all;
        };
        // One number a cell, the totals last.
        const std::vector<QStringList> unplanned = {
            {"1", "2", "100.00", "90.0", "10.0", "10", "10", "0.00", "0.00", "", "3"},
            {"2", "3", "100.00", "270.0", "5.0", "4", "6", "0.00", "0.00", "50.00", "3"},
            {"Итого", "5", "200.00", "", "", "", "", "", "", "", "6"},
        };
        QTRY_COMPARE(rows(), unplanned);
        QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Интервал средний, с"));

        QWidget* dialog = OpenPlanDialog(w);
        SetField(dialog, "PlanStartX", 118.5);
        SetField(dialog, "PlanStartY", 402.5);
        SetField(dialog, "PlanEndX", 418.5);
        SetField(dialog, "PlanEndY", 402.5);
        SetField(dialog, "PlanSpacing", 50);
        SetField(dialog, "PlanCount", 2);
        SetField(dialog, "PlanInterval", 10);
        dialog->findChild<QComboBox*>(QStringLiteral("PlanSide"))->setCurrentIndex(1);
        QTest::mouseClick(Button(dialog, QStringLiteral("Построить")), Qt::LeftButton);
        // Line 2's intervals of 4 and 6 ticks are off the planned 10: it fails.
        const std::vector<QStringList> planned = {
            {"1", "2", "100.00", "90.0", "10.0", "10", "10", "0.00", "0.00", "", "3", "10.00", "10", "0.00",
             "0.00", "100.0", "33.3", "0", "да"},
            {"2", "3", "100.00", "270.0", "5.0", "4", "6", "0.00", "0.00", "50.00", "3", "10.00", "10",
             "0.00", "0.00", "100.0", "33.3", "2", "нет"},
            {"Итого", "5", "200.00", "", "", "", "", "", "", "", "6", "", "", "", "", "", "", "2", "1 из 2"},
        };
        QTRY_COMPARE(rows(), planned);

        // The sheet prints the same table and the plan's strokes in chart coordinates.
        const TSheetTable table = f.Keeping().Debrief();
        QCOMPARE(int(table.rows.size()), 2);
        QCOMPARE(QString::fromStdString(table.columns.back()), QStringLiteral("Зачёт"));
        QVERIFY(QString::fromStdString(table.rule).contains(QStringLiteral("не менее 95 %")));

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("разбор"));
        dialogs.SaveAnswer = [&](const TFileRequest&) { return TFileChoice{path.toStdString(), 0}; };
        QTest::mouseClick(Button(log, QStringLiteral("Сохранить разбор CSV…")), Qt::LeftButton);
        const QJsonObject csv =
            QJsonDocument::fromJson(
                Run(QStringLiteral("python3"), {QStringLiteral(CSV_READER), path + ".csv"}).toUtf8())
                .object();
        QVERIFY(csv.value(QStringLiteral("bom")).toBool());
        const QJsonArray records = csv.value(QStringLiteral("rows")).toArray();
        QCOMPARE(records.size(), 4);
        QCOMPARE(records.at(0).toArray().at(0).toString(), QStringLiteral("Галс"));
        QCOMPARE(records.at(0).toArray().size(), 19);
        for (int r = 0; r < 3; ++r) {
            QStringList row;
            for (const QJsonValue cell : records.at(r + 1).toArray()) {
                row << cell.toString();
            }
            QCOMPARE(row, planned[size_t(r)]);
        }

        // Asked to hold the depths to an order, the debrief adds the area swept and the crossings: the
        // two lines run are parallel, so there are none.
        auto* notes = log->findChild<QPlainTextEdit*>(QStringLiteral("DebriefNotes"));
        QVERIFY(notes && !notes->isVisible());
        QVERIFY(table.notes.empty());
        dialog->findChild<QComboBox*>(QStringLiteral("PlanS44Order"))->setCurrentIndex(5);
        QTest::mouseClick(Button(dialog, QStringLiteral("Построить")), Qt::LeftButton);
        QTRY_VERIFY(notes->isVisible());
        const QStringList said = notes->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(said.size(), 2);
        QVERIFY2(said[0].startsWith(QStringLiteral("Площадь плана пройдена на ")), qPrintable(said[0]));
        QCOMPARE(said[1], QStringLiteral("Пересечения галсов (IHO S-44, порядок 2): ни одной пары промеров "
                                         "разных галсов ближе 25 м, сравнивать глубины не с чем."));
        const TSheetTable checked = f.Keeping().Debrief();
        QCOMPARE(QString::fromStdString(checked.notes.at(0) + "\n" + checked.notes.at(1)),
                 notes->toPlainText());
        QTRY_COMPARE(rows(), planned);
    }
};

QTEST_MAIN(PlanTest)
#include "PlanTest.moc"
