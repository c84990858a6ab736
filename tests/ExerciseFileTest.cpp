// Exercise files on the real window: a seeded random exercise saved with Ctrl+Shift+S and opened again
// with Ctrl+O stands item by item as it was saved; opening asks before it drops unsaved inputs; and a
// bad file of any kind is refused in the error box with the exercise left exactly as it was.
//
// LOVREMINA_EXERCISE_SEED picks the seed of the random run (else the clock); the seed is printed.

#include "support/ExerciseSnapshot.h"
#include "support/RandomInputs.h"
#include "support/TestDialogs.h"
#include "support/TestWindow.h"

#include "ExerciseFile.h"
#include "NumberTexts.h"
#include "Random.h"
#include "SurveyJournal.h"
#include "SurveyKeeping.h"
#include "SurveyRecord.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Large enough that a timer given this interval does not fire within a test, yet within a 32-bit
// int (top 2,147,483,647). Tests that count events or compare states set it so that no tick slips
// in between two steps.
constexpr int kNeverTicks = 1000 * 1000 * 1000;

// Asks the test window for its widget at each call, so the keys go to whichever window it holds at
// that moment.
void PressKeys(TestWindow& w, QKeyCombination keys) {
    PressKeysIn(w.Window(), keys);
}

// The answer is installed before the keys are pressed, because the save command asks for the path
// while it handles them. The lambda holds the path by value: it stays in dialogs after this
// function has returned.
void SaveWithKeys(TestWindow& w, TestDialogs& dialogs, const std::string& path) {
    dialogs.SaveAnswer = [path](const TFileRequest&) { return TFileChoice{path, 0}; };
    PressKeys(w, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S));
}

// Replaces any OpenAnswer set earlier, so a test with an open handler of its own must press the
// keys itself. Deferred deletions are sent by hand at the end, as a test function does not return
// to the event loop between its steps.
void OpenWithKeys(TestWindow& w, TestDialogs& dialogs, const std::string& path) {
    dialogs.OpenAnswer = [path](const TFileRequest&) { return path; };
    PressKeys(w, QKeyCombination(Qt::ControlModifier, Qt::Key_O));
    // The window that was replaced goes once control is back in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The trainer's windows that exist, shown or not: a replaced one must be gone.
int TrainerWindows() {
    int windows = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        // The title must match whole, so a menu or a dialog under another title is not counted.
        windows += widget->windowTitle() == QStringLiteral("Ловремина") ? 1 : 0;
    }
    return windows;
}

// Every row of the log, as the log window and its CSV show them.
std::vector<std::vector<std::string>> LogRows(TForm1& f) {
    // The rows are copies of the texts, so they stay as they were when the same form later takes
    // another exercise.
    std::vector<std::vector<std::string>> rows;
    const SurveyRecord& record = f.Keeping().Record();
    for (const SurveyEvent& event : record.Events()) {
        rows.push_back(record.Row(event));
    }
    return rows;
}

// Truncate drops an older file's tail when the new bytes are fewer. The file closes when this
// function returns, so the bytes are on hand for the window to open. A failed check leaves this
// helper alone: the calling test is marked failed but runs on.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A short exercise, saved: a line with two fixes and soundings between them.
QByteArray GoodFile(TestWindow& w, TestDialogs& dialogs, const QString& path) {
    // Ends with the switch off on purpose to the callers' gain: an opened exercise stands stopped,
    // so a snapshot taken after this save can be compared with the reopened one unchanged. The
    // bad-file test also relies on the ticks being written with speed 10.
    w.ClickSwitch();
    w.Tick(3);
    w.TakeFix();
    w.Tick(7);
    w.TakeFix();
    w.ClickSwitch();
    SaveWithKeys(w, dialogs, path.toStdString());
    QFile file(path);
    // Empty bytes stand for a file that could not be read; callers check for them before they go
    // on.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

} // namespace

// Each test has a window of its own, with TestDialogs answering in place of the file and question
// dialogs; SetDialogs must come before the first save or open. A slot ending in _data fills the
// table for the test of the same name, which runs once per row and reads its row with QFETCH.
class ExerciseFileTest : public QObject {
    Q_OBJECT

private slots:
    void aSavedExerciseReopensItemByItem_data() {
        QTest::addColumn<bool>("runningWhenSaved");
        QTest::newRow("stopped before saving: it reopens exactly") << false;
        QTest::newRow("running when saved: it reopens stopped, all else the same") << true;
    }

