// What the trainer costs as an exercise fills the chart: a tick, a fix and a full repaint from 0 to a
// million plotted items, the same against a QGraphicsScene built from the same items, start-up against
// an empty Qt window, memory per item, the journal: its bytes per event and the replay of 10^5
// events into a hidden window, the overview: a tick with it open, and the seek of its replay, the
// exercise file of that journal: the time to save it, to open it (read, check, replay into a fresh
// window) and its bytes per event, and of a 10^6-event exercise the peak memory of its live run, of
// reading its file and of opening it, the log window: opening it over 10^6 rows, and a tick while it is
// open, and saving the sheet of a million items as PNG, SVG and PDF: the time, the process's peak
// memory and the longest the window's event loop stood still meanwhile, the classroom on a broker of
// its own: an input's way to the station, a tick joined to a class, the station's CPU with 300
// headless trainees and the collection of their exercises, and the field's exchange: one sounding read
// from a 4096 x 4096 grid, 10^5 soundings written as GeoJSON and 10^4 lines read from GPX. Prints one
// "name: value" line per figure, then a table.
//
// Run: scripts/bench (or build/bench/survey_bench [--max-items N] [--items-only] [--journal-only]
// [--overview-only] [--exercise-only] [--log-only] [--export-only] [--recovery-only] [--class-only]
// [--exchange-only] [--open-events N]; it sets the offscreen platform). --items-only prints only the
// table of a tick, a fix and a full repaint as the items grow, their ratios and the bytes per item.
// --class-only and --exchange-only print only the classroom's or the exchange's figures.
// --open-events N prints only the time and peak memory of opening an exercise of N events.

#include "ClassJournals.h"
#include "ClassRoster.h"
#include "ClassStation.h"
#include "ClassTrainee.h"
#include "Debrief.h"
#include "Exception.h"
#include "ExerciseFile.h"
#include "ExerciseReplay.h"
#include "JournalCheck.h"
#include "LogWindow.h"
#include "NumberTexts.h"
#include "OgrExchange.h"
#include "OverviewWindow.h"
#include "PlatformTesting.h"
#include "Random.h"
#include "SaveFiles.h"
#include "Seabed.h"
#include "SheetExport.h"
#include "Survey.h"
#include "SurveyKeeping.h"
#include "SurveyRecord.h"
#include "TApplication.h"
#include "TArcDial.h"
#include "TButton.h"
#include "TEdit.h"
#include "TEllipse.h"
#include "TLabel.h"
#include "TPanel.h"
#include "TSpinBox.h"
#include "TSwitch.h"
#include "TTabControl.h"
#include "TTabItem.h"
#include "TTimer.h"
#include "TestBroker.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QProcess>
#include <QShortcut>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median time of one run of op, in microseconds, over `runs` runs after a few warm-ups; between
// runs, reset (untimed) may put the scene back.
double MedianMicros(int runs, const std::function<void()>& op, const std::function<void()>& reset = {}) {
    std::vector<double> times;
    for (int i = -3; i < runs; ++i) {
        if (reset) {
            reset();
        }
        const auto start = Clock::now();
        op();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        if (i >= 0) {
            times.push_back(us);
        }
    }
    return Median(times);
}

