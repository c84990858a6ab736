// What the trainee asks for beside the specified window: the helmsman's display (the line being run
// held against the plan, in metres, and the steering keys working in it) and a sea bed to sound.

#include "support/TestDialogs.h"
#include "support/TestWindow.h"

#include "ExerciseEngine.h"
#include "HelmWindow.h"
#include "Seabed.h"
#include "Survey.h"
#include "SurveyKeeping.h"
#include "SurveyPlan.h"
#include "TArcDial.h"
#include "TPanel.h"
#include "Unit1.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

QWidget* HelmWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == QStringLiteral("Указатель рулевого") && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

// "Дно…" opened, as the context menu's entry opens it; null when no such window shows.
QWidget* OpenSeabedDialog(TForm1& f) {
    f.Keeping().ShowSeabed();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowTitle() == QStringLiteral("Дно") && top->isVisible()) {
            return top;
        }
    }
    return nullptr;
}

void PressKeys(TestWindow& w, QKeyCombination keys) {
    PressKeysIn(w.Window(), keys);
}

void SaveWithKeys(TestWindow& w, TestDialogs& dialogs, const std::string& path) {
    dialogs.SaveAnswer = [path](const TFileRequest&) { return TFileChoice{path, 0}; };
    PressKeys(w, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S));
}

void OpenWithKeys(TestWindow& w, TestDialogs& dialogs, const std::string& path) {
    dialogs.OpenAnswer = [path](const TFileRequest&) { return path; };
    dialogs.YesNoAnswer = [](const std::string&) { return true; };
    PressKeys(w, QKeyCombination(Qt::ControlModifier, Qt::Key_O));
}

// Clicks a dialog's control as the user does, scrolled into sight first where the dialog's fields
// scroll.
void ClickInDialog(QWidget* dialog, const char* name) {
    auto* control = dialog->findChild<QAbstractButton*>(QString::fromLatin1(name));
    QVERIFY2(control, name);
    if (auto* area = dialog->findChild<QScrollArea*>()) {
        area->ensureWidgetVisible(control);
        QApplication::processEvents();
    }
    QTest::mouseClick(control, Qt::LeftButton);
}

// The tracing's depths in order, each with its place.
std::vector<std::string> Depths(TForm1& f) {
    std::vector<std::string> depths;
    const TItemStore& items = f.Panel5->Items();
    for (std::size_t i = 0; i < items.Size(); ++i) {
        depths.push_back(items.Text(i) + "@" + std::to_string(items.Position(i).X) + "," +
                         std::to_string(items.Position(i).Y));
    }
    return depths;
}

