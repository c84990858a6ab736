// What a tick, a new fix and a full repaint cost as the chart fills up. The figures should stay flat
// as the number of plotted items grows: items are drawn once into the surface's cached layer.
//
// Run: build/bench/chart_bench (it sets the offscreen platform itself).

#include "SurfaceWidget.h"
#include "Survey.h"
#include "TApplication.h"
#include "TEllipse.h"
#include "TTabItem.h"
#include "Unit1.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// A window whose chart holds about `items` plotted items, spread along a zig-zag over the sheet.
struct FilledWindow {
    explicit FilledWindow(long items) {
        form = std::make_unique<TForm1>(nullptr);
        form->Show();
        QApplication::processEvents();
        Survey& s = form->Exercise();
        s.u = 90;
        long made = 0;
        while (made < items) {
            for (int i = 0; i < 30 && made < items; ++i) {
                s.Timer1Timer();
                s.Button1Click(); // a mark, its number, a depth and a track
                made += 4;
            }
            s.u = 360 - s.u + 180; // turn back across the sheet
            if (s.u >= 360) {
                s.u -= 360;
            }
        }
        surface = static_cast<SurfaceWidget*>(form->TabItem1->NativeWidget());
        surface->repaint();
        s.u = 0;
    }
    std::unique_ptr<TForm1> form;
    SurfaceWidget* surface = nullptr;
};

void BM_TickAndRepaint(benchmark::State& state) {
    FilledWindow w(state.range(0));
    Survey& s = w.form->Exercise();
    for (auto _ : state) {
        s.Timer1Timer();
        QApplication::processEvents(); // paints the marker's old and new place
        if (w.form->Ellipse1->Position.Y() < 0) {
            w.form->Ellipse1->Position.SetY(360);
        }
    }
    state.counters["items"] = double(w.surface->LayeredItemCount());
}

void BM_FixAndRepaint(benchmark::State& state) {
    FilledWindow w(state.range(0));
    Survey& s = w.form->Exercise();
    for (auto _ : state) {
        s.Button1Click();
        QApplication::processEvents();
    }
    state.counters["items"] = double(w.surface->LayeredItemCount());
}

void BM_FullRepaint(benchmark::State& state) {
    FilledWindow w(state.range(0));
    for (auto _ : state) {
        w.surface->repaint();
    }
    state.counters["items"] = double(w.surface->LayeredItemCount());
}

BENCHMARK(BM_TickAndRepaint)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FixAndRepaint)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRepaint)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TApplication application(argc, argv);
    Application->Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