long StatusKib(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

// The exercise, driven through the window's own event operations as a trainee would: switch on,
// turn the dial, ticks, fixes every third tick, an end of line every 30 fixes, turning back across
// the sheet at each new line.
class Exercise {
public:
    Exercise() {
        form.reset(new TForm1(nullptr));
        form->Show();
        QApplication::processEvents();
        form->Switch1->SetIsChecked(true);
        // Ticks come from here, not from the clock.
        form->Timer1->SetEnabled(false);
        chart = static_cast<SurfaceWidget*>(NativeWidget(form->TabItem1));
        tracing = static_cast<SurfaceWidget*>(NativeWidget(form->TabItem2));
        SteerAcross();
    }

    long Items() const { return long(form->Panel2->Items().Size() + form->Panel5->Items().Size()); }

    void FillTo(long items) {
        while (Items() < items) {
            for (int i = 0; i < 3; ++i) {
                Tick();
            }
            form->Button1Click(form->Button1);
            if (++m_fixes % 30 == 0) {
                form->Button2Click(form->Button2);
            }
        }
        ShowBoth();
    }

    void Tick() {
        form->Timer1Timer(form->Timer1);
        // The vessel turns back at the sheet's edges, as a trainee's does, so the items stay on the sheet
        // and the journal is one that replays (a marker moved by code is no input it could hold).
        const float x = form->Ellipse1->Position.X();
        if ((m_eastward && x > 420) || (!m_eastward && x < 80)) {
            m_eastward = !m_eastward;
            SteerAcross();
        }
    }

    // Paints both tabs, so the tracing's cached layer is drawn too.
    void ShowBoth() {
        form->TabControl1->SetTabIndex(1);
        tracing->repaint();
        form->TabControl1->SetTabIndex(0);
        chart->repaint();
        QApplication::processEvents();
    }

    struct Free {
        void operator()(TForm1* form) const { TComponent::Free(form); }
    };
    std::unique_ptr<TForm1, Free> form;
    SurfaceWidget* chart = nullptr;
    SurfaceWidget* tracing = nullptr;

private:
    void SteerAcross() {
        // Slightly north of east, then slightly south of west: the runs slant across the sheet and
        // their drifts cancel.
        form->ArcDial1->SetValue(m_eastward ? -80.0 : 100.0);
    }

    long m_fixes = 0;
    bool m_eastward = true;
};

struct Row {
    long items = 0;
    double tick = 0, fix = 0, fullChart = 0, fullTracing = 0;
};

Row Measure(Exercise& e, int runs) {
    Row row;
    row.items = e.Items();
    row.tick = MedianMicros(runs, [&] {
        e.Tick();
        QApplication::processEvents();
    });
    row.fix = MedianMicros(runs, [&] {
        e.form->Button1Click(e.form->Button1);
        QApplication::processEvents();
    });
    row.fullChart = MedianMicros(runs, [&] { e.chart->repaint(); });
    e.form->TabControl1->SetTabIndex(1);
    QApplication::processEvents();
    row.fullTracing = MedianMicros(runs, [&] { e.tracing->repaint(); });
    e.form->TabControl1->SetTabIndex(0);
    QApplication::processEvents();
    return row;
}

// The usual Qt design: one QGraphicsItem per plotted item in a scene (its default BSP index) shown by a
// QGraphicsView, built from the same items as the exercise.
class Baseline {
public:
    // Holds the first `limit` items of the exercise, in the order they were plotted.
    Baseline(const Exercise& e, long limit) {
        const QSize page = e.chart->size();
        // Items of the chart and the tracing in proportion, as the exercise laid them.
        const double share = double(limit) / double(e.Items());
        items += Build(chartScene, chartView, page, e.form->Panel2,
                       long(double(e.form->Panel2->Items().Size()) * share));
        items += Build(tracingScene, tracingView, page, e.form->Panel5,
                       long(double(e.form->Panel5->Items().Size()) * share));
        const TEllipse* m = e.form->Ellipse1;
        marker =
            chartScene.addEllipse(0, 0, m->Width(), m->Height(), QPen(Qt::black), QColor(0xE0, 0xE0, 0xE0));
        marker->setPos(m->Position.X(), m->Position.Y());
        chartView.show();
        tracingView.show();
        QApplication::processEvents();
    }

    double Tick(int runs) {
        int step = 0;
        return MedianMicros(runs, [&] {
            marker->moveBy(0, (step++ % 20 < 10) ? -10 : 10);
            QApplication::processEvents();
        });
    }

    double Full(int runs) {
        return MedianMicros(runs, [&] {
            chartView.viewport()->repaint();
            tracingView.viewport()->repaint();
        });
    }

    QGraphicsScene chartScene;
    QGraphicsView chartView{&chartScene};
    QGraphicsScene tracingScene;
    QGraphicsView tracingView{&tracingScene};
    QGraphicsEllipseItem* marker = nullptr;
    long items = 0;

private:
    static long Build(QGraphicsScene& scene, QGraphicsView& view, QSize page, const TPanel* panel,
                      long limit) {
        scene.setSceneRect(0, 0, page.width(), page.height());
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(page);
        const QPointF origin(panel->Position.X(), panel->Position.Y());
        const TItemStore& items = panel->Items();
        const long made = std::min(long(items.Size()), limit);
        for (size_t i = 0; i < size_t(made); ++i) {
            const QPointF at = origin + QPointF(items.Position(i).X, items.Position(i).Y);
            switch (items.Kind(i)) {
            case TItemKind::Label: {
                auto* item = scene.addSimpleText(QString::fromStdString(items.Text(i)));
                item->setPos(at);
                break;
            }
            case TItemKind::Circle: {
                auto* item = scene.addEllipse(0, 0, items.Width(i), items.Height(i), QPen(Qt::black),
                                              QColor(0xE0, 0xE0, 0xE0));
                item->setPos(at);
                break;
            }
            case TItemKind::Line: {
                auto* item =
                    scene.addLine(0.5, 1, 0.5, std::max(1.0f, items.Height(i) - 1), QPen(Qt::black, 1));
                item->setPos(at);
                item->setRotation(items.RotationAngle(i));
                break;
            }
            }
        }
        return made;
    }
};

// From starting the program to the first frame it reports (see FrameClock.h).
double ProcessSeconds(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    process.start(program, arguments);
    bool read = false;
    const long long frame = process.waitForFinished(60000) && process.exitCode() == 0
                                ? process.readAllStandardOutput().trimmed().toLongLong(&read)
                                : 0;
    if (!read) {
        std::fprintf(stderr, "%s did not report its first frame\n", qPrintable(program));
        std::exit(1);
    }
    return double(frame - (static_cast<long long>(start.tv_sec) * 1000000000LL + start.tv_nsec)) / 1e9;
}

struct JournalFigures {
    double bytesPerEvent = 0;
    double replayMs = 0;
    // The exercise file of the same journal: writing it whole, reading and checking it and replaying it
    // into a fresh window, and its size per event.
    double saveMs = 0;
    double openMs = 0;
    double fileBytesPerEvent = 0;
    std::size_t events = 0;
    std::size_t items = 0;
};

// A long exercise journaled live in a window that is never shown, as a trainee runs one: mostly ticks,
// a turn of the dial now and then, a fix every twenty-odd ticks, a few ends of line (some of them with
// a line field that is no number), then replayed into fresh hidden windows.
using FormPtr = std::unique_ptr<TForm1, void (*)(TForm1*)>;

FormPtr HiddenForm() {
    FormPtr form(new TForm1(nullptr), [](TForm1* f) { TComponent::Free(f); });
    form->Timer1->SetInterval(1000 * 1000 * 1000);
    return form;
}

// Runs the exercise in a hidden window until its journal holds `events` events.
FormPtr JournaledExercise(std::size_t events) {
    FormPtr live = HiddenForm();
    Survey& survey = live->Exercise();
    std::mt19937_64 random(20261216);
    const auto pick = [&](std::uint64_t n) { return random() % n; };
    live->Switch1->SetIsChecked(true);
    while (survey.Journal().Size() < events) {
        const std::uint64_t kind = pick(100);
        if (kind < 84) {
            survey.Tick();
        } else if (kind < 94) {
            live->ArcDial1->SetValue(double(pick(36000)) / 100 - 179.99);
        } else if (kind < 99) {
            survey.TakeFix();
        } else {
            live->Edit1->SetText(pick(8) == 0 ? "abc" : std::to_string(pick(1000)));
            try {
                survey.EndLine();
            } catch (const Exception&) {
                // The window's error box would show this; the exercise goes on.
            }
        }
    }
    return live;
}

// The debrief of a journal of `events` events with the mix JournaledExercise runs, built straight as
// events (a live window would take minutes to run so many), against a plan of twenty lines: the median
// of 3 runs, in milliseconds.
SurveyJournal BuiltJournal(std::size_t events) {
    SurveyJournal journal;
    std::mt19937_64 random(20261216);
    const auto pick = [&](std::uint64_t n) { return random() % n; };
    std::int32_t line = 1;
    journal.Add(JournalEvent::Switched(true, -90));
    while (journal.Size() < events) {
        const std::uint64_t kind = pick(100);
        if (kind < 84) {
            journal.Add(JournalEvent::Ticked(double(1 + pick(10))));
            if (pick(3) == 0) {
                journal.SetLastDepth(int(pick(10)));
            }
        } else if (kind < 94) {
            journal.Add(JournalEvent::DialTurned(true, double(pick(36000)) / 100 - 179.99));
        } else if (kind < 99) {
            journal.Add(JournalEvent::FixTaken(journal.AddText(std::to_string(line))));
            journal.SetLastDepth(int(pick(10)));
        } else {
            journal.Add(JournalEvent::LineEnded(journal.AddText(std::to_string(line))));
            line = pick(8) == 0 ? line : line + 1;
        }
    }
    return journal;
}

double MeasureDebrief(std::size_t events) {
    const SurveyJournal journal = BuiltJournal(events);
    SurveyRules::PlanPattern pattern;
    pattern.start = {100, 400};
    pattern.end = {900, 400};
    pattern.count = 20;
    pattern.interval = 20;
    const SurveyRules::SurveyPlan plan = SurveyRules::GeneratePlan(pattern);
    std::vector<double> times;
    std::size_t lines = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        lines = SurveyRules::Debrief(journal, WindowNumberTexts(), {}, plan).size();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    if (lines == 0) {
        std::fprintf(stderr, "the debrief found no line\n");
        std::exit(1);
    }
    return Median(times);
}

JournalFigures MeasureJournal(std::size_t events) {
    const auto freeForm = [](TForm1* form) { TComponent::Free(form); };
    const FormPtr live = JournaledExercise(events);
    Survey& survey = live->Exercise();
    const SurveyJournal& journal = survey.Journal();
    JournalFigures figures;
    figures.events = journal.Size();
    figures.bytesPerEvent = double(journal.MemoryBytes()) / double(journal.Size());
    std::vector<double> times;
    for (int run = 0; run < 3; ++run) {
        std::unique_ptr<TForm1, decltype(freeForm)> fresh(new TForm1(nullptr), freeForm);
        fresh->Timer1->SetInterval(1000 * 1000 * 1000);
        const auto start = Clock::now();
        fresh->Exercise().Replay(journal, journal.Size());
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        figures.items = fresh->Panel2->Items().Size() + fresh->Panel5->Items().Size();
    }
    figures.replayMs = Median(times);

    const std::string path =
        (QDir::tempPath() +
         QStringLiteral("/survey_bench-%1.lovremina").arg(QCoreApplication::applicationPid()))
            .toStdString();
    std::vector<double> saves, opens;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        const std::string text =
            ExerciseFileText(journal, {"lovremina bench", "2026-12-16T12:00:00+00:00", 525, 530, std::nullopt,
                                       std::nullopt, std::nullopt, std::nullopt});
        const TWriteOutcome outcome = WriteWhole(path, [&](QIODevice& device) {
            return device.write(text.data(), qint64(text.size())) == qint64(text.size());
        });
        saves.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!outcome.Written) {
            std::fprintf(stderr, "the exercise file could not be written: %s\n", outcome.Reason.c_str());
            std::exit(1);
        }
        figures.fileBytesPerEvent = double(text.size()) / double(journal.Size());

        const auto openStart = Clock::now();
        const ExerciseReading reading = ReadExerciseFile(path);
        if (!reading.Journal) {
            std::fprintf(stderr, "the exercise file was refused: %s\n", reading.Problem.c_str());
            std::exit(1);
        }
        std::unique_ptr<TForm1, decltype(freeForm)> opened(new TForm1(nullptr), freeForm);
        opened->Timer1->SetInterval(1000 * 1000 * 1000);
        opened->Keeping().Adopt(*reading.Journal);
        opens.push_back(std::chrono::duration<double, std::milli>(Clock::now() - openStart).count());
        if (!(opened->Exercise().Journal() == journal)) {
            std::fprintf(stderr, "the opened exercise differs from the saved one\n");
            std::exit(1);
        }
    }
    QFile::remove(QString::fromStdString(path));
    figures.saveMs = Median(saves);
    figures.openMs = Median(opens);
    return figures;
}

struct OverviewFigures {
    long items = 0;
    double tickWithout = 0, tickWith = 0;
    std::size_t events = 0;
    double indexMs = 0;     // the first replay of the whole journal, keeping copies on the way
    double worstSeekMs = 0; // the slowest of the seeks to random positions
    double medianSeekMs = 0;
    double worstWindowSeekMs = 0; // the overview window's seek with its repaint
    double windowOpenMs = 0;      // opening the overview: the replay's first pass and the first paint
};

// A tick of an exercise at `items` items with the overview closed and open, in alternating blocks so
// that the machine's drift falls on both alike.
void MeasureOverviewTick(OverviewFigures& figures, long items) {
    Exercise e;
    e.FillTo(items);
    figures.items = e.Items();
    const auto tick = [&] {
        e.Tick();
        QApplication::processEvents();
    };
    std::vector<double> without, with;
    for (int block = 0; block < 3; ++block) {
        without.push_back(MedianMicros(100, tick));
        e.form->Keeping().ShowOverview();
        QApplication::processEvents(); // the first paint draws every item once
        with.push_back(MedianMicros(100, tick));
        NativeWidget(e.form.get())->window()->activateWindow();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("OverviewWindow")) {
                widget->close();
            }
        }
        QApplication::processEvents();
    }
    figures.tickWithout = Median(without);
    figures.tickWith = Median(with);
}