QString Text(QWidget* window, const char* name) {
    const auto* label = window->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

class SurveyAidsTest : public QObject {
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

    // A sea bed chosen in "Дно…" before the first event: every depth on the tracing is the bed's under
    // it, to the whole metre; the same number gives the same bed.
    void aSeaBedChosenGivesItsDepths() {
        TestWindow w;
        TForm1& f = w.Form();
        QWidget* dialog = OpenSeabedDialog(f);
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QRadioButton*>(QStringLiteral("random"))->isChecked()); // as specified
        dialog->findChild<QRadioButton*>(QStringLiteral("bed"))->setChecked(true);
        dialog->findChild<QSpinBox*>(QStringLiteral("seed"))->setValue(42);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("apply")), Qt::LeftButton);
        QCOMPARE(f.Keeping().SeabedSeed(), std::optional<std::uint64_t>(42));

        w.ClickSwitch();
        f.Timer1->SetInterval(1000 * 1000 * 1000);
        w.TakeFix();
        w.Tick(30);
        const SurveyRules::Seabed bed(SurveyRules::SeabedParameters::FromSeed(42));
        const SurveyRules::PointF sheet = f.Exercise().StartLayout().sheet;
        const TItemStore& depths = f.Panel5->Items();
        QVERIFY(depths.Size() >= 10);
        for (std::size_t i = 0; i < depths.Size(); ++i) {
            const std::string& text = depths.Text(i);
            QVERIFY(text.size() == 1 && text[0] >= '0' && text[0] <= '9'); // the tracing's one digit
            const double x = double(depths.Position(i).X) + sheet.x;
            const double y = double(depths.Position(i).Y) + sheet.y;
            QCOMPARE(text, std::to_string(std::lround(bed.Depth({x, y}))));
        }

        // Once the exercise has begun, its bed stays.
        f.Keeping().ShowSeabed();
        QVERIFY(dialog->findChild<QRadioButton*>(QStringLiteral("bed"))->isChecked());
        dialog->findChild<QRadioButton*>(QStringLiteral("random"))->setChecked(true);
        const ErrorBoxSeen box = AnswerErrorBox([&] {
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("apply")), Qt::LeftButton);
        });
        QVERIFY(box.shown);
        QVERIFY2(box.text.contains(QStringLiteral("до его первого действия")), qPrintable(box.text));
        QCOMPARE(f.Keeping().SeabedSeed(), std::optional<std::uint64_t>(42));
    }

    // A tide set in "Дно…" through its folded fields, a curve from a file rising 3 m in 36 s: the
    // soundings read the bed plus the tide at their time, as the engine sounding that bed under that
    // tide lays them over the journal; saved and opened again, the exercise goes on at the same waters,
    // depth for depth.
    void aTideSetInTheDialogLiftsTheSoundings() {
        QTemporaryDir dir;
        const QString curvePath = dir.filePath(QStringLiteral("tide.csv"));
        {
            QFile curve(curvePath);
            QVERIFY(curve.open(QIODevice::WriteOnly));
            curve.write("# hours,height\n0,0\n0.01,3\n");
        }
        const std::string saved = dir.filePath(QStringLiteral("tide.lovremina")).toStdString();
        TestWindow live;
        TestDialogs dialogs;
        TForm1& f = live.Form();
        f.Keeping().SetDialogs(dialogs);
        QWidget* dialog = OpenSeabedDialog(f);
        QVERIFY(dialog);
        auto* tideOn = dialog->findChild<QCheckBox*>(QStringLiteral("tideOn"));
        QVERIFY(!tideOn->isChecked() && !tideOn->isVisible()); // off and folded away
        ClickInDialog(dialog, "bed");
        ClickInDialog(dialog, "SeabedTideToggle");
        QVERIFY(tideOn->isVisible());
        // A curve with a bad line is refused by its number, and the choice stays as it was.
        const QString badPath = dir.filePath(QStringLiteral("bad.csv"));
        {
            QFile bad(badPath);
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write("0,0\n0.5;1\n");
        }
        dialogs.OpenAnswer = [&](const TFileRequest&) { return badPath.toStdString(); };
        ClickInDialog(dialog, "tideBrowse");
        const ErrorBoxSeen box = AnswerErrorBox([&] { ClickInDialog(dialog, "apply"); });
        QVERIFY(box.shown);
        QVERIFY2(box.text.contains(QStringLiteral("строка 2")), qPrintable(box.text));
        QVERIFY(!f.Keeping().SeabedInForce());
        dialogs.OpenAnswer = [&](const TFileRequest&) { return curvePath.toStdString(); };
        ClickInDialog(dialog, "tideBrowse");
        QVERIFY(tideOn->isChecked());
        ClickInDialog(dialog, "apply");
        const std::optional<SurveyRules::SeabedChoice> chosen = f.Keeping().SeabedInForce();
        QVERIFY(chosen && chosen->tide);
        const std::vector<SurveyRules::TidePoint> points = {{0, 0}, {0.01, 3}};
        QVERIFY(chosen->tide->curve == points);

        live.ClickSwitch();
        f.Timer1->SetInterval(1000 * 1000 * 1000);
        live.TakeFix();
        live.Tick(30);
        SaveWithKeys(live, dialogs, saved);
        QVERIFY(QFile::exists(QString::fromStdString(saved)));
        live.Tick(10);
        live.TakeFix();
        live.Tick(20);

        // The engine, sounding the chosen bed under the tide, lays the journal's very depths.
        const SurveyJournal& journal = f.Exercise().Journal();
        SurveyRules::SeabedDepth bed(SurveyRules::Seabed(chosen->parameters),
                                     f.Exercise().StartLayout().sheet, chosen->tide);
        SurveyRules::ExerciseEngine engine(SurveyRules::PlainTexts(), f.Exercise().StartLayout());
        int lifted = 0;
        for (std::size_t i = 0; i < journal.Size(); ++i) {
            const std::size_t laid = engine.Model().tracing.size();
            engine.Apply(journal[i], SurveyRules::LineText(journal, journal[i]), bed);
            if (engine.Model().tracing.size() > laid) {
                const SurveyRules::ModelItem& depth = engine.Model().tracing.back();
                QCOMPARE(depth.text, std::to_string(journal[i].depth));
                const SurveyRules::PointF sheet = f.Exercise().StartLayout().sheet;
                const SurveyRules::Seabed plain(chosen->parameters);
                lifted += std::lround(plain.Depth({double(depth.position.x) + sheet.x,
                                                   double(depth.position.y) + sheet.y})) != journal[i].depth;
            }
        }
        QVERIFY(lifted > 5);

        TestWindow reopened;
        TestDialogs reopenedDialogs;
        reopened.Form().Keeping().SetDialogs(reopenedDialogs);
        OpenWithKeys(reopened, reopenedDialogs, saved);
        QVERIFY(reopened.Form().Keeping().SeabedInForce() == f.Keeping().SeabedInForce());
        reopened.ClickSwitch(); // an opened exercise stands stopped
        reopened.Form().Timer1->SetInterval(1000 * 1000 * 1000);
        reopened.Tick(10);
        reopened.TakeFix();
        reopened.Tick(20);
        QCOMPARE(Depths(reopened.Form()), Depths(f));

        // The opened exercise's dialog shows its tide, a curve kept by its points, with no file named.
        QVERIFY(QFile::remove(curvePath));
        QWidget* shown = OpenSeabedDialog(reopened.Form());
        QVERIFY(shown && shown != dialog);
        QVERIFY(shown->findChild<QCheckBox*>(QStringLiteral("tideOn"))->isChecked());
        QVERIFY(shown->findChild<QRadioButton*>(QStringLiteral("tideCurve"))->isChecked());
        auto* path = shown->findChild<QLineEdit*>(QStringLiteral("tideCurvePath"));
        QCOMPARE(path->text(), QString());
        QCOMPARE(path->placeholderText(), QStringLiteral("кривая упражнения, точек: 2"));
    }

    // The debrief of an exercise on a tidal bed says the tide it reduced the soundings by: rising from
    // 1 m to 2 m over the first 36 s, over a line of 40 s whose soundings come from its fix at 0 s (a
    // correction of -1 m) to the 39th second (-2 m). Without a tide it says nothing of one.
    void theDebriefSaysTheTideItReducedBy() {
        for (const bool tidal : {true, false}) {
            TestWindow w;
            TForm1& f = w.Form();
            f.Keeping().ChooseSeabed(7);
            if (tidal) {
                SurveyRules::Tide tide;
                tide.curve = {{0, 1}, {0.01, 2}};
                f.Keeping().ChooseTide(tide);
            }
            SurveyRules::SurveyPlan plan;
            SurveyRules::PlannedLine line;
            line.number = 1;
            line.start = {100, 500};
            line.end = {100, 100};
            plan.lines.push_back(line);
            plan.order = SurveyRules::S44Order::Order2;
            f.Keeping().SetPlan(plan);
            w.ClickSwitch();
            f.Timer1->SetInterval(1000 * 1000 * 1000);
            w.TakeFix();
            w.Tick(40);
            const std::vector<std::string> notes = f.Keeping().Debrief().notes;
            // The line crosses no other: besides the tide, the notes say there is nothing to compare.
            QCOMPARE(notes.size(), std::size_t(tidal ? 2 : 1));
            if (tidal) {
                QCOMPARE(notes.front(),
                         std::string("Глубины приведены к нулю глубин по приливу: уровень за "
                                     "упражнение от 1.00 до 2.00 м, поправки промеров от -2.00 до "
                                     "-1.00 м."));
            }
        }
    }

    // The bed goes with the saved exercise: opened again in another window, the exercise goes on
    // sounding the very bed the live one goes on sounding, depth for depth. A file saved on the random
    // digit says nothing of a bed and opens to the random digit, whatever bed was in force before.
    void aSeaBedGoesWithTheSavedExercise() {
        QTemporaryDir dir;
        const std::string withBed = dir.filePath(QStringLiteral("bed.lovremina")).toStdString();
        const std::string withoutBed = dir.filePath(QStringLiteral("random.lovremina")).toStdString();
        const auto goOn = [](TestWindow& w) {
            w.Tick(25);
            w.TakeFix();
            w.Tick(15);
        };

        TestWindow live;
        TestDialogs liveDialogs;
        live.Form().Keeping().SetDialogs(liveDialogs);
        live.Form().Keeping().ChooseSeabed(7);
        live.ClickSwitch();
        live.Form().Timer1->SetInterval(1000 * 1000 * 1000);
        live.TakeFix();
        live.Tick(12);
        SaveWithKeys(live, liveDialogs, withBed);
        QVERIFY(QFile::exists(QString::fromStdString(withBed)));
        goOn(live);

        TestWindow reopened;
        TestDialogs dialogs;
        reopened.Form().Keeping().SetDialogs(dialogs);
        OpenWithKeys(reopened, dialogs, withBed);
        QVERIFY(reopened.Form().Keeping().SeabedInForce() == live.Form().Keeping().SeabedInForce());
        reopened.ClickSwitch(); // an opened exercise stands stopped
        reopened.Form().Timer1->SetInterval(1000 * 1000 * 1000);
        goOn(reopened);
        const std::vector<std::string> depths = Depths(live.Form());
        QVERIFY(depths.size() >= 12);
        QCOMPARE(Depths(reopened.Form()), depths);

        TestWindow plain;
        TestDialogs plainDialogs;
        plain.Form().Keeping().SetDialogs(plainDialogs);
        plain.ClickSwitch();
        plain.Form().Timer1->SetInterval(1000 * 1000 * 1000);
        plain.TakeFix();
        SaveWithKeys(plain, plainDialogs, withoutBed);
        QFile saved(QString::fromStdString(withoutBed));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(!saved.readAll().contains("seabed"));
        OpenWithKeys(reopened, dialogs, withoutBed);
        QVERIFY(!reopened.Form().Keeping().SeabedInForce());
        QCOMPARE(reopened.Form().Panel5->Items().Size(), plain.Form().Panel5->Items().Size());
    }

    // The program dies twelve ticks into an exercise on a sea bed: its recovery file, as it was then,
    // restored at the next start, goes on sounding the same bed, depth for depth with a run that never
    // stopped; under a tide of 2 m every 72 s too, at the same waters.
    void aRestoredExerciseGoesOnSoundingItsBed_data() {
        QTest::addColumn<bool>("tidal");
        QTest::newRow("a bed") << false;
        QTest::newRow("a bed under a tide") << true;
    }
    void aRestoredExerciseGoesOnSoundingItsBed() {
        QFETCH(bool, tidal);
        QTemporaryDir running;
        QTemporaryDir left;
        const auto goOn = [](TestWindow& w) {
            w.Tick(25);
            w.TakeFix();
            w.Tick(15);
        };
        TestWindow live;
        live.Form().Keeping().KeepRecovery(running.path().toStdString());
        live.Form().Keeping().ChooseSeabed(7);
        if (tidal) {
            SurveyRules::Tide tide;
            tide.constituents = {{2, 0.02, 30}};
            live.Form().Keeping().ChooseTide(tide);
        }
        live.ClickSwitch();
        live.Form().Timer1->SetInterval(1000 * 1000 * 1000);
        live.TakeFix();
        live.Tick(12);
        QTRY_VERIFY_WITH_TIMEOUT(live.Form().Keeping().RecoveryDurable(), 5000); // within its second
        const QString path = QString::fromStdString(live.Form().Keeping().RecoveryPath());
        QVERIFY(QFile::copy(path, QDir(left.path()).filePath(QFileInfo(path).fileName())));
        goOn(live);

        TestWindow restored;
        restored.Form().Keeping().KeepRecovery(left.path().toStdString());
        restored.Form().Keeping().OfferRecovery();
        QWidget* offer = restored.Form().Keeping().RecoveryOffer();
        QVERIFY(offer);
        auto* restore = offer->findChild<QPushButton*>(QStringLiteral("Restore"));
        QVERIFY(restore);
        QTest::mouseClick(restore, Qt::LeftButton);
        QVERIFY(restored.Form().Keeping().SeabedInForce() == live.Form().Keeping().SeabedInForce());
        restored.ClickSwitch(); // a restored exercise stands stopped
        restored.Form().Timer1->SetInterval(1000 * 1000 * 1000);
        goOn(restored);
        const std::vector<std::string> depths = Depths(live.Form());
        QVERIFY(depths.size() >= 12);
        QCOMPARE(Depths(restored.Form()), depths);
    }
};

QTEST_MAIN(SurveyAidsTest)
#include "SurveyAidsTest.moc"
