#pragma once

// A sheet as plain values and the files made from it. The copy is taken on the window's thread at the
// command; everything else here runs on any thread, so that a long save or print leaves the window
// answering while the exercise goes on. Qt-facing, private to keeping.

#include "DrawnPainting.h"
#include "SheetContent.h"

#include <QFont>
#include <QRectF>
#include <QTransform>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class QIODevice;
class QPagedPaintDevice;
class QPainter;
class TControl;

// One drawn control as it was when the copy was taken.
struct TSheetItem {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0; // own coordinates to the chart's
    float width = 0;
    float height = 0;
    float reach = 1; // how far its painting goes outside its box
    std::uint32_t textAt = 0;
    std::uint32_t textLength = 0;
    TDrawnKind kind = TDrawnKind::Nothing;

    QTransform ToChart() const { return QTransform(m11, m12, m21, m22, dx, dy); }
    // What its painting may touch, in chart coordinates.
    QRectF Bounds() const;
};

struct TSheetScene {
    QRectF extent;                 // the sheet together with every item, in whole chart units
    std::vector<TSheetItem> chart; // in drawing order: the sheet, the marker, the items
    bool hasTracing = false;
    TSheetItem tracingPanel;
    std::vector<TSheetItem> depths; // what lies on the tracing
    std::string texts;              // every label's text, one after the other
    QFont font;
    std::string program; // the window's caption
    std::string title;   // the title block's line

    QString TextOf(const TSheetItem& item) const;
};

// Copies what the content shows over several turns of the window's event loop, so that a sheet of a
// million items does not hold the window still: at once what may still change (the sheet, the
// marker, the tracing), then the items plotted before the command, a slice at a time, as an item
// never changes once plotted. The window's thread only.
class TSheetCopy {
public:
    TSheetCopy(const TSheetContent& content, std::string program, std::string title);
    TSheetCopy(const TSheetCopy&) = delete;
    TSheetCopy& operator=(const TSheetCopy&) = delete;
    // Copies up to count more items; true once all are copied.
    bool Continue(size_t count);
    // The items still to copy.
    size_t Left() const;
    // The copy, with its extent, once Continue has said it is whole.
    TSheetScene Take();

private:
    struct Root {
        const TControl* panel;
        QTransform hostToWindow;
        size_t next;
        size_t end; // the number of its children at the command
        std::vector<TSheetItem>* out;
    };
    TSheetItem Copy(const TControl* control, const QTransform& hostToWindow);
    void CopyTree(const TControl* control, const Root& root);

    TSheetScene m_scene;
    QTransform m_windowToChart;
    std::vector<Root> m_roots;
    QRectF m_bounds; // of everything copied so far
};

// The whole copy at once.
TSheetScene CopySheet(const TSheetContent& content, std::string program, std::string title);

// How far a job has got and whether it should stop; shared between the window and the worker.
struct TJobProgress {
    std::atomic<long> done{0};
    std::atomic<long> total{1};
    std::atomic<bool> cancelled{false};
};

// A PNG drawn at scale device pixels a unit is larger than this on a side, or in all.
constexpr long kMaxPngSide = 1'000'000;
constexpr long long kMaxPngPixels = 4'000'000'000LL;
struct TPixelSize {
    long long width = 0;
    long long height = 0;
};
TPixelSize PngPixelSize(const TSheetScene& scene, TTracingPlacement placement, double scale);

// Each writes the whole file to device; false when writing failed or the job was cancelled.
bool WritePng(QIODevice& device, const TSheetScene& scene, TTracingPlacement placement, double scale,
              TJobProgress& progress);
bool WriteSvg(QIODevice& device, const TSheetScene& scene, TTracingPlacement placement,
              TJobProgress& progress);
bool WritePdf(QIODevice& device, const TSheetScene& scene, TTracingPlacement placement,
              TJobProgress& progress);
// The pages of a PDF file or a print-out on a painter already begun on device.
bool PaintPages(QPainter& painter, QPagedPaintDevice& device, const TSheetScene& scene,
                TTracingPlacement placement, TJobProgress& progress);
void SetOrientation(QPagedPaintDevice& device, const QRectF& extent);