struct StartupFigures {
    double trainer = 0; // seconds to the first frame, medians
    double empty = 0;
    double label = 0;
};

// The trainer, an empty window and a window with one label, each a child process, alternated.
StartupFigures MeasureStartup(int runs) {
    const QString dir = QCoreApplication::applicationDirPath();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    std::vector<double> trainer, empty, label;
    for (int i = 0; i < runs; ++i) {
        trainer.push_back(ProcessSeconds(dir + QStringLiteral("/first_frame"), {}, env));
        empty.push_back(ProcessSeconds(dir + QStringLiteral("/empty_window"), {}, env));
        label.push_back(
            ProcessSeconds(dir + QStringLiteral("/empty_window"), {QStringLiteral("--label")}, env));
    }
    return {Median(trainer), Median(empty), Median(label)};
}

struct FollowFigures {
    double firstUs = 0; // mean of the first tenth of the ticks
    double lastUs = 0;  // of the last tenth
    double worstMs = 0;
    long items = 0;
};

// A straight run east at full speed, a fix every ten ticks, with the overview open and following: the
// vessel leaves the fitted view again and again, and each time the view moves on. A tick of the last
// tenth should cost what one of the first did, however many items lie behind.
FollowFigures MeasureOverviewFollow(long ticks) {
    FollowFigures figures;
    FormPtr form = HiddenForm();
    form->Show();
    QApplication::processEvents();
    form->Switch1->SetIsChecked(true);
    form->Timer1->SetEnabled(false); // ticks come from here
    form->ArcDial1->SetValue(-90);   // course 90, east
    form->Keeping().ShowOverview();
    QApplication::processEvents();
    std::vector<double> micros;
    micros.reserve(std::size_t(ticks));
    for (long i = 0; i < ticks; ++i) {
        const auto start = Clock::now();
        form->Timer1Timer(form->Timer1);
        if (i % 10 == 0) {
            form->Button1Click(form->Button1);
        }
        QApplication::processEvents();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    const std::size_t tenth = micros.size() / 10;
    const auto mean = [&](std::size_t from) {
        return std::accumulate(micros.begin() + long(from), micros.begin() + long(from + tenth), 0.0) /
               double(std::max<std::size_t>(tenth, 1));
    };
    figures.firstUs = mean(0);
    figures.lastUs = mean(micros.size() - tenth);
    figures.worstMs = *std::max_element(micros.begin(), micros.end()) / 1000;
    figures.items = long(form->Panel2->Items().Size() + form->Panel5->Items().Size());
    return figures;
}

// Seeks to random positions of a journal of `events` events through the rules' replay, and through the
// overview window, which draws the moment's items too.
void MeasureReplaySeeks(OverviewFigures& figures, std::size_t events) {
    const FormPtr live = JournaledExercise(events);
    const SurveyJournal& journal = live->Exercise().Journal();
    figures.events = journal.Size();
    SurveyRules::ExerciseReplay replay(journal, WindowNumberTexts());
    const auto start = Clock::now();
    replay.CatchUp();
    figures.indexMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::mt19937_64 random(7);
    std::vector<double> seeks;
    for (int i = 0; i < 200; ++i) {
        const std::size_t at = random() % (journal.Size() + 1);
        const auto t0 = Clock::now();
        const SurveyRules::ReplayMoment moment = replay.At(at);
        seeks.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (moment.chartItems > replay.Chart().size()) {
            std::fprintf(stderr, "a moment holds more items than the replay\n");
            std::exit(1);
        }
    }
    figures.worstSeekMs = *std::max_element(seeks.begin(), seeks.end());
    figures.medianSeekMs = Median(seeks);

    const auto opening = Clock::now();
    live->Keeping().ShowOverview();
    TOverviewWindow& overview = *live->Keeping().Overview();
    QApplication::processEvents();
    figures.windowOpenMs = std::chrono::duration<double, std::milli>(Clock::now() - opening).count();
    double worst = 0;
    for (int i = 0; i < 20; ++i) {
        const std::size_t at = random() % journal.Size();
        const auto t0 = Clock::now();
        overview.Seek(at);
        QApplication::processEvents();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    figures.worstWindowSeekMs = worst;
}

// A record of `rows` events as a long exercise leaves it: a fix every 30 events, a new line every 30
// fixes, soundings between.
void FillRecord(SurveyRecord& record, long rows) {
    for (long i = 0; i < rows; ++i) {
        const double x = double(i % 4000) / 10;
        const double y = double(i % 3000) / 10;
        if (i % 30 == 0) {
            const long fix = i / 30;
            record.FixTaken(
                std::int32_t(fix % 30 + 1), fix % 30 == 0 ? "г= " + IntToStr(int(fix / 30 + 1)) : "",
                FloatToStr(x - 123.456789012345), FloatToStr(y + 0.125), x, y, "7", double(i / 3));
        } else {
            record.DepthSounded(x, y, "5", double(i / 3));
        }
    }
}

// Milliseconds from asking for the log window over a record of `rows` events until its first frame is
// painted; the median of a few openings, each of a new window.
double LogOpenMs(TForm1& owner, long rows) {
    SurveyRecord record;
    FillRecord(record, rows);
    std::vector<double> times;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        {
            TLogWindow log(owner, record);
            log.Show();
            QApplication::processEvents();
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        QApplication::processEvents();
    }
    return Median(times);
}

// The log window as the trainee opens it, by its keys (Ctrl+L) on the main window.
QWidget* OpenLog(TForm1& form) {
    for (QShortcut* shortcut : NativeWidget(&form)->findChildren<QShortcut*>()) {
        if (shortcut->key() == QKeySequence(QStringLiteral("Ctrl+L"))) {
            Q_EMIT shortcut->activated();
        }
    }
    QApplication::processEvents();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("LogWindow") && widget->isVisible()) {
            return widget;
        }
    }
    std::fprintf(stderr, "Ctrl+L opened no log window\n");
    std::exit(1);
}

struct LogTickFigures {
    double without = 0; // microseconds a tick, the log closed
    double with = 0;    // the same, the log open and following the record
    long rows = 0;      // the rows the log holds at the end
};

// A tick's cost with the log open against one without, in the exercise as filled: the mean over many
// ticks, so the ticks that add a row to the log (a sounding every 30 ticks or so) count with their
// share, in alternating rounds so that the exercise's growth weighs on both alike.
LogTickFigures MeasureTickWithLog(Exercise& e, int rounds, int ticksPerRound) {
    LogTickFigures figures;
    double without = 0;
    double with = 0;
    const auto ticks = [&] {
        const auto start = Clock::now();
        for (int i = 0; i < ticksPerRound; ++i) {
            e.Tick();
            QApplication::processEvents();
        }
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    };
    for (int round = 0; round < rounds; ++round) {
        without += ticks();
        QWidget* log = OpenLog(*e.form);
        with += ticks();
        log->hide();
        QApplication::processEvents();
    }
    figures.without = without / (rounds * ticksPerRound);
    figures.with = with / (rounds * ticksPerRound);
    figures.rows = long(e.form->Keeping().Record().Events().size());
    return figures;
}

struct RecoveryFigures {
    double tickOff = 0; // us
    double tickOn = 0;
    double lagMs = 0; // the longest an input waited before it was on the disk
    double fixLagMs = 0;
};

