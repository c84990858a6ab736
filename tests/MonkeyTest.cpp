// A seeded monkey on the real window: random clicks and drags (mostly on the controls), typing with
// Cyrillic and long pastes, Enter/Tab/Escape, resizes from 1x1 to 5000x5000, tab switches, timer ticks,
// the steering keys, the keeping commands (Ctrl+S, Ctrl+P, Ctrl+L, the log's save button, saving the
// exercise with Ctrl+Shift+S and the overview with Ctrl+M) with their dialogs answered
// from a script that is often a bad path, and answers to the error box. After every event it checks
// what must always hold.
//
// LOVREMINA_MONKEY_SEED picks the seed (else the clock) and LOVREMINA_MONKEY_EVENTS how many events to
// send (100,000 unless set). A failure names the seed and the event: the same seed with that many
// events replays it.

#include "support/TestDialogs.h"
#include "support/TestWindow.h"

#include "TPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>

namespace {

long EnvNumber(const char* name, long otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : otherwise;
}

struct Counts {
    size_t marks = 0, numbers = 0, captions = 0, tracks = 0, chartOther = 0, tracing = 0;
};

// Read from the panels' stores themselves: the monkey counts after every event, and a view of each
// item as a control would cost it the whole exercise over again each time.
Counts CountItems(TestWindow& w) {
    Counts c;
    const TItemStore& chart = w.Form().Panel2->Items();
    c.marks = chart.Count(TItemKind::Circle);
    c.tracks = chart.Count(TItemKind::Line);
    for (std::size_t i = 0; i < chart.Size(); ++i) {
        if (chart.Kind(i) == TItemKind::Label) {
            ++(chart.Text(i).rfind("г= ", 0) == 0 ? c.captions : c.numbers);
        }
    }
    // Controls parented on the chart after the form loaded: the exercise makes none.
    for (const TControl* child : w.Form().Panel2->Controls()) {
        c.chartOther += child->IsItem() ? 1 : 0;
    }
    c.tracing = w.Form().Panel5->Items().Size();
    return c;
}

QList<QMessageBox*> OpenBoxes() {
    QList<QMessageBox*> open;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            open.append(box);
        }
    }
    return open;
}

// Types text as a keyboard with that layout would: QTest spells only ASCII as keys, so the other
// letters go as key events that carry their text.
void TypeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 128) {
            QTest::keyClick(widget, char(c.unicode()));
            continue;
        }
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

const QString kLetters = QStringLiteral("0123456789$xX+- .,abcfgzГалсёЁжЩ<>&;'\"\t/");

QWidget* LogWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == QStringLiteral("LogWindow")) {
            return widget;
        }
    }
    return nullptr;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Where the keeping commands' dialogs are answered to: a folder with a file that exists, a named pipe,
// a symbolic link, a folder named like a file and a plain file to put a path under, and paths good and
// bad into it and elsewhere (/proc, a folder that is not there), with or without a suffix.
struct KeepingScript {
    QTemporaryDir dir;
    QString folder = dir.path();
    QByteArray named = "the file a link names\n";
    QStringList paths;

    KeepingScript() {
        WriteFile(folder + QStringLiteral("/target.pdf"), named);
        WriteFile(folder + QStringLiteral("/existing.pdf"), "an old sheet\n");
        WriteFile(folder + QStringLiteral("/plain"), "a plain file\n");
        [[maybe_unused]] const int linked =
            ::symlink("target.pdf", qPrintable(folder + QStringLiteral("/link.pdf")));
        ::mkfifo(qPrintable(folder + QStringLiteral("/fifo.pdf")), 0644);
        QDir().mkpath(folder + QStringLiteral("/folder.pdf"));
        for (const char* name : {"sheet", "sheet.svg", "existing.pdf", "log.csv", "fifo.pdf", "link.pdf",
                                 "folder.pdf", "missing/sheet.pdf", "plain/sheet.pdf"}) {
            paths << folder + QLatin1Char('/') + QLatin1String(name);
        }
        paths << QStringLiteral("/proc/sheet.pdf") << QString(); // the last a cancel
    }

