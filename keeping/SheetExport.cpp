#include "SheetExport.h"

#include "Canvas.h"
#include "Dispatch.h"
#include "Exception.h"
#include "NativeWidget.h"
#include "QtBridge.h"
#include "SaveFiles.h"
#include "Saving.h"
#include "TForm.h"
#include "TLine.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSvgGenerator>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kMargin = 10;  // units of free paper around everything drawn
constexpr double kPageGap = 20; // between the chart and the tracing in one picture
const QColor kPaper(Qt::white);
const QColor kBetweenPages(0xC8, 0xC8, 0xC8);

struct SheetFilter {
    const char* text;
    TSheetFormat format;
    TTracingPlacement placement;
};

const SheetFilter kFilters[] = {
    {"PDF: карта и калька на отдельных страницах (*.pdf)", TSheetFormat::Pdf, TTracingPlacement::SecondPage},
    {"PDF: калька поверх карты (*.pdf)", TSheetFormat::Pdf, TTracingPlacement::OverChart},
    {"PNG: калька под картой (*.png)", TSheetFormat::Png, TTracingPlacement::SecondPage},
    {"PNG: калька поверх карты (*.png)", TSheetFormat::Png, TTracingPlacement::OverChart},
    {"SVG: калька под картой (*.svg)", TSheetFormat::Svg, TTracingPlacement::SecondPage},
    {"SVG: калька поверх карты (*.svg)", TSheetFormat::Svg, TTracingPlacement::OverChart},
};

// A drawn control and the map from its own coordinates to the chart's.
struct Placed {
    const TControl* control;
    QTransform toChart;
};

// Everything a sheet shows, in chart coordinates.
struct Scene {
    QRectF extent;
    std::vector<Placed> chart; // in drawing order: the sheet, the marker, the items
    const TControl* tracingPanel = nullptr;
    QTransform tracingToChart;
    std::vector<Placed> depths; // what lies on the tracing
};

// Where a drawn control's own coordinates land in the window's client area.
QTransform ToWindow(const TControl* control) {
    const TControl* host = control->Parent();
    while (host && !host->IsNative()) {
        host = host->Parent();
    }
    QTransform t = ToQt(control->LocalToHost());
    if (host && NativeWidget(host)) {
        const QWidget* widget = NativeWidget(host);
        const QPoint origin = widget->mapTo(widget->window(), QPoint(0, 0));
        t *= QTransform::fromTranslate(origin.x(), origin.y());
    }
    return t;
}

void CollectDrawn(const TControl* parent, const QTransform& windowToChart, std::vector<Placed>& out) {
    for (const TControl* child : parent->Controls()) {
        if (child->IsNative() || !child->Visible()) {
            continue;
        }
        out.push_back({child, ToWindow(child) * windowToChart});
        CollectDrawn(child, windowToChart, out);
    }
}

Scene Collect(const TSheetContent& content) {
    Scene scene;
    const QTransform windowToChart = ToWindow(content.Chart).inverted();
    CollectDrawn(content.Chart, windowToChart, scene.chart);
    if (content.Tracing) {
        scene.tracingPanel = content.Tracing;
        scene.tracingToChart = ToWindow(content.Tracing) * windowToChart;
        CollectDrawn(content.Tracing, windowToChart, scene.depths);
    }
    QRectF extent;
    const auto unite = [&extent](const Placed& p) {
        extent = extent.united(p.toChart.mapRect(ToQt(p.control->PaintRect())));
    };
    std::for_each(scene.chart.begin(), scene.chart.end(), unite);
    std::for_each(scene.depths.begin(), scene.depths.end(), unite);
    if (scene.tracingPanel) {
        unite({scene.tracingPanel, scene.tracingToChart});
    }
    // Whole units, so that a picture's pixels line up with the chart's units.
    extent = extent.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    const double left = std::floor(extent.left());
    const double top = std::floor(extent.top());
    scene.extent = QRectF(left, top, std::ceil(extent.right()) - left, std::ceil(extent.bottom()) - top);
    return scene;
}