// Two exercises of the same size, one keeping a recovery file and one not, ticked in alternating
// rounds; then how long an input waits before it is durable: a fix at once, a tick at the next sync.
RecoveryFigures MeasureRecovery(int rounds, int ticksPerRound) {
    RecoveryFigures figures;
    QTemporaryDir dir;
    Exercise off;
    Exercise on;
    on.form->Keeping().KeepRecovery(dir.path().toStdString());
    off.FillTo(1000);
    on.FillTo(1000);
    const auto ticks = [&](Exercise& e) {
        const auto start = Clock::now();
        for (int i = 0; i < ticksPerRound; ++i) {
            e.Tick();
            QApplication::processEvents();
        }
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    };
    std::vector<double> offTimes, onTimes;
    for (int round = 0; round < rounds; ++round) {
        offTimes.push_back(ticks(off) / ticksPerRound);
        onTimes.push_back(ticks(on) / ticksPerRound);
    }
    figures.tickOff = Median(offTimes);
    figures.tickOn = Median(onTimes);
    const auto untilDurable = [&] {
        const auto start = Clock::now();
        while (!on.form->Keeping().RecoveryDurable()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    for (int i = 0; i < 3; ++i) {
        untilDurable();
        const auto start = Clock::now();
        on.Tick();
        untilDurable();
        figures.lagMs =
            std::max(figures.lagMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        const auto fixStart = Clock::now();
        on.form->Button1Click(on.form->Button1);
        untilDurable();
        figures.fixLagMs = std::max(
            figures.fixLagMs, std::chrono::duration<double, std::milli>(Clock::now() - fixStart).count());
    }
    figures.lagMs = std::max(figures.lagMs, figures.fixLagMs);
    return figures;
}

// The process's peak resident memory from here on: the kernel forgets the peak so far.
bool ResetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// A journal of `events` events with the mix JournaledExercise runs, built straight as events and
// checked through the rules as it grows, so that each depth stands where the exercise lays one: a live
// window would take minutes to run millions of events.
SurveyJournal RuledJournal(std::size_t events) {
    SurveyJournal journal;
    SurveyRules::JournalChecker checker;
    std::mt19937_64 random(20261216);
    const auto pick = [&](std::uint64_t n) { return random() % n; };
    std::string line = "1";
    journal.Add(JournalEvent::Switched(true, 0));
    while (true) {
        if (const auto fault = checker.Check(journal, journal.Size() - 1)) {
            if (fault->kind != SurveyRules::JournalFault::Kind::MissingDepth) {
                std::fprintf(stderr, "the built journal broke the rules\n");
                std::exit(1);
            }
            journal.SetLastDepth(int(pick(10)));
        }
        if (journal.Size() >= events) {
            return journal;
        }
        const std::uint64_t kind = pick(100);
        if (kind < 84) {
            journal.Add(JournalEvent::Ticked(double(1 + pick(10))));
        } else if (kind < 94) {
            journal.Add(JournalEvent::DialTurned(true, double(pick(36000)) / 100 - 179.99));
        } else if (kind < 99) {
            journal.Add(JournalEvent::FixTaken(journal.AddText(line)));
        } else {
            const bool number = pick(8) != 0;
            const std::string text = number ? std::to_string(pick(1000)) : "abc";
            journal.Add(JournalEvent::LineEnded(journal.AddText(text)));
            line = number ? std::to_string(std::stoi(text) + 1) : line;
        }
    }
}

std::string BenchExercisePath() {
    return (QDir::tempPath() +
            QStringLiteral("/survey_bench-%1-big.lovremina").arg(QCoreApplication::applicationPid()))
        .toStdString();
}

void WriteExercise(const std::string& path, const SurveyJournal& journal) {
    const std::string text =
        ExerciseFileText(journal, {"lovremina bench", "2026-12-16T12:00:00+00:00", 525, 530, std::nullopt,
                                   std::nullopt, std::nullopt, std::nullopt});
    const TWriteOutcome outcome = WriteWhole(path, [&](QIODevice& device) {
        return device.write(text.data(), qint64(text.size())) == qint64(text.size());
    });
    if (!outcome.Written) {
        std::fprintf(stderr, "the exercise file could not be written: %s\n", outcome.Reason.c_str());
        std::exit(1);
    }
}

struct OpenFigures {
    double ms = 0;
    long peakKib = -1;
    std::size_t items = 0;
};

// Opens the file as the window's command does, into a fresh hidden window, and frees it again.
OpenFigures OpenExercise(const std::string& path, std::size_t events) {
    malloc_trim(0);
    OpenFigures figures;
    const bool peakReset = ResetPeakMemory();
    const auto start = Clock::now();
    {
        FormPtr opened = HiddenForm();
        {
            const ExerciseReading reading = ReadExerciseFile(path);
            if (!reading.Journal) {
                std::fprintf(stderr, "the exercise file was refused: %s\n", reading.Problem.c_str());
                std::exit(1);
            }
            opened->Keeping().Adopt(*reading.Journal);
        }
        figures.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        figures.peakKib = peakReset ? StatusKib("VmHWM") : -1;
        if (opened->Exercise().Journal().Size() != events) {
            std::fprintf(stderr, "the opened exercise has another length\n");
            std::exit(1);
        }
        figures.items += opened->Panel2->Items().Size() + opened->Panel5->Items().Size();
    }
    malloc_trim(0);
    return figures;
}

// An exercise of 10^6 events: the live run's peak, then its file read alone (the reader, no window)
// and opened into a fresh hidden window, each peak from a process that holds no other exercise.
struct BigExerciseFigures {
    std::size_t events = 0;
    double fileMib = 0;
    long startKib = 0;
    long livePeakKib = -1;
    double readMs = 0;
    long readPeakKib = -1;
    OpenFigures open;
};

BigExerciseFigures MeasureBigExercise(std::size_t events) {
    BigExerciseFigures figures;
    const std::string path = BenchExercisePath();
    malloc_trim(0);
    figures.startKib = StatusKib("VmRSS");
    {
        const bool peakReset = ResetPeakMemory();
        const FormPtr live = JournaledExercise(events);
        figures.livePeakKib = peakReset ? StatusKib("VmHWM") : -1;
        figures.events = live->Exercise().Journal().Size();
        WriteExercise(path, live->Exercise().Journal());
    }
    figures.fileMib = double(QFileInfo(QString::fromStdString(path)).size()) / (1 << 20);
    malloc_trim(0);
    {
        const bool peakReset = ResetPeakMemory();
        const auto start = Clock::now();
        const ExerciseReading reading = ReadExerciseFile(path);
        figures.readMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        figures.readPeakKib = peakReset ? StatusKib("VmHWM") : -1;
        if (!reading.Journal || reading.Journal->Size() != figures.events) {
            std::fprintf(stderr, "the exercise file read back otherwise: %s\n", reading.Problem.c_str());
            std::exit(1);
        }
    }
    figures.open = OpenExercise(path, figures.events);
    QFile::remove(QString::fromStdString(path));
    return figures;
}

// Saves through exporter as the window's command does, while a 1 ms timer probes the event loop, and
// prints the save's time, the process's peak memory during it and how much of that the save added to
// what the process held at the command, the file's size and the longest the loop did not run, each
// named with `what` ("png_1e6").
void MeasureExport(TSheetExport& exporter, TSheetFormat format, const QString& path,
                   const std::string& what) {
    QApplication::processEvents();
    const long atCommand = StatusKib("VmRSS");
    const bool peakReset = ResetPeakMemory();
    auto start = Clock::now();
    auto lastTurn = start;
    double longestStill = 0;
    double longestStillEnded = 0; // when, from the command
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        const double still = std::chrono::duration<double, std::milli>(now - lastTurn).count();
        if (still > longestStill) {
            longestStill = still;
            longestStillEnded = std::chrono::duration<double, std::milli>(now - start).count();
        }
        lastTurn = now;
    });
    probe.start();
    QApplication::processEvents();
    start = Clock::now();
    lastTurn = start;
    exporter.Write(path.toStdString(), format, TTracingPlacement::SecondPage);
    while (exporter.Busy()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    probe.stop();
    const long peak = peakReset ? StatusKib("VmHWM") : -1;
    std::printf("export_%s_ms: %.0f\n", what.c_str(), ms);
    std::printf("export_%s_peak_mib: %.1f\n", what.c_str(), peak / 1024.0);
    std::printf("export_%s_over_command_mib: %.1f\n", what.c_str(), (peak - atCommand) / 1024.0);
    std::printf("export_%s_file_mib: %.1f\n", what.c_str(), double(QFileInfo(path).size()) / (1 << 20));
    std::printf("ui_block_max_ms_%s: %.1f\n", what.c_str(), longestStill);
    std::printf("  (the longest stall ended %.0f ms after the command)\n", longestStillEnded);
}

TSheetContent SheetOf(Exercise& e) {
    TSheetContent content;
    content.Chart = e.form->Panel2;
    content.Tracing = e.form->Panel5;
    content.Summary = [] { return std::string("bench"); };
    return content;
}

// The sheet of the exercise in each format.
void MeasureExports(Exercise& e) {
    const char* scale = e.Items() >= 1000000 ? "1e6" : "max";
    std::printf("sheet saves of %ld items, tracing on a page of its own\n", e.Items());
    std::printf("export_exercise_rss_mib_%s: %.1f\n", scale, StatusKib("VmRSS") / 1024.0);
    std::printf("export_exercise_peak_mib_%s: %.1f\n", scale, StatusKib("VmHWM") / 1024.0);
    TSheetExport exporter(*e.form, SheetOf(e));
    QTemporaryDir dir;
    const struct {
        const char* name;
        TSheetFormat format;
    } formats[] = {{"png", TSheetFormat::Png}, {"svg", TSheetFormat::Svg}, {"pdf", TSheetFormat::Pdf}};
    for (const auto& f : formats) {
        MeasureExport(exporter, f.format, dir.filePath(QStringLiteral("sheet.") + QLatin1String(f.name)),
                      std::string(f.name) + "_" + scale);
    }
}

// A PNG of a sheet far larger than the screen: a straight run of 80,000 units at full speed, which
// drawn whole into one image would take some 2 GB.
void MeasureFarRunPng() {
    Exercise e;
    e.form->SpinBox2->SetValue(10);
    e.form->ArcDial1->SetValue(-90.0); // due east, where the near-east lines slant
    e.form->Button1Click(e.form->Button1);
    for (int i = 0; i < 8000; ++i) {
        e.form->Timer1Timer(e.form->Timer1);
    }
    e.form->Button1Click(e.form->Button1);
    std::printf("a PNG of a straight run of 8000 ticks at speed 10: %ld items, the marker at (%.0f, %.0f)\n",
                e.Items(), double(e.form->Ellipse1->Position.X()), double(e.form->Ellipse1->Position.Y()));
    TSheetExport exporter(*e.form, SheetOf(e));
    QTemporaryDir dir;
    MeasureExport(exporter, TSheetFormat::Png, dir.filePath(QStringLiteral("run.png")), "png_far_run");
}

// The sheet an instructor grades, as a PDF of 10^5 items: its pages at a stated scale, the tracing's,
// the overview's and the debrief's. Every fix is taken on a place of its own, so that no item lies
// exactly over another (which the copy would drop), unlike the exercise of a million items, whose
// vessel goes over the same places again.
void MeasureSheet() {
    Exercise e;
    long fixes = 0;
    while (e.Items() < 100000) {
        e.form->Ellipse1->Position.SetPoint({60.0f + float(fixes % 400), 60.0f + float(fixes / 400) * 1.5f});
        e.form->Button1Click(e.form->Button1);
        if (++fixes % 30 == 0) {
            e.form->Button2Click(e.form->Button2);
        }
    }
    std::printf("a sheet of %ld items as PDF, none over another\n", e.Items());
    std::printf("export_sheet_1e5_exercise_rss_mib: %.1f\n", StatusKib("VmRSS") / 1024.0);
    TSheetContent content = SheetOf(e);
    content.Debrief = [] {
        TSheetTable table;
        table.columns = {"Галс", "ОМС", "Промеров"};
        for (int i = 1; i <= 100; ++i) {
            table.rows.push_back({std::to_string(i), std::to_string(i % 30), std::to_string(i * 3)});
        }
        return table;
    };
    TSheetExport exporter(*e.form, content);
    QTemporaryDir dir;
    MeasureExport(exporter, TSheetFormat::Pdf, dir.filePath(QStringLiteral("sheet.pdf")), "sheet_1e5");
}

// [SECTION] The classroom, on a broker of its own (mosquitto, as the tests start it)

std::vector<std::string> TraineeNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back(QStringLiteral("t%1").arg(i).toStdString());
    }
    return names;
}