    // What must hold after any command: nothing that is no file was written over or through, and no
    // temporary file was left behind.
    QString Broken() const {
        struct stat status {};
        if (::lstat(qPrintable(folder + QStringLiteral("/fifo.pdf")), &status) != 0 ||
            !S_ISFIFO(status.st_mode)) {
            return QStringLiteral("the named pipe was replaced");
        }
        const QFileInfo link(folder + QStringLiteral("/link.pdf"));
        if (!link.isSymLink() || link.symLinkTarget() != folder + QStringLiteral("/target.pdf")) {
            return QStringLiteral("the symbolic link was replaced");
        }
        if (Bytes(folder + QStringLiteral("/target.pdf")) != named) {
            return QStringLiteral("the file a link names was written through it");
        }
        if (!QFileInfo(folder + QStringLiteral("/folder.pdf")).isDir()) {
            return QStringLiteral("the folder was replaced");
        }
        for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System)) {
            if (name.startsWith(u'.') && name.endsWith(u'~')) {
                return QStringLiteral("a temporary file was left: ") + name;
            }
        }
        return {};
    }
};

} // namespace

class MonkeyTest : public QObject {
    Q_OBJECT

private slots:
    void randomEventsKeepTheExerciseWhole() {
        const quint64 seed = quint64(EnvNumber("LOVREMINA_MONKEY_SEED", QDateTime::currentMSecsSinceEpoch()));
        const long events = EnvNumber("LOVREMINA_MONKEY_EVENTS", 100000);
        std::mt19937_64 random(seed);
        std::printf("monkey: seed %llu, %ld events\n", static_cast<unsigned long long>(seed), events);
        std::fflush(stdout);

        TestWindow w;
        TForm1& f = w.Form();
        QWidget* window = w.Window();
        // Ticks come from the monkey only, so a seed replays the same run.
        f.Timer1->SetInterval(1000 * 1000 * 1000);
        int ticks = 0;
        f.Timer1->OnTimer = [&](TObject* sender) {
            ++ticks;
            f.Timer1Timer(sender);
        };
        const auto tick = [&] {
            QTimer* timer = QtTimer(f.Timer1);
            if (timer->isActive()) {
                QTimerEvent event(timer->timerId());
                QCoreApplication::sendEvent(timer, &event);
            }
        };

        // Answers an error box from inside its own event loop, sometimes after ticks under it.
        int mostBoxes = 0;
        int boxesAnswered = 0;
        std::mt19937 answers{unsigned(seed)};
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const QList<QMessageBox*> open = OpenBoxes();
            mostBoxes = std::max(mostBoxes, int(open.size()));
            if (open.empty()) {
                return;
            }
            QMessageBox* box = open.back();
            switch (answers() % 4) {
            case 0:
                tick(); // the vessel moves on under the box
                return;
            case 1:
                QTest::keyClick(box, Qt::Key_Return);
                break;
            case 2:
                QTest::keyClick(box, Qt::Key_Escape);
                break;
            default:
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                break;
            }
            ++boxesAnswered;
        });
        poll.start();

        // The keeping commands' dialogs, answered from their own generator of the seed's, so a seed
        // replays the same answers.
        KeepingScript script;
        std::mt19937 dialogAnswers{unsigned(seed) ^ 0x5eedu};
        QString dialogFolder; // where the last save dialog opened
        TestDialogs dialogs;
        dialogs.SaveAnswer = [&](const TFileRequest& request) -> std::optional<TFileChoice> {
            dialogFolder = ToQt(request.Folder);
            const QString path = script.paths[qsizetype(dialogAnswers() % unsigned(script.paths.size()))];
            if (path.isEmpty()) {
                return std::nullopt;
            }
            return TFileChoice{FromQt(path), int(dialogAnswers() % unsigned(request.Filters.size()))};
        };
        dialogs.PrintAnswer = [&]() -> std::optional<std::string> {
            const QString path = script.paths[qsizetype(dialogAnswers() % unsigned(script.paths.size()))];
            return path.isEmpty() ? std::nullopt : std::optional<std::string>(FromQt(path));
        };
        dialogs.ReplaceAnswer = [&](const std::string&) { return dialogAnswers() % 2 == 0; };
        f.Keeping().SetDialogs(dialogs);

        const std::vector<QWidget*> controls = {NativeWidget(f.Switch1),    NativeWidget(f.Button1),
                                                NativeWidget(f.Button2),    NativeWidget(f.Edit1),
                                                NativeWidget(f.SpinBox2),   NativeWidget(f.ArcDial1),
                                                NativeWidget(f.TabControl1)};
        const auto pick = [&](long n) { return long(random() % std::uint64_t(n)); };
        const auto pointIn = [&](QWidget* widget) {
            return QPoint(int(pick(std::max(1, widget->width()))), int(pick(std::max(1, widget->height()))));
        };
        const auto randomText = [&](long length) {
            QString text;
            for (long i = 0; i < length; ++i) {
                text += kLetters[int(pick(kLetters.size()))];
            }
            return text;
        };
        // The widget under a window point, as a real click would find it.
        const auto target = [&](QPoint p, QPoint& local) {
            QWidget* widget = window->childAt(p);
            widget = widget ? widget : window;
            local = widget->mapFrom(window, p);
            return widget;
        };

        std::deque<QString> recent;
        long counts[10] = {};
        const char* names[10] = {
            "clicks",  "drags",        "typed texts", "pastes",           "keys",
            "resizes", "tab switches", "tick events", "keeping commands", "turns by key"};
        constexpr int kinds = 10;
        constexpr int alwaysSent = 9; // the turns by key come only while the window is active
        // What one event left is what the next starts from: nothing runs between them.
        Counts before = CountItems(w);
        for (long event = 1; event <= events; ++event) {
            const TPointF markerBefore = f.Ellipse1->Position.Point();
            const int ticksBefore = ticks;
            const double course = w.S().Model().u;
            const double speed = double(f.SpinBox2->Value());
            const int answeredBefore = boxesAnswered;
            const int nBefore = w.S().Model().n;
            const int listBefore = f.ListBox1->Items().Count();

            QString what;
            bool keeping = false;
            size_t mayFix = 1;
            const long kind = pick(100);
            if (kind < 30) { // a click, mostly on a control
                QWidget* widget = nullptr;
                QPoint local;
                if (pick(4) != 0) {
                    widget = controls[size_t(pick(long(controls.size())))];
                    QPoint p = pointIn(widget);
                    widget = target(widget->mapTo(window, p), local);
                } else {
                    widget = target(pointIn(window), local);
                }
                what = QStringLiteral("click %1 at %2,%3")
                           .arg(widget->objectName())
                           .arg(local.x())
                           .arg(local.y());
                QTest::mouseClick(widget, Qt::LeftButton, {}, local);
                ++counts[0];
            } else if (kind < 40) { // a drag, mostly on the dial
                QWidget* start = pick(3) != 0 ? NativeWidget(f.ArcDial1) : window;
                const QPoint from = pointIn(start);
                const QPoint to = from + QPoint(int(pick(801)) - 400, int(pick(801)) - 400);
                what = QStringLiteral("drag %1 from %2,%3 to %4,%5")
                           .arg(start->objectName())
                           .arg(from.x())
                           .arg(from.y())
                           .arg(to.x())
                           .arg(to.y());
                QTest::mousePress(start, Qt::LeftButton, {}, from);
                QMouseEvent move(QEvent::MouseMove, QPointF(to), start->mapToGlobal(QPointF(to)),
                                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(start, &move);
                QTest::mouseRelease(start, Qt::LeftButton, {}, to);
                ++counts[1];
            } else if (kind < 52) { // typing into whatever has the focus
                QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
                const QString text = randomText(1 + pick(8));
                what = QStringLiteral("type \"%1\" into %2").arg(text, focus->objectName());
                TypeText(focus, text);
                // Each space typed on a focused "ОМС" presses it.
                mayFix = std::max<size_t>(1, size_t(text.count(u' ')));
                ++counts[2];
            } else if (kind < 53) { // a long paste
                QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
                const QString text = randomText(1 + pick(10000));
                what =
                    QStringLiteral("paste %1 characters into %2").arg(text.size()).arg(focus->objectName());
                QApplication::clipboard()->setText(text);
                QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
                ++counts[3];
            } else if (kind < 65) { // Enter, Tab, Escape and their like
                static const Qt::Key keys[] = {Qt::Key_Return,  Qt::Key_Enter,    Qt::Key_Tab,
                                               Qt::Key_Backtab, Qt::Key_Escape,   Qt::Key_Space,
                                               Qt::Key_Up,      Qt::Key_Down,     Qt::Key_Left,
                                               Qt::Key_Right,   Qt::Key_Backspace};
                // Now and then the steering keys: Ctrl with the arrows, and Shift for the larger turn. They
                // are shortcuts, which reach the window only while it is the active one: after a keeping
                // command brought it to the front and until a box or another window takes that. (Each
                // change of the active window repaints all of it, which over a long run would cost more
                // than the rest of the monkey.)
                static const Qt::KeyboardModifiers modifiers[] = {
                    Qt::NoModifier, Qt::NoModifier,      Qt::NoModifier,
                    Qt::NoModifier, Qt::NoModifier,      Qt::NoModifier,
                    Qt::NoModifier, Qt::NoModifier,      Qt::NoModifier,
                    Qt::NoModifier, Qt::ControlModifier, Qt::ControlModifier | Qt::ShiftModifier};
                QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
                const Qt::Key key = keys[pick(std::size(keys))];
                const Qt::KeyboardModifiers modifier = modifiers[pick(std::size(modifiers))];
                what = QStringLiteral("key %1 (modifiers %2) on %3")
                           .arg(int(key), 0, 16)
                           .arg(int(modifier), 0, 16)
                           .arg(focus->objectName());
                QTest::keyClick(focus, key, modifier);
                ++counts[4];
                if (w.S().Model().u != course) {
                    ++counts[9];
                }
            } else if (kind < 67) { // a resize: now and then anywhere from 1x1 to 5000x5000
                const auto side = [&] {
                    return int(std::lround(std::pow(5000.0, double(pick(1001)) / 1000)));
                };
                const QSize size =
                    pick(3) == 0 ? QSize(side(), side()) : QSize(400 + int(pick(800)), 400 + int(pick(600)));
                what = QStringLiteral("resize to %1x%2").arg(size.width()).arg(size.height());
                window->resize(size);
                ++counts[5];
            } else if (kind < 70) {
                const int index = int(pick(2));
                QWidget* header = NativeWidget(f.TabControl1);
                const TRectF r = f.TabControl1->HeaderRect(index);
                const QPoint p(int(r.Left + r.Width() / 2), int(r.Top + r.Height() / 2));
                what = QStringLiteral("tab %1").arg(index);
                QTest::mouseClick(header, Qt::LeftButton, {}, p);
                ++counts[6];
            } else if (kind == 99 && pick(4) == 0) { // a keeping command: one in 400 events
                static const char* const commands[] = {
                    "Ctrl+S", "Ctrl+P", "Ctrl+L", "the log's save button", "Ctrl+Shift+S", "Ctrl+M"};
                const long command = pick(std::size(commands));
                // An overview left open follows every tick; the trainee closes it before the next command.
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (top->isVisible() && top->objectName() == QStringLiteral("OverviewWindow")) {
                        top->close();
                    }
                }
                what = QStringLiteral("keeping: %1").arg(QLatin1String(commands[command]));
                QWidget* log = LogWindow();
                if (command == 3 && log) {
                    QTest::mouseClick(log->findChild<QPushButton*>(), Qt::LeftButton);
                } else {
                    // The keys work in the window that is active, as the trainee's would.
                    window->activateWindow();
                    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window, 1000);
                    static const Qt::Key keys[] = {Qt::Key_S, Qt::Key_P, Qt::Key_L,
                                                   Qt::Key_L, Qt::Key_S, Qt::Key_M};
                    QTest::keyClick(window, keys[command],
                                    command == 4 ? Qt::ControlModifier | Qt::ShiftModifier
                                                 : Qt::ControlModifier);
                }
                // A save or print runs beside the window; what it leaves is checked once it has ended.
                QTRY_VERIFY_WITH_TIMEOUT(!f.Keeping().Busy(), 60000);
                ++counts[8];
                keeping = true;
            } else {
                what = QStringLiteral("tick");
                tick();
                ++counts[7];
            }
            QCoreApplication::processEvents();

            recent.push_back(what);
            if (recent.size() > 8) {
                recent.pop_front();
            }
            const auto fail = [&](const QString& why) {
                QString log;
                for (const QString& line : recent) {
                    log += "\n  " + line;
                }
                return QStringLiteral("event %1 of seed %2: %3; replay with LOVREMINA_MONKEY_SEED=%2 "
                                      "LOVREMINA_MONKEY_EVENTS=%1; the last events:%4")
                    .arg(event)
                    .arg(seed)
                    .arg(why, log)
                    .toUtf8();
            };
