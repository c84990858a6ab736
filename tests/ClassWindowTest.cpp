// The classroom's windows on a real broker that the test starts: the trainer's window joined to a
// class sends its journal as it grows and says in its title whether it is joined, runs on while the
// broker is away and sends the rest once it is back; the instructor's station shows the class in its
// table and collects each trainee's exercise as its own file.

#include "support/TestBroker.h"
#include "support/TestWindow.h"

#include "ClassStation.h"
#include "ClassStationWindow.h"
#include "Classroom.h"
#include "ExerciseFile.h"
#include "PlanFile.h"
#include "SurveyPlan.h"
#include "Tide.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

using Classroom::TraineeRecord;

const TraineeRecord* Trainee(const TClassStation& station, const std::string& name) {
    const auto& trainees = station.Roster().Trainees();
    const auto found = trainees.find(name);
    return found == trainees.end() ? nullptr : found->second.get();
}

bool CopyEquals(const TClassStation& station, const std::string& name, const SurveyJournal& journal) {
    const TraineeRecord* trainee = Trainee(station, name);
    return trainee && trainee->journal == journal;
}

// "Подключиться к занятию…" while it is open; null when it is not.
QWidget* JoinDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("classJoin") && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

QWidget* OpenJoinDialog(TestWindow& w) {
    // The command's keys work in the window the user is in.
    PressKeysIn(w.Window(), QKeyCombination(Qt::ControlModifier, Qt::Key_J));
    QWidget* dialog = nullptr;
    WaitFor([&] { return (dialog = JoinDialog()) != nullptr; }, 2000);
    return dialog;
}

// Replaces a field's text by typing, as the user would.
void TypeInto(QWidget* dialog, const char* field, const QString& text) {
    auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(field));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// The table's cell in that row and column, by the texts shown.
QString Cell(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

int RowOf(const QTableWidget* table, const QString& trainee) {
    for (int row = 0; row < table->rowCount(); ++row) {
        if (Cell(table, row, 0) == trainee) {
            return row;
        }
    }
    return -1;
}

// A plan of one line, 1, along the chart's x through y, with that tolerance, as a file.
QString PlanThrough(const TestBroker& broker, const QString& name, double x, double y, double tolerance,
                    bool eastwards) {
    SurveyRules::SurveyPlan plan;
    SurveyRules::PlannedLine line;
    line.number = 1;
    line.start = {x - 200, y};
    line.end = {x + 200, y};
    if (!eastwards) {
        std::swap(line.start, line.end);
    }
    line.tolerance = tolerance;
    plan.lines.push_back(line);
    WriteAll(broker.Path(name), PlanFileText(plan));
    return broker.Path(name);
}

void Press(QWidget* dialog, const char* button) {
    QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
}

} // namespace

class ClassWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { EnsureApplication(); }

    void aJoinedWindowSendsItsJournalAndMarksItsTitle() {
        TestBroker broker;
        TClassStation station(broker.Address(), "instructor", "instructor-secret");
        TestWindow w;
        TForm1& form = w.Form();
        const std::string title = form.Caption();
        {
            TClassJoin joined(
                broker.Address(), "a", "a-secret",
                TWindowInClass{[&]() -> const SurveyJournal& { return w.S().Journal(); },
                               [&] { return w.S().Resets(); },
                               [&]() -> const SurveyRules::ExerciseModel& { return w.S().Model(); },
                               [&] { return form.Keeping().HeaderNow(); },
                               [&](const std::string& mark) { form.SetCaption(title + mark); },
                               [&](const SurveyRules::SurveyPlan& plan) { form.Keeping().SetPlan(plan); }});
            QVERIFY(
                WaitFor([&] { return form.Caption() == title + " — занятие «hydro-1»: подключено"; }, 5000));
            w.ClickSwitch();
            w.Tick(5);
            w.TakeFix();
            w.Tick(3);
            QVERIFY(WaitFor([&] { return CopyEquals(station, "a", w.S().Journal()); }, 5000));
            QVERIFY(Trainee(station, "a")->online);

            // A plan the station gives the class becomes the window's plan.
            SurveyRules::PlanPattern pattern;
            pattern.start = {100, 300};
            pattern.end = {600, 300};
            pattern.count = 3;
            const SurveyRules::SurveyPlan plan = SurveyRules::GeneratePlan(pattern);
            QVERIFY(form.Keeping().Plan().lines.empty());
            QVERIFY(station.PushPlan(plan));
            QVERIFY(WaitFor([&] { return form.Keeping().Plan() == plan; }, 5000));

            // The broker goes: the title says so, and the exercise runs on as before.
            broker.Kill(SIGKILL);
            QVERIFY(WaitFor(
                [&] { return form.Caption() == title + " — занятие «hydro-1»: переподключение…"; }, 15000));
            const std::size_t before = w.S().Journal().Size();
            w.Tick(4);
            w.TakeFix();
            w.EndLine();
            QCOMPARE(w.S().Journal().Size(), before + 6);
            broker.Start();
            QVERIFY(
                WaitFor([&] { return form.Caption() == title + " — занятие «hydro-1»: подключено"; }, 10000));
            QVERIFY(WaitFor([&] { return CopyEquals(station, "a", w.S().Journal()); }, 10000));
            QCOMPARE(station.Roster().Dropped(Classroom::Drop::Impossible), 0u);

            // The window takes another exercise, at once longer than the last: a new run, a new copy.
            const std::string firstRun = Trainee(station, "a")->run;
            const std::size_t last = w.S().Journal().Size();
            w.S().Reset();
            w.ClickSwitch();
            w.Tick(int(last) + 5);
            QVERIFY(WaitFor([&] { return CopyEquals(station, "a", w.S().Journal()); }, 5000));
            QVERIFY(Trainee(station, "a")->run != firstRun);
        }
        // Leaving says so.
        QVERIFY(WaitFor([&] { return !Trainee(station, "a")->online; }, 5000));
    }

    void theJoinDialogJoinsAndLeavesAsTheCommandLineDoes() {
        TestBroker broker;
        TClassStation station(broker.Address(), "instructor", "instructor-secret");
        TestWindow w;
        TForm1& form = w.Form();
        const std::string title = form.Caption();
        QWidget* dialog = OpenJoinDialog(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLineEdit*>("password")->echoMode(), QLineEdit::Password);
        QVERIFY(!dialog->findChild<QPushButton*>("leave")->isEnabled());

        // What cannot be used is said in the error box, and the dialog stays with what was typed.
        const QString url = QString::fromStdString(broker.Url());
        const struct {
            QString address, trainee, password, said;
        } refused[] = {
            {"http://127.0.0.1/hydro-1", "a", "a-secret",
             "Адрес занятия «http://127.0.0.1/hydro-1» не подходит"},
            {"mqtt://127.0.0.1:99999/hydro-1", "a", "a-secret", "не подходит: нужен вид mqtt://"},
            {url, "a/b", "a-secret", "Имя курсанта «a/b» не подходит"},
            {url, "a", "", "Введите пароль курсанта «a»"},
        };
        for (const auto& c : refused) {
            TypeInto(dialog, "address", c.address);
            TypeInto(dialog, "trainee", c.trainee);
            TypeInto(dialog, "password", c.password);
            const ErrorBoxSeen box = AnswerErrorBox([&] { Press(dialog, "join"); });
            QVERIFY2(box.shown && box.text.contains(c.said), qPrintable(c.address + " " + box.text));
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->findChild<QLineEdit*>("address")->text(), c.address);
            QCOMPARE(form.Caption(), title);
            QVERIFY(form.Keeping().ClassMark().empty());
        }
        QVERIFY(station.Roster().Trainees().empty());

        // Joined, the window sends its exercise as one joined from the command line does.
        TypeInto(dialog, "address", url);
        TypeInto(dialog, "trainee", "a");
        TypeInto(dialog, "password", "a-secret");
        Press(dialog, "join");
        QVERIFY(!dialog->isVisible());
        QVERIFY(dialog->findChild<QLineEdit*>("password")->text().isEmpty());
        QVERIFY(WaitFor([&] { return form.Caption() == title + " — занятие «hydro-1»: подключено"; }, 5000));
        w.ClickSwitch();
        w.Tick(3);
        w.TakeFix();
        w.Tick(2);
        QVERIFY(WaitFor([&] { return CopyEquals(station, "a", w.S().Journal()); }, 5000));
        QVERIFY(Trainee(station, "a")->online);

        // The same command says which class is joined and leaves it.
        dialog = OpenJoinDialog(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("state")->text(),
                 QString("Подключено: занятие «hydro-1»: подключено."));
        QVERIFY(dialog->findChild<QPushButton*>("leave")->isEnabled());
        Press(dialog, "leave");
        QVERIFY(!dialog->isVisible());
        QCOMPARE(form.Caption(), title);
        QVERIFY(WaitFor([&] { return !Trainee(station, "a")->online; }, 5000));
        // Left, the exercise goes on alone and nothing more reaches the class.
        const std::size_t sent = Trainee(station, "a")->journal.Size();
        w.Tick(3);
        QTest::qWait(500);
        QCOMPARE(Trainee(station, "a")->journal.Size(), sent);
        QCOMPARE(w.S().Journal().Size(), sent + 3);
    }

    void theTableShowsDistanceOffTheLineSortsAndFollowsATrainee() {
        TestBroker broker;
        TClassStationWindow station(broker.Address(), "instructor", "instructor-secret");
        station.Show();
        auto* table = station.Window()->findChild<QTableWidget*>();
        QVERIFY(table);
        // b: a whole exercise sent by a headless trainee; a: a window joined to the class.
        WriteAll(broker.Path("b.lovremina"), ExerciseOf("b", 400, 21));
        WriteAll(broker.Path("b.password"), "b-secret\n");
        const auto b =
            StartHeadless(broker, broker.Path("b.lovremina"), "b", broker.Path("b.password"), 1000);
        QVERIFY(WaitFor([&] { return b->state() == QProcess::NotRunning; }, 20000));
        QCOMPARE(b->exitCode(), 0);
        QVERIFY(WaitFor([&] { return Trainee(station.Station(), "b") != nullptr; }, 5000));
        const std::uint64_t bFixes = Trainee(station.Station(), "b")->fixCount;
        QVERIFY2(bFixes >= 2, "the fixture's exercise has too few fixes to tell the orders apart");
        TestWindow w;
        w.Form().Keeping().JoinClass(broker.Address(), "a", "a-secret");
        w.TypeLineNumber("1");
        // As many fixes as make the fixes' texts sort otherwise than their numbers: 9 before 10.
        const int aFixes = bFixes >= 10 ? 9 : 10;
        for (int i = 0; i < aFixes; ++i) {
            w.TakeFix();
        }
        QVERIFY(WaitFor([&] { return CopyEquals(station.Station(), "a", w.S().Journal()); }, 5000));

        // Line 1 passes 6 units above the vessel (y grows down the chart): 6 to its right going east,
        // 6 to its left going west; within a tolerance of 10, and outside one of 5.
        const SurveyRules::PointD at = Classroom::VesselCentre(w.S().Model(), SurveyRules::ExerciseStart());
        const struct {
            bool eastwards;
            double tolerance;
            QString shown, flag;
            bool marked;
        } cases[] = {
            {true, 10, "6.0", "в допуске", false},
            {false, 10, "-6.0", "в допуске", false},
            {true, 5, "6.0", "вне допуска", true},
        };
        for (const auto& c : cases) {
            station.PushPlanFrom(
                PlanThrough(broker, "plan.json", at.x, at.y - 6, c.tolerance, c.eastwards).toStdString());
            QVERIFY(WaitFor([&] { return Cell(table, RowOf(table, "a"), 6) == c.shown; }, 2000));
            const int row = RowOf(table, "a");
            QCOMPARE(Cell(table, row, 7), c.flag);
            QCOMPARE(table->item(row, 6)->background().style() != Qt::NoBrush, c.marked);
        }
        // A line the plan does not have is said so.
        w.TypeLineNumber("7");
        w.TakeFix();
        QVERIFY(WaitFor([&] { return Cell(table, RowOf(table, "a"), 7) == "галса нет в плане"; }, 5000));
        QVERIFY(Cell(table, RowOf(table, "a"), 6).isEmpty());
        QVERIFY(table->item(RowOf(table, "a"), 0)->background().style() != Qt::NoBrush);

        // Sorted by the fixes' numbers, both ways, by clicks on the column's header.
        const auto fixesInOrder = [&] {
            std::vector<double> fixes;
            for (int row = 0; row < table->rowCount(); ++row) {
                fixes.push_back(Cell(table, row, 3).toDouble());
            }
            return fixes;
        };
        QHeaderView* header = table->horizontalHeader();
        const QPoint fixesHeader(header->sectionViewportPosition(3) + header->sectionSize(3) / 2,
                                 header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, fixesHeader);
        std::vector<double> first = fixesInOrder();
        QCOMPARE(first.size(), std::size_t(2));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, fixesHeader);
        std::vector<double> second = fixesInOrder();
        QVERIFY(first[0] != first[1]);
        QCOMPARE(first[0] < first[1], header->sortIndicatorOrder() == Qt::DescendingOrder);
        QCOMPARE(second[0] > second[1], header->sortIndicatorOrder() == Qt::DescendingOrder);
        // The order holds as the table refreshes.
        w.TakeFix();
        QTest::qWait(600);
        QCOMPARE(fixesInOrder()[0] > fixesInOrder()[1], header->sortIndicatorOrder() == Qt::DescendingOrder);

        // A double click on a's row fits the map to a's track (the start, where a stays); another, to the
        // whole class again.
        const auto centre = [&](const std::vector<const TraineeRecord*>& trainees) {
            double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
            for (const TraineeRecord* t : trainees) {
                for (const SurveyRules::PointD& p : t->track) {
                    left = std::min(left, p.x);
                    right = std::max(right, p.x);
                    top = std::min(top, p.y);
                    bottom = std::max(bottom, p.y);
                }
            }
            return SurveyRules::PointD{(left + right) / 2, (top + bottom) / 2};
        };
        const auto shownCentre = [&] {
            const TChartArea area = *station.MapShows();
            return SurveyRules::PointD{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
        };
        const TraineeRecord* a = Trainee(station.Station(), "a");
        const TraineeRecord* bRecord = Trainee(station.Station(), "b");
        const auto near = [](SurveyRules::PointD p, SurveyRules::PointD q) {
            return std::abs(p.x - q.x) < 1 && std::abs(p.y - q.y) < 1;
        };
        QVERIFY(near(shownCentre(), centre({a, bRecord})));
        QVERIFY(!near(centre({a}), centre({a, bRecord})));
        const auto doubleClick = [&](const QString& trainee) {
            QTableWidgetItem* name = table->item(RowOf(table, trainee), 0);
            table->scrollToItem(name);
            const QRect cell = table->visualItemRect(name);
            // The events a double click delivers to the table, sent to it directly: QTest's own goes
            // through the window, where the offscreen platform makes no double click of it.
            const QPointF point = cell.center();
            const QPointF global = table->viewport()->mapToGlobal(point);
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, point, global, Qt::LeftButton,
                                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(table->viewport(), &event);
            }
        };
        doubleClick("a");
        QCOMPARE(station.Followed(), std::string("a"));
        QVERIFY(near(shownCentre(), centre({a})));
        QVERIFY(station.Window()->findChild<QLabel*>()->text().contains("на карте: a"));
        doubleClick("a");
        QVERIFY(station.Followed().empty());
        QVERIFY(near(shownCentre(), centre({a, bRecord})));

        // The row chosen stays its trainee's when a refresh sorts it elsewhere: sorted by line, a's
        // line goes from after every text b's can be to before them, or the other way when descending,
        // so that b, chosen in the first row, goes to the second.
        const QPoint linesHeader(header->sectionViewportPosition(2) + header->sectionSize(2) / 2,
                                 header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, linesHeader);
        const bool ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
        const QString last = QString::fromUtf8("\u04FF");
        const QString least = " ";
        w.TypeLineNumber(ascending ? last : least);
        w.TakeFix();
        QVERIFY(WaitFor([&] { return RowOf(table, "b") == 0; }, 5000));
        table->setCurrentCell(0, 2);
        w.TypeLineNumber(ascending ? least : last);
        w.TakeFix();
        QVERIFY(WaitFor([&] { return RowOf(table, "b") == 1; }, 5000));
        QVERIFY(table->currentItem());
        QCOMPARE(Cell(table, table->currentItem()->row(), 0), QString("b"));
    }

    void theClassDebriefHasTheSingleDebriefsFigures() {
        TestBroker broker;
        TClassStationWindow station(broker.Address(), "instructor", "instructor-secret");
        station.Show();
        TestWindow w;
        TForm1& form = w.Form();
        form.Keeping().JoinClass(broker.Address(), "a", "a-secret");
        QVERIFY(WaitFor(
            [&] { return !form.Keeping().ClassMark().empty() && form.Caption().ends_with("подключено"); },
            5000));
        // A plan given from the station, which the window takes, then two lines run on it: the first
        // along its line 1, the second turned off its line 2.
        SurveyRules::PlanPattern pattern;
        pattern.start = {100, 600};
        pattern.end = {100, 100};
        pattern.spacing = 40;
        pattern.count = 2;
        pattern.interval = 3;
        // It asks for the survey's checks, with a radius wide enough that the two lines' soundings meet.
        SurveyRules::SurveyPlan plan = SurveyRules::GeneratePlan(pattern);
        plan.order = SurveyRules::S44Order::Order1a;
        plan.crossRadius = 400;
        WriteAll(broker.Path("plan.json"), PlanFileText(plan));
        station.PushPlanFrom(broker.Path("plan.json").toStdString());
        QVERIFY(WaitFor([&] { return !form.Keeping().Plan().lines.empty(); }, 5000));
        // On a sea bed under a tide rising 2 m an hour, which both debriefs reduce the soundings by.
        form.Keeping().ChooseSeabed(7);
        SurveyRules::Tide tide;
        tide.curve = {{0, 0}, {1, 2}};
        form.Keeping().ChooseTide(tide);
        w.ClickSwitch();
        w.TypeLineNumber("1");
        for (int fix = 0; fix < 4; ++fix) {
            w.TakeFix();
            w.Tick(3);
        }
        w.TakeFix();
        w.EndLine();
        w.TurnTo(100);
        w.Tick(4);
        w.TurnTo(350);
        w.TypeLineNumber("2");
        for (int fix = 0; fix < 3; ++fix) {
            w.TakeFix();
            w.Tick(2 + fix);
        }
        w.TakeFix();
        w.EndLine();
        QVERIFY(WaitFor([&] { return CopyEquals(station.Station(), "a", w.S().Journal()); }, 5000));

        // The same texts as the trainee's own debrief, after the trainee's name.
        const TSheetTable single = form.Keeping().Debrief();
        const TSheetTable class_ = station.Debrief();
        QCOMPARE(single.rows.size(), std::size_t(2));
        QVERIFY(!single.rule.empty());
        QCOMPARE(class_.rule, single.rule);
        QCOMPARE(class_.columns.front(), std::string("Курсант"));
        QVERIFY(std::vector<std::string>(class_.columns.begin() + 1, class_.columns.end()) == single.columns);
        QCOMPARE(class_.rows.size(), single.rows.size());
        for (std::size_t r = 0; r < single.rows.size(); ++r) {
            QCOMPARE(class_.rows[r].front(), std::string("a"));
            QVERIFY2(std::vector<std::string>(class_.rows[r].begin() + 1, class_.rows[r].end()) ==
                         single.rows[r],
                     qPrintable(QString::number(r)));
        }
        // And the survey's checks as the trainee's own debrief words them: the area swept, the crossings
        // held to the order, then each crossing.
        QVERIFY2(single.notes.size() >= 4, qPrintable(QString::number(single.notes.size())));
        QVERIFY(std::ranges::any_of(single.notes, [](const std::string& note) {
            return note.starts_with("Глубины приведены к нулю глубин по приливу");
        }));
        QCOMPARE(class_.notes.size(), single.notes.size());
        for (std::size_t n = 0; n < single.notes.size(); ++n) {
            QCOMPARE(class_.notes[n], "a: " + single.notes[n]);
        }
        station.ShowDebrief();
        auto* shown = station.DebriefWindow()->findChild<QTableWidget*>();
        QVERIFY(shown);
        QCOMPARE(shown->rowCount(), 2);
        QCOMPARE(shown->item(1, 1)->text(), QString::fromStdString(single.rows[1][0]));
        QCOMPARE(shown->item(1, int(shown->columnCount()) - 1)->text(),
                 QString::fromStdString(single.rows[1].back()));
        auto* notes = station.DebriefWindow()->findChild<QPlainTextEdit*>("DebriefNotes");
        QVERIFY(notes && notes->isVisible());
        QCOMPARE(notes->toPlainText().split('\n').size(), qsizetype(single.notes.size()));
        QCOMPARE(notes->toPlainText().split('\n').back(), QString::fromStdString(class_.notes.back()));

        // Saved as CSV, a row per trainee and line after the titles, and as a PDF whose text has them.
        QTemporaryDir folder;
        const QString csv = folder.path() + "/class.csv";
        station.SaveDebriefCsv(csv.toStdString());
        const std::string text = ReadAll(csv);
        QVERIFY(text.starts_with("\xEF\xBB\xBF\xD0\x9A\xD1\x83\xD1\x80\xD1\x81\xD0\xB0\xD0\xBD\xD1\x82,"));
        QVERIFY(text.find("\r\na," + single.rows[0][0] + ",") != std::string::npos);
        QVERIFY(text.find("\r\na," + single.rows[1][0] + ",") != std::string::npos);
        const QString pdf = folder.path() + "/class.pdf";
        station.SaveDebriefPdf(pdf.toStdString());
        QVERIFY(ReadAll(pdf).starts_with("%PDF-"));
        QProcess pdftotext;
        pdftotext.start("pdftotext", {pdf, "-"});
        QVERIFY(pdftotext.waitForFinished(20000));
        const QString words = QString::fromUtf8(pdftotext.readAllStandardOutput());
        QVERIFY2(words.contains("Разбор занятия «hydro-1»"), qPrintable(words));
        QVERIFY2(words.contains(QString::fromStdString(single.rows[1][1])), qPrintable(words));
        QVERIFY2(words.contains("a: Пересечения галсов (IHO S-44"), qPrintable(words));
    }

    void theStationShowsTheClassAndCollectsItsExercises() {
        TestBroker broker;
        TClassStationWindow window(broker.Address(), "instructor", "instructor-secret");
        window.Show();
        const std::string source = ExerciseOf("a", 400, 21);
        WriteAll(broker.Path("a.lovremina"), source);
        const auto trainee =
            StartHeadless(broker, broker.Path("a.lovremina"), "a", broker.Path("a.password"), 1000);
        QVERIFY(WaitFor([&] { return trainee->state() == QProcess::NotRunning; }, 20000));
        QCOMPARE(trainee->exitCode(), 0);
        const TraineeRecord* a = nullptr;
        QVERIFY(WaitFor(
            [&] {
                a = Trainee(window.Station(), "a");
                return a && a->journal.Size() == 400 && !a->online;
            },
            5000));
        auto* table = window.Window()->findChild<QTableWidget*>();
        QVERIFY(table);
        QVERIFY(WaitFor([&] { return table->rowCount() == 1 && table->item(0, 1)->text() == "нет"; }, 2000));
        QCOMPARE(table->item(0, 0)->text(), QString("a"));
        QCOMPARE(table->item(0, 3)->text(), QString::number(a->fixCount));
        QCOMPARE(table->item(0, 2)->text(), QString::fromStdString(a->model.line));
        QTemporaryDir folder;
        window.CollectInto(folder.path().toStdString());
        QVERIFY(ReadAll(folder.path() + "/a.lovremina") == source);
        auto* status = window.Window()->findChild<QLabel*>();
        QVERIFY(status->text().contains("собрано упражнений: 1"));
        // What the station collects reads back as the exercise it kept.
        const ExerciseReading back = ReadExerciseFile((folder.path() + "/a.lovremina").toStdString());
        QVERIFY(back.Journal && *back.Journal == a->journal);
    }
};

QTEST_MAIN(ClassWindowTest)
#include "ClassWindowTest.moc"