// A trainee in this process that takes its inputs from the benchmark: each input is the next event of a
// trainee's random exercise, journaled and applied as the window does it.
class FedTrainee {
public:
    FedTrainee(const TestBroker& broker, const std::string& name, std::uint64_t seed, std::size_t events)
        : m_engine(SurveyRules::PlainTexts()) {
        std::mt19937_64 random(seed);
        m_source = RandomTraineeJournal(random, events);
        ExerciseHeader header;
        header.Program = "lovremina 1.0.0";
        header.Saved = "2026-12-18T10:00:00+01:00";
        header.ClientWidth = 1100;
        header.ClientHeight = 740;
        header.Trainee = name;
        trainee = std::make_unique<TClassTrainee>(
            broker.Address(), name, name + "-secret",
            TClassTrainee::Exercise{
                [this]() -> const SurveyJournal& { return m_journal; }, [] { return std::uint64_t(0); },
                [this]() -> const SurveyRules::ExerciseModel& { return m_engine.Model(); },
                [header] { return header; }});
    }

    // The next input; false once the exercise has none left.
    bool Input() {
        if (m_journal.Size() == m_source.Size()) {
            return false;
        }
        JournalEvent event = m_source[m_journal.Size()];
        if (event.kind == JournalKind::Fix || event.kind == JournalKind::EndLine) {
            event.payload = {static_cast<std::uint32_t>(m_journal.AddText(m_source.Text(event.Text()))), 0};
        }
        m_journal.Add(event);
        SurveyRules::KeptDepth depth(event);
        m_engine.Apply(event, SurveyRules::LineText(m_journal, event), depth);
        m_engine.ForgetItems();
        return true;
    }
    std::size_t Events() const { return m_journal.Size(); }

    std::unique_ptr<TClassTrainee> trainee;

private:
    SurveyJournal m_source;
    SurveyJournal m_journal;
    SurveyRules::ExerciseEngine m_engine;
};

double ThreadCpuMs() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p / 100 * double(v.size())))];
}

// Thirty trainees in this process, an input to each every 100 ms for `seconds`, and a station: from
// the input (the event journaled) to the moment the station's copy holds it. Each trainee sends on its
// own connection, as a trainer does; all of them share this thread with the station, which a real
// class does not make them do.
struct LatencyFigures {
    std::vector<double> ms;
};
LatencyFigures MeasureClassLatency(int trainees, int seconds) {
    TestBrokerOptions options;
    options.quiet = true;
    options.trainees = TraineeNames(trainees);
    const std::vector<std::string>& names = options.trainees;
    TestBroker broker(options);
    TClassStation station(broker.Address(), "instructor", "instructor-secret");
    std::vector<std::unique_ptr<FedTrainee>> fed;
    for (int i = 0; i < trainees; ++i) {
        fed.push_back(std::make_unique<FedTrainee>(broker, names[std::size_t(i)], 500 + std::uint64_t(i),
                                                   std::size_t(seconds) * 10 + 10));
    }
    WaitFor(
        [&] {
            return station.Connected() && std::all_of(fed.begin(), fed.end(), [](const auto& t) {
                       return t->trainee->State() == TClassTrainee::Link::Joined;
                   });
        },
        20000);
    // Inputs are timed on the steady clock; each trainee's first is offset so they do not come at once.
    const auto n = std::size_t(trainees);
    std::vector<std::vector<Clock::time_point>> inputs(n);
    std::vector<Clock::time_point> next(n);
    std::vector<std::size_t> arrived(n, 0);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < trainees; ++i) {
        next[std::size_t(i)] = start + std::chrono::milliseconds(100 * i / trainees);
    }
    LatencyFigures figures;
    QTimer wake; // the loop wakes at least this often to give the inputs
    wake.start(2);
    const Clock::time_point end = start + std::chrono::seconds(seconds);
    while (true) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const Clock::time_point now = Clock::now();
        bool waiting = false;
        for (std::size_t i = 0; i < fed.size(); ++i) {
            if (now < end && now >= next[i] && fed[i]->Input()) {
                inputs[i].push_back(now);
                next[i] += std::chrono::milliseconds(100);
            }
            const auto& roster = station.Roster().Trainees();
            const auto found = roster.find(names[i]);
            const std::size_t size = found == roster.end() ? 0 : found->second->journal.Size();
            for (; arrived[i] < size && arrived[i] < inputs[i].size(); ++arrived[i]) {
                figures.ms.push_back(
                    std::chrono::duration<double, std::milli>(now - inputs[i][arrived[i]]).count());
            }
            waiting = waiting || arrived[i] < inputs[i].size();
        }
        if (now >= end && (!waiting || now >= end + std::chrono::seconds(10))) {
            break;
        }
    }
    for (auto& t : fed) {
        t->trainee->Leave();
    }
    return figures;
}

// A journal of random events whose ticks come at `speed` a second make one event a second.
double OneEventASecond(const SurveyJournal& journal) {
    std::size_t ticks = 0;
    for (std::size_t i = 0; i < journal.Size(); ++i) {
        ticks += journal[i].kind == JournalKind::Tick ? 1 : 0;
    }
    return double(std::max<std::size_t>(ticks, 1)) / double(journal.Size());
}

struct StationFigures {
    double cpuPct = 0;
    double eventsPerSecond = 0;
    double collectMs = 0;
    std::size_t collectedEvents = 0;
    int online = 0;
};