    // Holds the exercise in three forms, snapshot, log rows and journal, and compares each after
    // the save and the open. Then it checks that a replay of the journal builds the same state and
    // that the exercise can be continued.
    void aSavedExerciseReopensItemByItem() {
        QFETCH(bool, runningWhenSaved);
        const std::uint64_t seed = SeedFrom("LOVREMINA_EXERCISE_SEED");
        constexpr long kInputs = 10000;
        std::printf("exercise file: seed %llu, %ld inputs\n", static_cast<unsigned long long>(seed), kInputs);
        // Flushed at once, so that the seed is not lost in the buffer if the random run crashes.
        std::fflush(stdout);

        TestWindow w;
        TestDialogs dialogs;
        w.Form().Keeping().SetDialogs(dialogs);
        RandomInputs inputs(w, seed);
        for (long i = 0; i < kInputs; ++i) {
            inputs.Next();
        }
        // The random inputs may leave the switch either way; one click brings it to the state the
        // row asks for. It must come before the copies below, since the click is itself part of
        // the exercise.
        if (w.Form().Switch1->IsChecked() != runningWhenSaved) {
            w.ClickSwitch();
        }
        TForm1* before = &w.Form();
        // Snapshot, log rows and journal are taken by value: the form they come from is the one
        // that will hold the opened exercise, so references would compare the result with itself.
        std::vector<std::string> saved = Snapshot(*before);
        const std::vector<std::vector<std::string>> logRows = LogRows(*before);
        // Guards the later row-by-row comparison against passing on a nearly empty log.
        QVERIFY(logRows.size() > 100);
        const SurveyJournal journal = before->Exercise().Journal();
        const QRect geometry = w.Window()->geometry();

        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("упражнение")).toStdString();
        SaveWithKeys(w, dialogs, path);
        // The path was given without an extension, so the save has to add ".lovremina" itself; the
        // Cyrillic name also passes through the file system here.
        const QString written = QString::fromStdString(path + ".lovremina");
        QVERIFY(QFile::exists(written));
        // A second parser, independent of the program's own reader, must accept the file. Python
        // exits with a non-zero code when json.load raises, and execute returns a negative number
        // when python3 cannot be started, so this test needs python3 on the path.
        QCOMPARE(
            QProcess::execute(
                QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import json,sys; json.load(open(sys.argv[1], encoding='utf-8'))"), written}),
            0);

        OpenWithKeys(w, dialogs, written.toStdString());
        QVERIFY(dialogs.QuestionsAsked.empty()); // all of it was saved
        // The same window takes the opened exercise, in place of the one it held.
        TForm1& opened = w.Form();
        // The form keeps its address, so pointers to it stay usable after an open.
        QCOMPARE(&opened, before);
        QVERIFY(w.Window()->isVisible());
        QCOMPARE(TrainerWindows(), 1);
        QCOMPARE(w.Window()->geometry(), geometry);
        // An exercise saved while running opens stopped, so the expected switch line is rewritten
        // and the rest of the snapshot is still compared as saved.
        if (runningWhenSaved) {
            for (std::string& line : saved) {
                if (line.starts_with("switch: ")) {
                    line = "switch: off, timer off";
                }
            }
        }
        CompareSnapshots(saved, Snapshot(opened), journal.Size());
        // Opening adds no event, not even for the stop of a running exercise: the journal equals
        // the saved one in both rows of the table.
        QVERIFY(opened.Exercise().Journal() == journal);
        // The log reads as it read live, times included: they are the exercise's own.
        const std::vector<std::vector<std::string>> reopenedRows = LogRows(opened);
        // The sizes are compared first because the loop indexes both lists with the same i.
        QCOMPARE(reopenedRows.size(), logRows.size());
        for (std::size_t i = 0; i < logRows.size(); ++i) {
            QVERIFY2(reopenedRows[i] == logRows[i],
                     qPrintable(QStringLiteral("log row %1: time %2 live, %3 reopened")
                                    .arg(i)
                                    .arg(QString::fromStdString(logRows[i][3]),
                                         QString::fromStdString(reopenedRows[i][3]))));
        }

        // The stop after opening is journaled by the next dial event, which carries the switch's state:
        // a replay of the whole journal stands stopped too.
        opened.Timer1->SetInterval(kNeverTicks);
        // Turning the dial from code is journaled like a trainee's turn; it is the first of the
        // three events counted at the end of this test.
        opened.ArcDial1->SetValue(45);
        // Created without an owner, so nothing else deletes it: it is freed by hand once compared.
        // Its timer is put off before the replay, so that no tick of its own joins the replayed
        // events.
        TForm1* replayed = new TForm1(nullptr);
        replayed->Timer1->SetInterval(kNeverTicks);
        replayed->Exercise().Replay(opened.Exercise().Journal(), opened.Exercise().Journal().Size());
        CompareSnapshots(Snapshot(opened), Snapshot(*replayed), opened.Exercise().Journal().Size());
        TComponent::Free(replayed);

        // The trainee goes on from there, and the next depths come from the generator again.
        RandSeed(seed);
        // Draws in advance the depth the next fix should get, from 0 to 9. Seeding again with the
        // same value makes the fix draw that number too, provided nothing else draws in between;
        // the long timer interval keeps ticks from doing so.
        const int depth = Random(10);
        RandSeed(seed);
        w.ClickSwitch();
        QVERIFY(opened.Timer1->Enabled());
        w.TakeFix();
        const ItemList depths = ItemsOn(opened.Panel5);
        // Checked before back(), which is undefined on an empty list.
        QVERIFY(!depths.empty());
        QCOMPARE(static_cast<const TLabel*>(depths.back())->Text(), FloatToStr(depth));
        // Three events since the open: the dial turn, the switch and the fix. The fix's depth
        // belongs to the fix and is not an event of its own.
        QCOMPARE(opened.Exercise().Journal().Size(), journal.Size() + 3);
    }

