#pragma once

// A sheet as plain values and the files made from it. The copy is taken on the window's thread at the
// command; everything else here runs on any thread, so that a long save or print leaves the window
// answering while the exercise goes on. Qt-facing, private to keeping.

#include "DrawnPainting.h"
#include "Geometry.h"
#include "PdfStream.h"
#include "SheetContent.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QTransform>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QIODevice;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class TControl;
class TPanel;

// One drawn control as it was when the copy was taken.
// A million of them make a sheet: single precision places an item within a hundredth of a unit
// 100 000 units out, far finer than paper or a picture shows.
struct TSheetItem {
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0; // own coordinates to the chart's
    float width = 0;
    float height = 0;
    float reach = 1; // how far its painting goes outside its box
    std::uint32_t textAt = 0;
    std::uint32_t textLength = 0;
    TDrawnKind kind = TDrawnKind::Nothing;
    bool hidden = false; // under an identical item drawn later; dropped from the copy

    QTransform ToChart() const { return QTransform(m11, m12, m21, m22, dx, dy); }
    // What its painting may touch, in chart coordinates.
    QRectF Bounds() const;
};

// What the title block says about the sheet, taken at the command.
struct TSheetTitle {
    std::string program; // the window's caption
    std::string line;    // the one line at the top of every page
    std::string version;
    std::string when; // the date and time of the command
    std::string trainee;
    std::string summary; // the lines run, the number of fixes and soundings
};

struct TSheetScene {
    QRectF extent;                 // the sheet together with every item, in whole chart units
    QRectF sheet;                  // the survey sheet's own area, in chart units
    std::vector<TSheetItem> chart; // in drawing order: the sheet, the marker, the items
    bool hasTracing = false;
    TSheetItem tracingPanel;
    std::vector<TSheetItem> depths; // what lies on the tracing
    std::string texts;              // every label's text, one after the other
    QFont font;
    TSheetTitle title;
    TSheetTable debrief;
    std::vector<TPlannedStroke> planned;
    SurveyRules::GroundFrame ground;

    QString TextOf(const TSheetItem& item) const;
};

// Copies what the content shows over several turns of the window's event loop, so that a sheet of a
// million items does not hold the window still: at once what may still change (the sheet, the
// marker, the tracing), then the items plotted before the command, a slice at a time, as an item
// never changes once plotted. The window's thread only.
class TSheetCopy {
public:
    TSheetCopy(const TSheetContent& content, TSheetTitle title);
    TSheetCopy(const TSheetCopy&) = delete;
    TSheetCopy& operator=(const TSheetCopy&) = delete;
    // Copies up to count more items; true once all are copied.
    bool Continue(size_t count);
    // The items still to copy.
    size_t Left() const;
    // The survey sheet's area, known from the start.
    QRectF Sheet() const;
    // The copy, with its extent, once Continue has said it is whole.
    TSheetScene Take();

private:
    // An item drawn exactly over an identical one, the same kind, size, place and text, leaves
    // nothing of the earlier one to see: a vessel that goes over the same ground again and again
    // plots the same marks there. The earlier one is dropped as the copy goes, which keeps the copy,
    // and the file, to what can be seen. Each root keeps an open-addressed table of where the
    // latest item of each look lies in its list.
    struct Looks {
        std::vector<std::uint32_t> places; // an index in the list + 1; 0 is free
        size_t used = 0;
        size_t hidden = 0;
    };
    struct Root {
        const TPanel* panel;
        QTransform hostToWindow;
        size_t next; // of its plotted items
        size_t end;  // the number of its plotted items at the command
        std::vector<TSheetItem>* out;
        Looks* looks;
    };
    TSheetItem Copy(const TControl* control, const QTransform& hostToWindow);
    TSheetItem CopyPlotted(const TPanel& panel, size_t index, const QTransform& hostToWindow);
    TSheetItem Placed(const QTransform& toHost, const QTransform& hostToWindow, float width, float height,
                      const TRectF& paintRect);
    void CopyTree(const TControl* control, const Root& root);
    void Add(const Root& root, const TSheetItem& item);
    size_t LookOf(const TSheetItem& item) const;
    bool SameLook(const TSheetItem& a, const TSheetItem& b) const;
    // Lets go of hidden items and builds the table anew with room for at least `room` looks.
    void Rebuild(const Root& root, size_t room);
    // Lets go of the texts of items no longer in the copy: a label plotted again and again over
    // the same place leaves one text, not one for each time.
    void KeepTextsShown();