// `count` headless trainees, processes of the built program, at one event a second each, and the
// station in this process: its CPU (user and system, of one core) while the class runs, then the
// collection of every exercise into files.
StationFigures MeasureClassStation(int count, int seconds) {
    TestBrokerOptions options;
    options.quiet = true;
    options.trainees = TraineeNames(count);
    const std::vector<std::string>& names = options.trainees;
    TestBroker broker(options);
    TClassStation station(broker.Address(), "instructor", "instructor-secret");
    WaitFor([&] { return station.Connected(); }, 10000);
    std::vector<std::unique_ptr<QProcess>> trainees;
    for (int i = 0; i < count; ++i) {
        std::mt19937_64 random(900 + std::uint64_t(i));
        // Long enough to outlast the start of the whole class and the measurement.
        const SurveyJournal journal = RandomTraineeJournal(random, std::size_t(seconds) * 4 + 120);
        ExerciseHeader header;
        header.Program = "lovremina 1.0.0";
        header.Saved = "2026-12-18T10:00:00+01:00";
        header.ClientWidth = 1100;
        header.ClientHeight = 740;
        header.Trainee = names[std::size_t(i)];
        const QString file = broker.Path(QString::fromStdString(names[std::size_t(i)]) + ".lovremina");
        WriteAll(file, ExerciseFileText(journal, header));
        trainees.push_back(
            StartHeadless(broker, file, names[std::size_t(i)],
                          broker.Path(QString::fromStdString(names[std::size_t(i)]) + ".password"),
                          OneEventASecond(journal)));
        // The station answers its broker while the class starts.
        QCoreApplication::processEvents();
    }
    StationFigures figures;
    const auto online = [&] {
        int n = 0;
        for (const auto& [name, trainee] : station.Roster().Trainees()) {
            n += trainee->online && trainee->journal.Size() > 0 ? 1 : 0;
        }
        return n;
    };
    WaitFor([&] { return online() == count; }, 120000);
    for (auto& process : trainees) {
        if (process->state() == QProcess::NotRunning) {
            std::printf("a headless trainee ended at once: %s\n",
                        process->readAllStandardError().constData());
            break;
        }
    }
    // The class's start (every trainee's header and the events it sent while the rest started) is
    // behind; what is measured is the class running.
    WaitFor([] { return false; }, 3000);
    const auto events = [&] { return station.Roster().Taken(); };
    const std::uint64_t eventsBefore = events();
    const double cpuBefore = ProcessCpuMs();
    const Clock::time_point start = Clock::now();
    WaitFor([] { return false; }, seconds * 1000);
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    figures.cpuPct = (ProcessCpuMs() - cpuBefore) / wallMs * 100;
    figures.eventsPerSecond = double(events() - eventsBefore) / wallMs * 1000;
    figures.online = online();
    QTemporaryDir folder;
    const Clock::time_point collectStart = Clock::now();
    const TClassStation::Collected collected = station.Collect(folder.path().toStdString());
    figures.collectMs = std::chrono::duration<double, std::milli>(Clock::now() - collectStart).count();
    for (const auto& [name, trainee] : station.Roster().Trainees()) {
        figures.collectedEvents += trainee->journal.Size();
    }
    if (collected.files.size() != std::size_t(count)) {
        std::printf("class of %d: only %zu exercises collected\n", count, collected.files.size());
    }
    for (auto& process : trainees) {
        process->kill();
    }
    for (auto& process : trainees) {
        process->waitForFinished(5000);
    }
    return figures;
}

// A tick of the trainer's window joined to a class against one alone: the tick and its repaint, on
// the wall clock, as the recovery file's figure is. The trainer ticks once a second and its trainee
// reads the journal on a clock of its own, so between two ticks the trainee has sent what the last one
// journaled: here it is given that time (untimed) before each tick, and the thread's CPU time spent
// meanwhile, beyond the alone window's idling, is what sending an event costs.
struct PublishFigures {
    double alone = 0; // us a tick
    double joined = 0;
    double sendCpuUs = 0; // CPU a tick's event took to send, until the broker acknowledged it
};
PublishFigures MeasurePublishTick(int ticks) {
    TestBrokerOptions options;
    options.quiet = true;
    TestBroker broker(options);
    Exercise first;
    Exercise second;
    first.FillTo(1000);
    second.FillTo(1000);
    std::vector<double> offTimes, onTimes, sendCpu, idleCpu;
    QTimer gap;
    gap.setSingleShot(true);
    // Each window is joined for half the ticks, so that what differs between the two windows (where
    // their memory lies) falls on both sides alike.
    for (int half = 0; half < 2; ++half) {
        Exercise& on = half == 0 ? first : second;
        Exercise& off = half == 0 ? second : first;
        TForm1* form = on.form.get();
        ExerciseHeader header;
        header.Trainee = "a";
        TClassTrainee trainee(
            broker.Address(), "a", "a-secret",
            {[form]() -> const SurveyJournal& { return form->Exercise().Journal(); },
             [form] { return form->Exercise().Resets(); },
             [form]() -> const SurveyRules::ExerciseModel& { return form->Exercise().Model(); },
             [header] { return header; }});
        const auto caughtUp = [&] {
            return trainee.State() == TClassTrainee::Link::Joined &&
                   trainee.Acknowledged() == form->Exercise().Journal().Size();
        };
        WaitFor(caughtUp, 20000);
        // One tick of each window in turn, so that the machine's own ups and downs fall on both.
        const auto tick = [&](Exercise& e, bool joined) {
            // Both windows idle a moment before each tick, as a trainer does between its ticks (a tick
            // after the thread slept runs on colder caches than one straight after another).
            const double cpu = ThreadCpuMs();
            gap.start(2);
            if (joined) {
                trainee.Follow();
            }
            while (gap.isActive() || (joined && !caughtUp())) {
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            (joined ? sendCpu : idleCpu).push_back((ThreadCpuMs() - cpu) * 1000);
            const auto start = Clock::now();
            e.Tick();
            QApplication::processEvents();
            (joined ? onTimes : offTimes)
                .push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        };
        for (int i = 0; i < ticks; ++i) {
            tick(off, false);
            tick(on, true);
        }
        trainee.Leave();
    }
    PublishFigures figures;
    figures.alone = Median(offTimes);
    figures.joined = Median(onTimes);
    figures.sendCpuUs = Median(sendCpu) - Median(idleCpu);
    return figures;
}

void PrintClassFigures() {
    const LatencyFigures latency = MeasureClassLatency(30, 10);
    std::printf("class of 30 in this process, an input each every 100 ms: %zu inputs, to the station's copy "
                "median %.1f ms, p99 %.1f ms, at worst %.1f ms\n",
                latency.ms.size(), Percentile(latency.ms, 50), Percentile(latency.ms, 99),
                Percentile(latency.ms, 100));
    std::printf("class_30_latency_p99_ms: %.1f\n", Percentile(latency.ms, 99));
    const PublishFigures publish = MeasurePublishTick(1000);
    std::printf(
        "a tick %.1f us joined to a class, %.1f us alone (medians of 2 x 1000 ticks each); sending its "
        "event took %.1f us of CPU (median)\n",
        publish.joined, publish.alone, publish.sendCpuUs);
    std::printf("trainee_publish_tick_ratio: %.3f\n",
                publish.alone > 0 ? publish.joined / publish.alone : 0.0);
    const StationFigures station = MeasureClassStation(300, 20);
    std::printf("class of 300 headless trainees: %d online, %.0f messages a second into the station's copy, "
                "the station's process %.1f%% of a core over 20 s; collecting %zu events into 300 files "
                "%.1f ms\n",
                station.online, station.eventsPerSecond, station.cpuPct, station.collectedEvents,
                station.collectMs);
    std::printf("class_300_station_cpu_pct: %.1f\n", station.cpuPct);
    std::printf("class_300_collect_ms: %.1f\n", station.collectMs);
}

} // namespace

struct ExchangeFigures {
    double sampleUs = 0;
    double exportMs = 0;
    double importMs = 0;
    std::size_t lines = 0;
};