    // The plan in force and the trainee's name are saved with the exercise and come back with it, into
    // a window that had another plan and name; a file of the first version leaves the window's own.
    void thePlanAndTheTraineeComeBackWithTheExercise() {
        TestWindow w;
        TestDialogs dialogs;
        w.Form().Keeping().SetDialogs(dialogs);
        SurveyRules::SurveyPlan plan;
        // The fractions 108.5 and 12.5 must survive the file exactly, as the plans are compared
        // for equality. The last value is set here and absent in the other plan, so the two differ
        // there as well.
        plan.lines.push_back({1, {108.5, 400}, {108.5, 100}, 12.5, 4});
        // Plan and name are set before GoodFile, so that the saved file carries them.
        w.Form().Keeping().SetPlan(plan);
        w.Form().Keeping().SetTrainee("Иванова Анна");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("с планом.lovremina"));
        const QByteArray bytes = GoodFile(w, dialogs, path);
        QVERIFY(!bytes.isEmpty());
        const TSheetTable debrief = w.Form().Keeping().Debrief();
        QVERIFY(!debrief.rows.empty());

        SurveyRules::SurveyPlan other;
        other.lines.push_back({7, {0, 0}, {50, 0}, 1, std::nullopt});
        const auto setOthers = [&] {
            w.Form().Keeping().SetPlan(other);
            w.Form().Keeping().SetTrainee("Петров Пётр");
        };
        setOthers();
        // The debrief must differ under the other plan, else finding the first debrief again after
        // the open would prove nothing.
        QVERIFY(w.Form().Keeping().Debrief().columns != debrief.columns ||
                w.Form().Keeping().Debrief().rows != debrief.rows);
        OpenWithKeys(w, dialogs, path.toStdString());
        QCOMPARE(w.Form().Keeping().Plan(), plan);
        QCOMPARE(w.Form().Keeping().Trainee(), std::string("Иванова Анна"));
        QCOMPARE(w.Form().Keeping().Debrief().columns, debrief.columns);
        QCOMPARE(w.Form().Keeping().Debrief().rows, debrief.rows);