// A track line as one stroke rather than the pixel rows the screen needs.
void PaintLineAsVector(QPainter& painter, const TLine& line) {
    const TLine::Stroke s = TLine::StrokeFor(line.Width(), line.Height(), line.StrokeThickness(), 1.0);
    const QColor color = ToQtColor(line.StrokeColor());
    const double t = line.StrokeThickness();
    if (s.IsStub) {
        painter.fillRect(QRectF(s.StubX - t / 2, s.StubY - t / 2, t, t), color);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(color, t, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(s.X1, s.Y1), QPointF(s.X2, s.Y2));
}

enum class Kind { Raster, Vector };

void PaintPlaced(QPainter& painter, const Placed& placed, const QTransform& chartToPage, Kind kind) {
    painter.save();
    painter.setTransform(placed.toChart * chartToPage);
    const auto* line = dynamic_cast<const TLine*>(placed.control);
    if (line && kind == Kind::Vector) {
        PaintLineAsVector(painter, *line);
    } else if (placed.control) {
        TCanvas canvas(painter);
        placed.control->Paint(canvas);
    }
    painter.restore();
}

void PaintPaper(QPainter& painter, const Scene& scene, const QTransform& chartToPage) {
    painter.save();
    painter.setTransform(chartToPage);
    painter.fillRect(scene.extent, kPaper);
    painter.restore();
}

void PaintChart(QPainter& painter, const Scene& scene, const QTransform& chartToPage, Kind kind,
                TTracingPlacement placement) {
    PaintPaper(painter, scene, chartToPage);
    for (const Placed& placed : scene.chart) {
        PaintPlaced(painter, placed, chartToPage, kind);
    }
    if (placement == TTracingPlacement::OverChart) {
        for (const Placed& placed : scene.depths) {
            PaintPlaced(painter, placed, chartToPage, kind);
        }
    }
}

void PaintTracing(QPainter& painter, const Scene& scene, const QTransform& chartToPage, Kind kind) {
    PaintPaper(painter, scene, chartToPage);
    if (scene.tracingPanel) {
        PaintPlaced(painter, {scene.tracingPanel, scene.tracingToChart}, chartToPage, kind);
    }
    for (const Placed& placed : scene.depths) {
        PaintPlaced(painter, placed, chartToPage, kind);
    }
}

// A picture file holds both pages in one image, the tracing below the chart.
QSizeF PictureSize(const Scene& scene, TTracingPlacement placement) {
    const QSizeF page = scene.extent.size();
    return placement == TTracingPlacement::SecondPage ? QSizeF(page.width(), 2 * page.height() + kPageGap)
                                                      : page;
}

void PaintPicture(QPainter& painter, const Scene& scene, TTracingPlacement placement, Kind kind) {
    const QTransform chartToPage = QTransform::fromTranslate(-scene.extent.left(), -scene.extent.top());
    if (placement == TTracingPlacement::SecondPage) {
        painter.fillRect(QRectF(QPointF(0, 0), PictureSize(scene, placement)), kBetweenPages);
    }
    PaintChart(painter, scene, chartToPage, kind, placement);
    if (placement == TTracingPlacement::SecondPage) {
        PaintTracing(painter, scene,
                     chartToPage * QTransform::fromTranslate(0, scene.extent.height() + kPageGap), kind);
    }
}

bool WritePng(QIODevice& device, const Scene& scene, TTracingPlacement placement, double screenScale) {
    const double scale = 2 * screenScale;
    const QSizeF size = PictureSize(scene, placement);
    QImage image(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(kPaper);
    QPainter painter(&image);
    PaintPicture(painter, scene, placement, Kind::Raster);
    painter.end();
    return image.save(&device, "PNG");
}

bool WriteSvg(QIODevice& device, const Scene& scene, TTracingPlacement placement, const std::string& title,
              const std::string& description) {
    const QSizeF size = PictureSize(scene, placement);
    QSvgGenerator generator;
    generator.setOutputDevice(&device);
    generator.setSize(size.toSize());
    generator.setViewBox(QRectF(QPointF(0, 0), size));
    generator.setTitle(ToQt(title));
    generator.setDescription(ToQt(description));
    QPainter painter;
    if (!painter.begin(&generator)) {
        return false;
    }
    PaintPicture(painter, scene, placement, Kind::Vector);
    return painter.end();
}

void SetOrientation(QPagedPaintDevice& device, const Scene& scene) {
    device.setPageOrientation(scene.extent.width() > scene.extent.height() ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait);
}

// The pages of a PDF file or a print-out, each with its title block and the picture fitted below it.
bool PaintPages(QPainter& painter, QPagedPaintDevice& device, const Scene& scene, TTracingPlacement placement,
                const std::string& title) {
    const QRectF area(0, 0, device.width(), device.height());
    const double mm = device.logicalDpiY() / 25.4;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(9);
    const double titleHeight = QFontMetricsF(font, &device).height();
    const QRectF titleBox(area.left(), area.top(), area.width(), titleHeight);
    const QRectF pictureBox(area.left(), titleBox.bottom() + 3 * mm, area.width(),
                            area.height() - titleHeight - 3 * mm);
    const double scale =
        std::min(pictureBox.width() / scene.extent.width(), pictureBox.height() / scene.extent.height());
    const QPointF corner(pictureBox.left() + (pictureBox.width() - scene.extent.width() * scale) / 2,
                         pictureBox.top());
    const QTransform chartToPage = QTransform::fromTranslate(-scene.extent.left(), -scene.extent.top()) *
                                   QTransform::fromScale(scale, scale) *
                                   QTransform::fromTranslate(corner.x(), corner.y());
    const int pages = placement == TTracingPlacement::SecondPage ? 2 : 1;
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !device.newPage()) {
            return false;
        }
        painter.resetTransform();
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ToQt(title));
        if (page == 0) {
            PaintChart(painter, scene, chartToPage, Kind::Vector, placement);
        } else {
            PaintTracing(painter, scene, chartToPage, Kind::Vector);
        }
    }
    return true;
}

