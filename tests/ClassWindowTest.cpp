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
#include "SurveyPlan.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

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
    w.Window()->activateWindow();
    if (!QTest::qWaitForWindowActive(w.Window())) {
        return nullptr;
    }
    QTest::keyClick(w.Window(), Qt::Key_J, Qt::ControlModifier);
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