// The grid is a synthetic bed sampled on 4096 x 4096 cells of 1 m; a sounding is read at a place
// drawn anew each time, so the cells read are not the cache's. The exports go to a temporary folder.
ExchangeFigures MeasureExchange() {
    ExchangeFigures figures;
    constexpr std::int64_t kCells = 4096;
    auto grid = std::make_shared<SurveyRules::SeabedGrid>();
    grid->columns = kCells;
    grid->rows = kCells;
    grid->west = 0;
    grid->north = double(kCells);
    grid->depths.resize(std::size_t(kCells * kCells));
    const SurveyRules::Seabed bed(SurveyRules::SeabedParameters::FromSeed(3));
    for (std::int64_t r = 0; r < kCells; ++r) {
        for (std::int64_t c = 0; c < kCells; ++c) {
            grid->depths[std::size_t(r * kCells + c)] = float(bed.Depth({double(c) / 8, double(r) / 8}));
        }
    }
    SurveyRules::GroundFrame ground = SurveyRules::GroundFrame::Local(8);
    SurveyRules::GridDepth depths(grid, ground, {0, 0}, 0.1, 1);
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> place(0, double(kCells) / 8);
    constexpr int kSoundings = 100000;
    std::vector<SurveyRules::PointD> places(kSoundings);
    for (SurveyRules::PointD& p : places) {
        p = {place(random), place(random)};
    }
    long sum = 0;
    const double us = MedianMicros(5, [&] {
        for (const SurveyRules::PointD& p : places) {
            sum += depths.NextDepth(p, 0);
        }
    });
    figures.sampleUs = us / kSoundings;
    if (sum < 0) {
        std::printf("?\n"); // keeps the reads from being optimised away
    }

    QTemporaryDir dir;
    std::vector<TExchangeSounding> soundings;
    soundings.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        soundings.push_back(
            {"1", i / 10, double(i), double(i % 10), {412000 + i * 0.25, 6210000 + (i % 400) * 2.5}});
    }
    const std::string json = dir.filePath(QStringLiteral("soundings.geojson")).toStdString();
    figures.exportMs =
        MedianMicros(3,
                     [&] {
                         if (!WriteSoundings(json, TVectorFormat::GeoJson, soundings, "EPSG:32637").empty()) {
                             std::printf("export_geojson failed\n");
                         }
                     }) /
        1000;

    std::vector<TExchangeLine> lines;
    lines.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        lines.push_back(
            {i + 1, "Галс " + std::to_string(i + 1), {{39 + i * 1e-5, 56}, {39 + i * 1e-5, 56.01}}});
    }
    const std::string gpx = dir.filePath(QStringLiteral("lines.gpx")).toStdString();
    if (!WritePlannedLines(gpx, TVectorFormat::Gpx, lines, "EPSG:4326").empty()) {
        std::printf("writing the GPX failed\n");
    }
    figures.importMs = MedianMicros(3,
                                    [&] {
                                        const TLinesReading reading = ReadPlannedLines(gpx, "EPSG:32637");
                                        figures.lines = reading.lines.size();
                                    }) /
                       1000;
    return figures;
}

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    long maxItems = 1000000;
    int startupRuns = 12;
    bool journalOnly = false;
    bool overviewOnly = false;
    bool exerciseOnly = false;
    bool logOnly = false;
    bool exportOnly = false;
    bool recoveryOnly = false;
    bool startupOnly = false;
    bool itemsOnly = false;
    bool classOnly = false;
    bool exchangeOnly = false;
    long openEvents = 0;
    // Each "--X-only" prints one group of figures and stops.
    const std::pair<const char*, bool*> only[] = {
        {"--journal-only", &journalOnly},   {"--overview-only", &overviewOnly},
        {"--exercise-only", &exerciseOnly}, {"--log-only", &logOnly},
        {"--export-only", &exportOnly},     {"--recovery-only", &recoveryOnly},
        {"--startup-only", &startupOnly},   {"--items-only", &itemsOnly},
        {"--class-only", &classOnly},       {"--exchange-only", &exchangeOnly},
    };
    for (int i = 1; i < argc; ++i) {
        const auto flag = std::find_if(std::begin(only), std::end(only),
                                       [&](const auto& f) { return std::strcmp(argv[i], f.first) == 0; });
        if (flag != std::end(only)) {
            *flag->second = true;
        } else if (std::strcmp(argv[i], "--open-events") == 0 && i + 1 < argc) {
            openEvents = std::atol(argv[++i]);
        } else if (std::strcmp(argv[i], "--max-items") == 0 && i + 1 < argc) {
            maxItems = std::atol(argv[++i]);
        } else if (std::strcmp(argv[i], "--startup-runs") == 0 && i + 1 < argc) {
            startupRuns = std::atoi(argv[++i]);
        }
    }
    TApplication application(argc, argv);
    Application->Initialize();
    RandSeed(20261216);

    const auto printOverview = [] {
        OverviewFigures figures;
        MeasureOverviewTick(figures, 100000);
        MeasureReplaySeeks(figures, 100000);
        std::printf("overview at %ld items: tick %.1f us closed, %.1f us open (medians of 3 x 100, "
                    "overview fitted, following on)\n",
                    figures.items, figures.tickWithout, figures.tickWith);
        std::printf("replay of %zu events: first pass keeping copies %.1f ms, seeks median %.3f ms; "
                    "the overview opens in %.1f ms, and its seek with the repaint takes at worst %.1f ms "
                    "(of 20)\n",
                    figures.events, figures.indexMs, figures.medianSeekMs, figures.windowOpenMs,
                    figures.worstWindowSeekMs);
        std::printf("tick_with_overview_ratio: %.3f\n",
                    figures.tickWithout > 0 ? figures.tickWith / figures.tickWithout : 0.0);
        std::printf("replay_seek_1e5_ms: %.3f\n", figures.worstSeekMs);
        const FollowFigures follow = MeasureOverviewFollow(100000);
        std::printf("overview following a run east over 10^5 ticks (%ld items at the end): a tick %.1f us in "
                    "the first tenth, %.1f us in the last, at worst %.1f ms\n",
                    follow.items, follow.firstUs, follow.lastUs, follow.worstMs);
        std::printf("overview_follow_tick_1e5_us: %.1f\n", follow.lastUs);
        std::printf("overview_follow_last_vs_first: %.3f\n",
                    follow.firstUs > 0 ? follow.lastUs / follow.firstUs : 0.0);
    };
    const auto printRecovery = [] {
        const RecoveryFigures recovery = MeasureRecovery(9, 200);
        std::printf("recovery file: a tick %.1f us kept, %.1f us not (medians of 9 x 200 ticks); an input "
                    "waits at most %.1f ms to be on the disk, a fix %.1f ms (of 3 each)\n",
                    recovery.tickOn, recovery.tickOff, recovery.lagMs, recovery.fixLagMs);
        std::printf("recovery_tick_ratio: %.3f\n",
                    recovery.tickOff > 0 ? recovery.tickOn / recovery.tickOff : 0.0);
        std::printf("recovery_lag_ms: %.1f\n", recovery.lagMs);
    };
    const auto printExchange = [] {
        const ExchangeFigures exchange = MeasureExchange();
        std::printf("exchange: a sounding read from a 4096 x 4096 grid with a 0.1 m error (mean of 10^5, "
                    "median of 5 runs); 10^5 soundings written as GeoJSON and %zu lines read from GPX "
                    "(medians of 3)\n",
                    exchange.lines);
        std::printf("seabed_sample_us: %.3f\n", exchange.sampleUs);
        std::printf("export_geojson_1e5_ms: %.1f\n", exchange.exportMs);
        std::printf("import_gpx_1e4_ms: %.1f\n", exchange.importMs);
    };
    if (exchangeOnly) {
        printExchange();
        return 0;
    }
    if (overviewOnly) {
        printOverview();
        return 0;
    }
    if (classOnly) {
        PrintClassFigures();
        return 0;
    }
    if (recoveryOnly) {
        printRecovery();
        return 0;
    }
    if (startupOnly) {
        const StartupFigures startup = MeasureStartup(startupRuns);
        std::printf(
            "start-up to first frame: trainer %.1f ms, a window with one label %.1f ms (medians of %d)\n",
            startup.trainer * 1000, startup.label * 1000, startupRuns);
        std::printf("startup_vs_label_window: %.3f\n", startup.trainer / startup.label);
        return 0;
    }
    if (logOnly) {
        // The log's figures alone, over an exercise of --max-items items.
        Exercise e;
        e.FillTo(std::min(maxItems, 1000000L));
        const LogTickFigures logTick = MeasureTickWithLog(e, 5, 200);
        std::printf(
            "log: a tick %.1f us with it open over %ld rows, %.1f us closed (means of %d ticks each)\n",
            logTick.with, logTick.rows, logTick.without, 5 * 200);
        std::printf("log_open_1e6_ms: %.1f\n", LogOpenMs(*e.form, 1000000));
        std::printf("tick_with_log_ratio: %.3f\n",
                    logTick.without > 0 ? logTick.with / logTick.without : 0.0);
        return 0;
    }
    if (exportOnly) {
        MeasureFarRunPng();
        {
            Exercise e;
            e.FillTo(maxItems);
            MeasureExports(e);
        }
        // The million items' memory goes back to the system, so the sheet's figures start from its
        // own exercise.
        malloc_trim(0);
        MeasureSheet();
        return 0;
    }

    if (itemsOnly) {
        // The same exercise and rows as the whole run, without the figures that need other windows.
        Exercise e;
        const long rss0 = StatusKib("VmRSS");
        const long items0 = e.Items();
        std::vector<Row> rows;
        for (const long target : {0L, 1000L, 10000L, 100000L, 1000000L}) {
            if (target > maxItems) {
                break;
            }
            e.FillTo(target);
            rows.push_back(Measure(e, 200));
        }
        const long rss1 = StatusKib("VmRSS");
        const long items1 = e.Items();
        std::printf("\n%-10s %12s %12s %14s %16s\n", "items", "tick us", "fix us", "full chart us",
                    "full tracing us");
        for (const Row& r : rows) {
            std::printf("%-10ld %12.1f %12.1f %14.1f %16.1f\n", r.items, r.tick, r.fix, r.fullChart,
                        r.fullTracing);
        }
        const Row& first = rows.front();
        const Row& last = rows.back();
        const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        const char* scale = last.items >= 1000000 ? "1e6" : "max";
        std::printf("tick_ratio_%s_vs_0: %.3f\n", scale, ratio(last.tick, first.tick));
        std::printf("fix_ratio_%s_vs_0: %.3f\n", scale, ratio(last.fix, first.fix));
        std::printf("full_ratio_%s_vs_0: %.3f\n", scale,
                    ratio(last.fullChart + last.fullTracing, first.fullChart + first.fullTracing));
        std::printf("bytes_per_item: %.1f\n",
                    items1 > items0 ? (rss1 - rss0) * 1024.0 / double(items1 - items0) : 0.0);
        return 0;
    }

    if (openEvents > 0) {
        // One exercise of that many events, built with the live run's mix of inputs, saved and opened
        // into a fresh hidden window: how large an exercise opens within a given memory.
        const std::string path = BenchExercisePath();
        std::size_t events = 0;
        {
            const SurveyJournal built = RuledJournal(std::size_t(openEvents));
            events = built.Size();
            WriteExercise(path, built);
        }
        const double fileMib = double(QFileInfo(QString::fromStdString(path)).size()) / (1 << 20);
        const OpenFigures open = OpenExercise(path, events);
        QFile::remove(QString::fromStdString(path));
        std::printf("exercise of %zu events, a file of %.1f MiB, opened into a fresh hidden window: %zu "
                    "items\n",
                    events, fileMib, open.items);
        std::printf("exercise_open_events: %zu\n", events);
        std::printf("exercise_open_ms: %.0f\n", open.ms);
        std::printf("exercise_open_peak_mib: %.1f\n", open.peakKib / 1024.0);
        return 0;
    }

    // The 10^6-event exercise first, while the process holds nothing else large.
    const BigExerciseFigures big = journalOnly ? BigExerciseFigures{} : MeasureBigExercise(1000000);
    const JournalFigures journal = MeasureJournal(100000);
    const auto printJournal = [&] {
        std::printf("journal of %zu events replayed into a hidden window: %zu items, median of 3 runs\n",
                    journal.events, journal.items);
        std::printf("journal_bytes_per_event: %.2f\n", journal.bytesPerEvent);
        std::printf("replay_1e5_ms: %.1f\n", journal.replayMs);
        std::printf(
            "debrief of 10^6 events built as a journal, against a plan of 20 lines, median of 3 runs\n");
        std::printf("debrief_1e6_events_ms: %.1f\n", MeasureDebrief(1000000));
    };
    const auto printExercise = [&] {
        std::printf(
            "exercise file of the same %zu events: written whole, then read, checked and replayed into a "
            "fresh window, median of 3 runs\n",
            journal.events);
        std::printf("exercise_save_1e5_ms: %.1f\n", journal.saveMs);
        std::printf("exercise_open_1e5_ms: %.1f\n", journal.openMs);
        std::printf("exercise_bytes_per_event: %.2f\n", journal.fileBytesPerEvent);
        std::printf("exercise of %zu events run live in a hidden window, its file of %.1f MiB read alone "
                    "and opened into a fresh hidden window (%zu items): peaks of the process, which held "
                    "%.1f MiB before\n",
                    big.events, big.fileMib, big.open.items, big.startKib / 1024.0);
        std::printf("exercise_live_1e6_peak_mib: %.1f\n", big.livePeakKib / 1024.0);
        std::printf("exercise_read_1e6_ms: %.0f\n", big.readMs);
        std::printf("exercise_read_1e6_peak_mib: %.1f\n", big.readPeakKib / 1024.0);
        std::printf("exercise_open_1e6_ms: %.0f\n", big.open.ms);
        std::printf("exercise_open_1e6_peak_mib: %.1f\n", big.open.peakKib / 1024.0);
    };
    if (journalOnly) {
        printJournal();
        return 0;
    }
    if (exerciseOnly) {
        printExercise();
        return 0;
    }

    // Start-up first, while this process is still small and the machine quiet: the trainer and an
    // empty window, each a child process, alternated.
    const StartupFigures startup = MeasureStartup(startupRuns);
    const double startupTrainer = startup.trainer;
    const double startupEmpty = startup.empty;
    const double startupLabel = startup.label;

    Exercise e;
    const long rss0 = StatusKib("VmRSS");
    const long items0 = e.Items();
    std::vector<Row> rows;
    for (const long target : {0L, 1000L, 10000L, 100000L, 1000000L}) {
        if (target > maxItems) {
            break;
        }
        e.FillTo(target);
        rows.push_back(Measure(e, 200));
    }
    const long rss1 = StatusKib("VmRSS");
    const long items1 = e.Items();
    const long peak = StatusKib("VmHWM");

    // The baseline holds the exercise's first 10^5 items, built once the exercise's own memory is read.
    double baselineTick = 0, baselineFull = 0, oursTick1e5 = 0, oursFull1e5 = 0;
    long baselineItems = 0;
    for (const Row& row : rows) {
        if (row.items >= 100000 && baselineTick == 0) {
            Baseline baseline(e, row.items);
            baselineItems = baseline.items;
            baselineTick = baseline.Tick(200);
            baselineFull = baseline.Full(10);
            oursTick1e5 = row.tick;
            oursFull1e5 = row.fullChart + row.fullTracing;
        }
    }

    const LogTickFigures logTick = MeasureTickWithLog(e, 5, 200);
    const double logOpenMs = LogOpenMs(*e.form, 1000000);

    const Row& first = rows.front();
    const Row& last = rows.back();
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\n%-10s %12s %12s %14s %16s\n", "items", "tick us", "fix us", "full chart us",
                "full tracing us");
    for (const Row& r : rows) {
        std::printf("%-10ld %12.1f %12.1f %14.1f %16.1f\n", r.items, r.tick, r.fix, r.fullChart,
                    r.fullTracing);
    }
    if (baselineTick > 0) {
        std::printf("QGraphicsScene of %ld items: tick %.1f us, full repaint of both views %.1f us\n",
                    baselineItems, baselineTick, baselineFull);
    }
    std::printf("start-up to first frame: trainer %.1f ms, empty window %.1f ms, a window with one label "
                "%.1f ms (medians of %d each)\n",
                startupTrainer * 1000, startupEmpty * 1000, startupLabel * 1000, startupRuns);
    std::printf("resident memory: %.1f MiB at %ld items, %.1f MiB at %ld items, peak %.1f MiB\n\n",
                rss0 / 1024.0, items0, rss1 / 1024.0, items1, peak / 1024.0);

    const char* scale = last.items >= 1000000 ? "1e6" : "max";
    std::printf("tick_ratio_%s_vs_0: %.3f\n", scale, ratio(last.tick, first.tick));
    std::printf("fix_ratio_%s_vs_0: %.3f\n", scale, ratio(last.fix, first.fix));
    std::printf("full_ratio_%s_vs_0: %.3f\n", scale,
                ratio(last.fullChart + last.fullTracing, first.fullChart + first.fullTracing));
    if (baselineTick > 0) {
        std::printf("tick_vs_baseline_1e5: %.4f\n", ratio(oursTick1e5, baselineTick));
        std::printf("full_vs_baseline_1e5: %.4f\n", ratio(oursFull1e5, baselineFull));
    }
    std::printf("startup_vs_empty_window: %.3f\n", ratio(startupTrainer, startupEmpty));
    std::printf("startup_vs_label_window: %.3f\n", ratio(startupTrainer, startupLabel));
    std::printf("bytes_per_item: %.1f\n",
                items1 > items0 ? (rss1 - rss0) * 1024.0 / double(items1 - items0) : 0.0);
    std::printf("peak_mib_%s: %.1f\n", scale, peak / 1024.0);
    std::printf("log: a tick %.1f us with it open over %ld rows, %.1f us closed (means of %d ticks each)\n",
                logTick.with, logTick.rows, logTick.without, 5 * 200);
    std::printf("log_open_1e6_ms: %.1f\n", logOpenMs);
    std::printf("tick_with_log_ratio: %.3f\n", ratio(logTick.with, logTick.without));
    printJournal();
    printExercise();
    printOverview();
    printRecovery();
    PrintClassFigures();
    printExchange();
    // The measurements before (the baseline scene, the log's records, the journal's exercises) leave
    // freed memory that the C library keeps; given back, the saves' figures are the saves' own.
    malloc_trim(0);
    MeasureExports(e);
    MeasureSheet();
    return 0;
}