    Looks m_chartLooks;
    Looks m_depthLooks;

    TSheetScene m_scene;
    QTransform m_windowToChart;
    std::vector<Root> m_roots;
    QRectF m_bounds; // of everything copied so far
};

// A track line as one stroke rather than the pixel rows the screen needs, in the item's coordinates.
void PaintLineAsVector(QPainter& painter, const TSheetItem& item);

// The whole copy at once.
TSheetScene CopySheet(const TSheetContent& content, TSheetTitle title);

// How far a job has got and whether it should stop; shared between the window and the worker.
struct TJobProgress {
    std::atomic<long> done{0};
    std::atomic<long> total{1};
    std::atomic<bool> cancelled{false};
};

// The paper a sheet is laid out on. An orientation left unset is chosen to suit the sheet.
struct TSheetPaper {
    QPageSize::PageSizeId size = QPageSize::A4;
    std::optional<QPageLayout::Orientation> orientation;
};
// The paper of the desktop's locale: Letter where the locale measures in inches, else A4.
TSheetPaper LocalPaper();

// A PNG holds the pages one under the other at this resolution, stated in the file.
constexpr int kPngDotsPerInch = 150;

// Each writes the whole file to device, the same pages a PDF holds; false when writing failed or the
// job was cancelled. A picture file holds the pages one under the other, grey between them.
bool WritePng(QIODevice& device, const TSheetScene& scene, TTracingPlacement placement,
              TJobProgress& progress, const TSheetPaper& paper = {});
bool WriteSvg(QIODevice& device, const TSheetScene& scene, TTracingPlacement placement,
              TJobProgress& progress, const TSheetPaper& paper = {});

// Where pages are painted: a paged device, or one page of a picture at a time. page is the printable
// area in device units; newPage ends a page and starts the next.
struct TPageTarget {
    QPaintDevice& device;
    QSizeF page;
    std::function<bool(QPainter&)> newPage;
};
bool PaintPages(QPainter& painter, const TPageTarget& target, const TSheetScene& scene,
                TTracingPlacement placement, TJobProgress& progress, int first = 1, int last = 0);
// The number of pages the sheet takes on a printable area of that size.
int PageCount(const TSheetScene& scene, TTracingPlacement placement, QSizeF printableMm);

// The pages of a PDF file or a print-out on a painter already begun on device, whose page layout is
// already set; only the pages numbered (from 1) within [first, last] are painted, with a new page
// between them. last 0 is the last page.
bool PaintPages(QPainter& painter, QPagedPaintDevice& device, const TSheetScene& scene,
                TTracingPlacement placement, TJobProgress& progress, int first = 1, int last = 0);
// The page layout of a sheet on paper: its size, 10 mm margins, and the orientation at which the
// sheet is drawn largest unless paper says which.
QPageLayout SheetPageLayout(const QRectF& sheet, const TSheetPaper& paper);
// The scale a sheet is drawn at on a page of that layout, in millimetres a chart unit.
double SheetScale(const QRectF& sheet, const QPageLayout& layout);
// "1:3000"
std::string ScaleText(double denominator);

bool WritePdf(QIODevice& device, const TSheetScene& scene, TTracingPlacement placement,
              TJobProgress& progress, const TSheetPaper& paper = {});
// The pages numbered within [first, last] (last 0 is the last page) as a PDF of that paper, resolution
// and names, written as they are painted.
bool WritePdf(QIODevice& device, const PdfStream::Settings& settings, const TSheetScene& scene,
              TTracingPlacement placement, TJobProgress& progress, int first = 1, int last = 0);