#define CHECK(condition, why)                                                                                \
    if (!(condition)) {                                                                                      \
        QFAIL(fail(why).constData());                                                                        \
    }

            // The marker moves on a tick only, by one step along the course at the speed.
            const int ticked = ticks - ticksBefore;
            const TPointF marker = f.Ellipse1->Position.Point();
            const double dx = double(marker.X) - double(markerBefore.X);
            const double dy = double(marker.Y) - double(markerBefore.Y);
            // Several ticks only under an error box, which holds the course and the speed.
            CHECK(ticked <= 1 || boxesAnswered > answeredBefore, "more than one tick in an event");
            const double r = DegToRad(course);
            const double tolerance =
                1e-3 * (1 + ticked) +
                4e-7 * (1 + ticked) * std::max(std::fabs(double(marker.X)), std::fabs(double(marker.Y)));
            // A click that takes the focus from the speed box first puts its typed entry into effect, so
            // a tick under the box that click opened may go at the new speed.
            const auto stepped = [&](double v) {
                return std::fabs(dx - ticked * std::sin(r) * v) < tolerance &&
                       std::fabs(dy + ticked * std::cos(r) * v) < tolerance;
            };
            CHECK(stepped(speed) || stepped(double(f.SpinBox2->Value())),
                  QStringLiteral("%1 ticks moved the marker by %2,%3").arg(ticked).arg(dx).arg(dy));

            // Fix numbers, the fix lists and what was plotted.
            CHECK(w.S().Model().n >= 1, "n < 1");
            CHECK(f.ListBox1->Items().Count() == f.ListBox2->Items().Count(), "the fix lists differ");
            const Counts after = CountItems(w);
            const size_t fixes = after.marks - before.marks;
            CHECK(after.marks >= before.marks && fixes <= mayFix,
                  QStringLiteral("more fixes in an event than it could take: %1 marks before, %2 after, n %3 "
                                 "before, %4 after")
                      .arg(before.marks)
                      .arg(after.marks)
                      .arg(nBefore)
                      .arg(w.S().Model().n));
            CHECK(after.chartOther == 0, "an item of another kind on the chart");
            CHECK(after.numbers - before.numbers == fixes, "a fix without its number");
            CHECK(after.captions - before.captions + after.tracks - before.tracks == fixes,
                  "a fix without its caption or track");
            if (fixes >= 1) {
                CHECK((after.captions > before.captions) == (nBefore == 1),
                      "a caption where the line had fixes, or none on its first");
                CHECK(w.S().Model().n == nBefore + int(fixes) &&
                          f.ListBox1->Items().Count() == listBefore + int(fixes),
                      "a fix did not count");
            }
            CHECK(after.tracing >= before.tracing + fixes &&
                      after.tracing - before.tracing - fixes <= size_t(ticked),
                  "depths on the tracing that no fix or tick laid");
            CHECK(after.marks == after.numbers && after.marks == after.captions + after.tracks,
                  "the chart's items do not add up");
            CHECK(mostBoxes <= 1, "more than one error box open");
            CHECK(OpenBoxes().empty(), "an error box stayed open");
            if (keeping) {
                const QString broken = script.Broken();
                CHECK(broken.isEmpty(), broken);
                CHECK(!dialogFolder.startsWith(QStringLiteral("/proc")), "a save dialog opened in /proc");
            }
#undef CHECK
            before = after;
        }
        poll.stop();
        const Counts end = CountItems(w);
        QString ran;
        for (int i = 0; i < kinds; ++i) {
            ran += QStringLiteral("%1 %2, ").arg(counts[i]).arg(names[i]);
        }
        // A shortened run (the sanitizer pass sends fewer events) must still send every kind; the rarest
        // comes one time in four hundred.
        if (events >= 8000) {
            for (int i = 0; i < alwaysSent; ++i) {
                QVERIFY2(counts[i] > 0, qPrintable(QStringLiteral("no %1 was sent").arg(names[i])));
            }
        }
        std::printf(
            "monkey: seed %llu ran %ld events (%s%d ticks taken while running, %d error boxes answered); "
            "held after every "
            "one: no escape, marker steps, n >= 1, equal fix lists, items = %zu fixes (%zu captions, %zu "
            "tracks) + %zu soundings, at most one box (most seen %d)\n",
            static_cast<unsigned long long>(seed), events, qPrintable(ran), ticks, boxesAnswered, end.marks,
            end.captions, end.tracks, end.tracing - end.marks, mostBoxes);
    }
};

QTEST_MAIN(MonkeyTest)
#include "MonkeyTest.moc"