bool WritePdf(QIODevice& device, const Scene& scene, TTracingPlacement placement, const std::string& program,
              const std::string& title) {
    QPdfWriter writer(&device);
    writer.setCreator(ToQt(program));
    writer.setTitle(ToQt(title));
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    SetOrientation(writer, scene);
    QPainter painter;
    if (!painter.begin(&writer)) {
        return false;
    }
    const bool painted = PaintPages(painter, writer, scene, placement, title);
    return painter.end() && painted;
}

// Texts go on one line in the title block.
std::string OneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

} // namespace

TSheetExport::TSheetExport(TForm& form, TSheetContent content)
    : m_form(form), m_content(std::move(content)), m_dialogs(&SystemFileDialogs()) {}

TSheetExport::~TSheetExport() = default;

std::string TSheetExport::TitleLine() const {
    const std::string when =
        FromQt(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    std::string line = m_form.Caption() + " — " + when;
    if (m_content.Summary) {
        line += " — " + m_content.Summary();
    }
    return OneLine(line);
}

bool TSheetExport::Write(const std::string& path, TSheetFormat format, TTracingPlacement placement) {
    const Scene scene = Collect(m_content);
    const std::string title = TitleLine();
    const double screenScale = NativeWidget(&m_form)->devicePixelRatioF();
    return SaveWhole(path, "карту", [&](QIODevice& device) {
        switch (format) {
        case TSheetFormat::Png:
            return WritePng(device, scene, placement, screenScale);
        case TSheetFormat::Svg:
            return WriteSvg(device, scene, placement, m_form.Caption(), title);
        case TSheetFormat::Pdf:
            return WritePdf(device, scene, placement, m_form.Caption(), title);
        }
        return false;
    });
}

void TSheetExport::Save() {
    TFileRequest request;
    request.Title = "Сохранить карту";
    for (const SheetFilter& filter : kFilters) {
        request.Filters.emplace_back(filter.text);
    }
    request.FileName = "карта.pdf";
    const std::optional<TFileChoice> choice = ChooseFileToSave(*m_dialogs, NativeWidget(&m_form), request);
    if (!choice) {
        return;
    }
    const SheetFilter& filter = kFilters[std::clamp(choice->Filter, 0, int(std::size(kFilters)) - 1)];
    static const char* const suffixes[] = {"png", "svg", "pdf"};
    const std::string path = WithSuffix(choice->Path, suffixes[int(filter.format)], {"png", "svg", "pdf"});
    // A name that says its format wins over the filter's, which then only says where the tracing goes.
    const QString named = QFileInfo(ToQt(path)).suffix().toLower();
    TSheetFormat format = filter.format;
    for (int i = 0; i < 3; ++i) {
        if (named == QLatin1String(suffixes[i])) {
            format = TSheetFormat(i);
        }
    }
    if (MayReplace(*m_dialogs, NativeWidget(&m_form), path)) {
        Write(path, format, filter.placement);
    }
}

void TSheetExport::Print() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(ToQt(m_form.Caption()));
    SetOrientation(printer, Collect(m_content));
    if (!m_dialogs->ChoosePrinter(NativeWidget(&m_form), printer)) {
        return;
    }
    // The vessel went on while the dialog was open: print what is plotted now.
    const Scene scene = Collect(m_content);
    const std::string title = TitleLine();
    if (!printer.outputFileName().isEmpty()) {
        // Printing to a file ("Print to File (PDF)") writes the file in place, so a full disk would
        // leave a broken file where the old one was. The same pages go through the whole-file write
        // instead, drawn by a PDF writer with the layout, resolution and names the dialog left on the
        // printer. (It has no grey-scale setting in this Qt, and needs none: the sheet's colours are
        // greys.) The print dialog asked already whether to replace the file, about the name it writes.
        const std::string path = FromQt(printer.outputFileName());
        WriteWholeOrSay(path, "Не удалось напечатать карту в файл «" + path + "»", [&](QIODevice& device) {
            QPdfWriter writer(&device);
            writer.setPdfVersion(printer.pdfVersion());
            writer.setCreator(printer.creator().isEmpty() ? ToQt(m_form.Caption()) : printer.creator());
            writer.setTitle(printer.docName());
            writer.setResolution(printer.resolution());
            writer.setPageLayout(printer.pageLayout());
            QPainter painter;
            if (!painter.begin(&writer)) {
                return false;
            }
            const bool painted = PaintPages(painter, writer, scene, TTracingPlacement::SecondPage, title);
            return painter.end() && painted;
        });
        return;
    }
    const std::string target = FromQt(printer.printerName());
    QPainter painter;
    if (!painter.begin(&printer)) {
        ReportError(Exception("Не удалось напечатать карту на «" + target + "»: печать не началась"));
        return;
    }
    const bool painted = PaintPages(painter, printer, scene, TTracingPlacement::SecondPage, title);
    if (!painter.end() || !painted) {
        ReportError(Exception("Не удалось напечатать карту на «" + target + "»: печать прервана"));
    }
}
