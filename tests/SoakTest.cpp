// A long exercise on the real window: a million ticks through the timer's own event, a fix every few
// ticks, an end of line every few dozen, the course reversed now and then so the vessel stays on the
// sheet, and every tick painted. What a tick costs in CPU time and what an item costs in memory are
// measured over the first and the last tenth of the run; the test fails only if either more than
// doubles. LOVREMINA_SOAK_TICKS sets the number of ticks (1,000,000 unless set).

#include "support/TestWindow.h"

#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <unistd.h>

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

} // namespace

class SoakTest : public QObject {
    Q_OBJECT

private slots:
    void aMillionTicksCostTheSameAtTheEndAsAtTheStart() {
        const char* env = std::getenv("LOVREMINA_SOAK_TICKS");
        const long total = env && *env ? std::strtol(env, nullptr, 10) : 1000000;
        const long tenth = total / 10;
        QVERIFY(tenth > 0);

        TestWindow w;
        TForm1& f = w.Form();
        f.Timer1->SetInterval(1000 * 1000 * 1000); // every tick comes from here
        w.ClickSwitch();
        const auto items = [&] { return w.ItemsOn(f.Panel2).size() + w.ItemsOn(f.Panel5).size(); };

        struct Sample {
            double cpu, memory;
            size_t items;
        };
        Sample start{}, earlyEnd{}, lateStart{}, end{};
        long fixes = 0;
        long lines = 0;
        for (long tick = 0; tick < total; ++tick) {
            if (tick == 0) {
                start = {CpuSeconds(), ResidentBytes(), items()};
            } else if (tick == tenth) {
                earlyEnd = {CpuSeconds(), ResidentBytes(), items()};
            } else if (tick == total - tenth) {
                lateStart = {CpuSeconds(), ResidentBytes(), items()};
            }
            if (tick % 20 == 10) {
                // Turn about: across the sheet and back again.
                w.DragDial(QPointF((tick / 20) % 2 == 0 ? 300 : -300, 0));
            }
            w.Tick();
            if (tick % 5 == 4) {
                w.TakeFix();
                ++fixes;
            }
            if (tick % 47 == 46) {
                w.EndLine();
                ++lines;
            }
            QCoreApplication::processEvents(); // paints, as the event loop would between ticks
        }
        end = {CpuSeconds(), ResidentBytes(), items()};

        const double cpuEarly = (earlyEnd.cpu - start.cpu) / double(tenth) * 1e6;
        const double cpuLate = (end.cpu - lateStart.cpu) / double(tenth) * 1e6;
        const double memEarly = (earlyEnd.memory - start.memory) / double(earlyEnd.items - start.items);
        const double memLate = (end.memory - lateStart.memory) / double(end.items - lateStart.items);
        std::printf(
            "soak: %ld ticks, %ld fixes, %ld ends of line, %zu items; CPU per tick (fix and paint "
            "included) %.1f us in the first tenth, %.1f us in the last; memory per item %.0f B in the "
            "first tenth, %.0f B in the last; marker at %.0f,%.0f\n",
            total, fixes, lines, end.items, cpuEarly, cpuLate, memEarly, memLate,
            double(f.Ellipse1->Position.X()), double(f.Ellipse1->Position.Y()));
        QVERIFY2(cpuLate <= 2 * cpuEarly, "CPU per tick more than doubled");
        QVERIFY2(memLate <= 2 * std::max(memEarly, 1.0), "memory per item more than doubled");
        // The vessel stayed by the sheet, so the whole run was painted.
        QVERIFY(std::abs(f.Ellipse1->Position.X() - 96) < 400 &&
                std::abs(f.Ellipse1->Position.Y() - 360) < 400);
        QCOMPARE(w.ItemsOn(f.Panel2).size(), size_t(3 * fixes));
    }
};

QTEST_MAIN(SoakTest)
#include "SoakTest.moc"