        // The open has just put the file's plan and name into the window, so the others are set
        // again before the second file is tried.
        setOthers();
        QByteArray first = bytes;
        // Only the number changes: the plan and the name are still in the bytes, and a reader that
        // took them from a version 1 file would fail the checks below. So would an unchanged file,
        // were the text to replace not found.
        first.replace("\"version\": 2", "\"version\": 1");
        const QString firstPath = dir.filePath(QStringLiteral("первая версия.lovremina"));
        WriteBytes(firstPath, first);
        OpenWithKeys(w, dialogs, firstPath.toStdString());
        QCOMPARE(w.Form().Keeping().Plan(), other);
        QCOMPARE(w.Form().Keeping().Trainee(), std::string("Петров Пётр"));
    }

    // inputsAfterSave and answer drive the test; asked and opens are what it expects. The first
    // row answers no, so a needless question would show twice: in the count and in a file that did
    // not open.
    void openingAsksBeforeItDropsUnsavedInputs_data() {
        QTest::addColumn<int>("inputsAfterSave");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("opens");
        QTest::newRow("all saved: no question, it opens") << 0 << false << false << true;
        QTest::newRow("inputs since the save, answered no: nothing opens") << 2 << false << true << false;
        QTest::newRow("inputs since the save, answered yes: it opens") << 2 << true << true << true;
    }

    void openingAsksBeforeItDropsUnsavedInputs() {
        QFETCH(int, inputsAfterSave);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, opens);
        TestWindow w;
        TestDialogs dialogs;
        w.Form().Keeping().SetDialogs(dialogs);
        w.Form().Timer1->SetInterval(kNeverTicks);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.lovremina"));
        QVERIFY(!GoodFile(w, dialogs, path).isEmpty());
        for (int i = 0; i < inputsAfterSave; ++i) {
            w.TakeFix();
        }
        dialogs.YesNoAnswer = [answer](const std::string&) { return answer; };
        // Records whether the file dialog was reached. The question comes before it, so after a
        // "no" the path must not be asked for at all.
        bool chosen = false;
        dialogs.OpenAnswer = [&](const TFileRequest&) {
            chosen = true;
            return std::optional<std::string>(path.toStdString());
        };
        // Each fix is one event, so the file's count is the present one less the fixes made since:
        // with N events saved and 2 fixes, N + 2 - 2 = N. It is taken before the open, which may
        // replace the journal.
        const std::size_t inFile = w.S().Journal().Size() - std::size_t(inputsAfterSave);
        // Pressed directly, since OpenWithKeys would put its own handler over the one that sets
        // chosen.
        PressKeys(w, QKeyCombination(Qt::ControlModifier, Qt::Key_O));
        QCOMPARE(dialogs.QuestionsAsked.size(), std::size_t(asked ? 1 : 0));
        if (asked) {
            QVERIFY(dialogs.QuestionsAsked[0].find("несохранённые") != std::string::npos);
        }
        QCOMPARE(chosen, opens);
        // Opened, the window holds the file's exercise, without the inputs made since.
        QCOMPARE(w.S().Journal().Size(), opens ? inFile : inFile + std::size_t(inputsAfterSave));
    }

    // A save that fails says so, and the exercise still counts as unsaved: opening asks.
    void aFailedSaveLeavesTheExerciseUnsaved() {
        TestWindow w;
        TestDialogs dialogs;
        w.Form().Keeping().SetDialogs(dialogs);
        w.Form().Timer1->SetInterval(kNeverTicks);
        // One input is enough to make the exercise unsaved.
        w.TakeFix();
        QTemporaryDir dir;
        // The folder in this path is never created, so the file cannot be written.
        const std::string path = dir.filePath(QStringLiteral("нет такой папки/a.lovremina")).toStdString();
        // The save runs inside AnswerErrorBox, so that the box it raises is answered while the key
        // press is still being handled.
        const ErrorBoxSeen box = AnswerErrorBox([&] { SaveWithKeys(w, dialogs, path); });
        QVERIFY(box.shown);
        QVERIFY2(box.text.startsWith(QStringLiteral("Не удалось сохранить упражнение в «")),
                 qPrintable(box.text));
        QVERIFY(!QFile::exists(QString::fromStdString(path)));
        // Answering no ends the command before the file dialog, so no OpenAnswer is needed; the
        // one question counted below shows that the failed save did not mark the exercise as
        // saved.
        dialogs.YesNoAnswer = [](const std::string&) { return false; };
        PressKeys(w, QKeyCombination(Qt::ControlModifier, Qt::Key_O));
        QCOMPARE(dialogs.QuestionsAsked.size(), std::size_t(1));
    }

    // From the chart's menu the command runs inside the menu's own loop, within the old window's
    // handler: the old window must outlive it and still go.
    void theChartsMenuOpensAnExercise() {
        TestWindow w;
        TestDialogs dialogs;
        w.Form().Keeping().SetDialogs(dialogs);
        w.Form().Timer1->SetInterval(kNeverTicks);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.lovremina"));
        QVERIFY(!GoodFile(w, dialogs, path).isEmpty());
        const std::vector<std::string> saved = Snapshot(w.Form());
        // Fixes since the save, which the opened file has not: its items and list entries go.
        for (int i = 0; i < 3; ++i) {
            w.TakeFix();
        }
        // Makes sure the fixes changed the snapshot, so that its return to the saved state at the
        // end can come only from the open.
        QVERIFY(Snapshot(w.Form()) != saved);
        dialogs.YesNoAnswer = [](const std::string&) { return true; };
        dialogs.OpenAnswer = [&](const TFileRequest&) {
            return std::optional<std::string>(path.toStdString());
        };
        TForm1* before = &w.Form();
        QWidget* page = NativeWidget(before->TabItem1);
        // Sending the context menu event does not return until the menu closes, so the choice has
        // to be made from within the menu's loop. The timer is started beforehand and looks for
        // the menu every 10 ms.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // No menu is up yet; the next timeout looks again.
            if (!menu) {
                return;
            }
            // Stopped before the key is sent, as the command may run event loops in which the
            // timer would fire again and press Return a second time.
            poll.stop();
            for (QAction* action : menu->actions()) {
                // Compared by its beginning, so that whatever follows these words in the menu text
                // does not matter.
                if (action->text().startsWith(QStringLiteral("Открыть упражнение"))) {
                    menu->setActiveAction(action);
                }
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        poll.start();
        const QPoint at(300, 200);
        // The event carries the point twice, in the page's coordinates and on the screen; the
        // second is worked out from the first so that both mean the same spot.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, page->mapToGlobal(at));
        QApplication::sendEvent(page, &event);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(&w.Form(), before);
        QCOMPARE(TrainerWindows(), 1);
        CompareSnapshots(saved, Snapshot(w.Form()), w.S().Journal().Size());
    }

    // The file and the line field take a name up to the same length, counted as the field counts: a
    // name at the limit comes back whole, in the field and in the next fix, and one a unit longer,
    // which the field would cut (an emoji halved into "\uFFFD"), is refused.
    void aLineNameIsLimitedAsTheFieldLimitsIt_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        const QString emoji = QString::fromUtf8("\U0001F600"); // two UTF-16 units
        // 16,383 × 2 + 1 = 32,767 units, exactly the limit, with the last emoji whole.
        QTest::newRow("16,383 emoji and a digit: the field's 32,767 units")
            << emoji.repeated(16383) + QStringLiteral("7") << true;
        // 32,767 units but 65,534 bytes in UTF-8: a limit counted in bytes would wrongly refuse
        // it.
        QTest::newRow("32,767 Cyrillic letters") << QStringLiteral("ж").repeated(32767) << true;
        // 16,384 × 2 = 32,768 units, one over.
        QTest::newRow("16,384 emoji: a unit over") << emoji.repeated(16384) << false;
        // 32,767 characters but 65,534 units: a limit counted in whole characters would let it in.
        QTest::newRow("32,767 emoji") << emoji.repeated(32767) << false;
    }

    void aLineNameIsLimitedAsTheFieldLimitsIt() {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        TestWindow w;
        TestDialogs dialogs;
        w.Form().Keeping().SetDialogs(dialogs);
        w.Form().Timer1->SetInterval(kNeverTicks);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("name.lovremina"));
        SurveyJournal journal;
        // The file is built from a journal rather than saved from the window, because the field
        // would cut an overlong name before it could reach a file. AddText stores the name and
        // gives the event its reference.
        journal.Add(JournalEvent::FixTaken(journal.AddText(FromQt(name))));
        // A fix whose depth is due but absent is refused too, so without this the names within the
        // limit would not load.
        journal.SetLastDepth(4);
        WriteBytes(path, QByteArray::fromStdString(
                             ExerciseFileText(journal, {"test", "now", 525, 530, std::nullopt, std::nullopt,
                                                        std::nullopt, std::nullopt})));

        TForm1* before = &w.Form();
        const ErrorBoxSeen box = AnswerErrorBox([&] { OpenWithKeys(w, dialogs, path.toStdString()); });
        if (!opens) {
            QVERIFY(box.shown);
            QVERIFY2(box.text.contains(QStringLiteral("длиннее 32767 знаков")), qPrintable(box.text));
            QCOMPARE(&w.Form(), before);
            // Nothing was entered in this window before the open, so a refusal must leave its
            // journal empty.
            QCOMPARE(w.Form().Exercise().Journal().Size(), size_t(0));
            return;
        }
        QVERIFY2(!box.shown, qPrintable(box.text));
        QCOMPARE(&w.Form(), before);
        // After the open the field shows the name of the file's last fix, and the next fix takes
        // its name from the field. Comparing both shows that neither the loading nor the field cut
        // it.
        QCOMPARE(ToQt(w.Form().Edit1->Text()), name);
        w.TakeFix();
        const SurveyJournal& now = w.Form().Exercise().Journal();
        // The fix from the file and the one just taken; now[1] is the latter.
        QCOMPARE(now.Size(), size_t(2));
        QCOMPARE(ToQt(now.Text(now[1].Text())), name);
    }

    // kind selects the branch that builds the file, problem is a part of the message expected. A
    // kind that matches no branch ends in the last one, the path that does not exist, so a new row
    // needs a branch spelled the same.
    void aBadFileIsRefusedAndChangesNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("not JSON") << "not json"
                                  << "это не JSON";
        QTest::newRow("truncated") << "truncated"
                                   << "файл обрезан";
        QTest::newRow("empty") << "empty"
                               << "файл пуст";
        QTest::newRow("no exercise: another JSON object") << "other object"
                                                          << "нет поля «format»";
        QTest::newRow("a newer format version") << "version 3"
                                                << "версия формата 3 новее";
        QTest::newRow("events out of order: a tick with the switch off") << "tick stopped"
                                                                         << "движение при выключенном ходе";
        QTest::newRow("events out of order: a fix without its depth") << "fix no depth"
                                                                      << "а её нет";
        QTest::newRow("events out of order: a depth where none is laid") << "stray depth"
                                                                         << "не ложится";
        QTest::newRow("speed 11") << "speed 11"
                                  << "скорость 11 вне пределов";
        QTest::newRow("a NaN course") << "nan"
                                      << "это не JSON";
        QTest::newRow("a dial value of 10^300") << "dial 1e300"
                                                << "положение курса 1e+300 вне пределов";
        QTest::newRow("a line text of 10^6 characters") << "long text"
                                                        << "длиннее 32767 знаков";
        QTest::newRow("an event of the wrong type") << "wrong type"
                                                    << "событие 2: не массив";
        QTest::newRow("huge: 1 GB, refused by its size") << "huge"
                                                         << "больше предела в 64 МБ";
        QTest::newRow("a device: /dev/zero") << "device"
                                             << "не обычный файл";
        QTest::newRow("a folder") << "folder"
                                  << "это папка";
        QTest::newRow("no such file") << "missing"
                                      << "нет такого файла";
    }

    void aBadFileIsRefusedAndChangesNothing() {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        TestWindow w;
        TestDialogs dialogs;
        w.Form().Keeping().SetDialogs(dialogs);
        w.Form().Timer1->SetInterval(kNeverTicks);
        QTemporaryDir dir;
        const QByteArray good = GoodFile(w, dialogs, dir.filePath(QStringLiteral("good.lovremina")));
        QVERIFY(good.contains("\"events\""));
        // A few inputs since the save, so that the window holds more than the file.
        w.TakeFix();
        // Changes the first occurrence in a copy of the good file. If the text is not found it
        // returns empty bytes; the file is then refused as empty, and the row fails on the wrong
        // message instead of passing unnoticed.
        const auto replaced = [&](const char* from, const QByteArray& to) {
            QByteArray bytes = good;
            const qsizetype at = bytes.indexOf(from);
            return at < 0 ? QByteArray() : bytes.replace(at, qsizetype(std::strlen(from)), to);
        };
        // Rows that add events put them right after this bracket, ahead of the saved ones, where
        // the switch is still off. Each addition ends with a comma because the saved events
        // follow.
        const QByteArray events = "\"events\": [";
        QString path = dir.filePath(QStringLiteral("bad.lovremina"));
        if (kind == "not json") {
            WriteBytes(path, "Это не упражнение.\n");
        } else if (kind == "truncated") {
            WriteBytes(path, good.left(good.size() / 2));
        } else if (kind == "empty") {
            WriteBytes(path, {});
        } else if (kind == "other object") {
            WriteBytes(path, "{\"name\": \"карта\", \"size\": 3}\n");
        } else if (kind == "version 3") {
            WriteBytes(path, replaced("\"version\": 2", "\"version\": 3"));
        } else if (kind == "tick stopped") {
            // Speed 10 is allowed, so the switch being off is the sole reason to refuse.
            WriteBytes(path, replaced("\"events\": [", events + "\n  [\"tick\",10],"));
        } else if (kind == "fix no depth") {
            WriteBytes(path, replaced("\"events\": [", events + "\n  [\"fix\",\"1\"],"));
        } else if (kind == "stray depth") {
            WriteBytes(path, replaced("\"events\": [", events + "\n  [\"end\",\"1\",4],"));
        } else if (kind == "speed 11") {
            // Changes the first saved tick from 10, the highest speed accepted, to 11.
            WriteBytes(path, replaced("[\"tick\",10", "[\"tick\",11"));
        } else if (kind == "nan") {
            WriteBytes(path, replaced("\"events\": [", events + "\n  [\"dial\",false,NaN],"));
        } else if (kind == "dial 1e300") {
            // 1e300 is valid JSON and a finite double, so it gets past the parser and must be
            // stopped by the range check; NaN above is not JSON at all.
            WriteBytes(path, replaced("\"events\": [", events + "\n  [\"dial\",false,1e300],"));
        } else if (kind == "long text") {
            // About 1 MB in all, far below the 64 MB limit on the file, so the length of the text
            // is what refuses it.
            WriteBytes(path, replaced("\"events\": [",
                                      events + "\n  [\"end\",\"" + QByteArray(1000000, '7') + "\"],"));
        } else if (kind == "wrong type") {
            // The first added event is good and the second is an object, so the message must name
            // event 2: events are counted from one.
            WriteBytes(path, replaced("\"events\": [", events + "\n  [\"end\",\"1\"], {\"tick\": 10},"));
        } else if (kind == "huge") {
            QFile file(path);
            // 1 << 30 is 1,073,741,824 bytes, sixteen times the limit.
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(1) << 30)); // sparse: nothing is written but the size
        } else if (kind == "device") {
            // /dev/zero never ends, so it has to be refused by its kind and not by reading it to
            // the end.
            path = QStringLiteral("/dev/zero");
        } else if (kind == "folder") {
            path = dir.path();
        } else {
            path = dir.filePath(QStringLiteral("nowhere.lovremina"));
        }

        TForm1* before = &w.Form();
        // Taken after the unsaved fix and before the open, so the comparison at the end also shows
        // that the fix was kept.
        const std::vector<std::string> snapshot = Snapshot(*before);
        const SurveyJournal journal = before->Exercise().Journal();
        // The unsaved fix makes the command ask first; yes lets it go on to the bad file.
        dialogs.YesNoAnswer = [](const std::string&) { return true; };
        const ErrorBoxSeen box = AnswerErrorBox([&] { OpenWithKeys(w, dialogs, path.toStdString()); });
        QVERIFY(box.shown);
        // The message must name the file as well as the reason, which is checked next.
        QVERIFY2(
            box.text.contains(QStringLiteral("Не удалось открыть упражнение «") + path + QStringLiteral("»")),
            qPrintable(box.text));
        QVERIFY2(box.text.contains(problem), qPrintable(box.text));
        QCOMPARE(&w.Form(), before);
        CompareSnapshots(snapshot, Snapshot(*before), journal.Size());
        QVERIFY(before->Exercise().Journal() == journal);
    }
};

// Supplies main with the application object the widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(ExerciseFileTest)
#include "ExerciseFileTest.moc"
