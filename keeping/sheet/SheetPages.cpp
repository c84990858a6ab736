// The sheet on paper: the survey sheet whole on the first page at a stated scale, in a map frame with
// a grid, a scale bar, a north arrow, a legend and a title block; the depth tracing at the same scale;
// an overview of whatever lies beyond the map frame; the debrief table.
//
// Sections: scales · page geometry · what goes on which page · painting a page · the pages.

#include "SheetScene.h"

#include "QtBridge.h"
#include "TLine.h"
#include "TShape.h"

#include "PdfStream.h"
#include "PngStream.h"
#include "SvgStream.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// ---- Scales ----

constexpr double kMmPerPoint = 25.4 / 72;
// Every text on paper lies between these sizes, so that it reads and the sheet's parts keep their
// proportions at any scale.
constexpr double kSmallestPoint = 8;
constexpr double kLargestPoint = 12;

// The scales a sheet may be drawn at, largest first, in millimetres a chart unit: the round scales
// 1:N of survey sheets (1:500, 1:1000, 1:1500, 1:2000, 1:2500, 1:3000, …) for a chart unit of
// unitMetres on the ground. The largest keeps a label of the window's 12 px text within the largest
// size on paper.
struct LadderStep {
    double mmPerUnit;
    double denominator;
};
std::vector<LadderStep> Ladder(double unitMetres) {
    constexpr double kLargestMmPerUnit = 0.35;
    std::vector<LadderStep> ladder;
    for (int power = 0; power <= 16; ++power) {
        for (const double step : {1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 7.5}) {
            const double denominator = step * std::pow(10.0, power);
            const double mm = unitMetres * 1000 / denominator;
            if (mm <= kLargestMmPerUnit + 1e-12) {
                ladder.push_back({mm, denominator});
            }
        }
    }
    return ladder;
}

// The largest scale of the ladder at which size fits within room; the smallest when none does.
LadderStep FittingScale(QSizeF size, QSizeF room, double unitMetres) {
    const std::vector<LadderStep> ladder = Ladder(unitMetres);
    for (const LadderStep& s : ladder) {
        if (size.width() * s.mmPerUnit <= room.width() + 1e-9 &&
            size.height() * s.mmPerUnit <= room.height() + 1e-9) {
            return s;
        }
    }
    return ladder.back();
}

// A round length on the ground for a scale bar of at most `most` millimetres at 1:denominator, in
// metres.
double BarMetres(double denominator, double most) {
    double best = 1;
    for (int power = -2; power < 12; ++power) {
        for (const double step : {1.0, 2.0, 2.5, 5.0}) {
            const double metres = step * std::pow(10.0, power);
            if (metres * 1000 / denominator <= most) {
                best = metres;
            }
        }
    }
    return best;
}

// A length on the ground as a scale bar and a grid label say it.
QString MetresText(double metres) {
    if (metres >= 1000 && std::fmod(metres, 1000) == 0) {
        return QString::number(metres / 1000, 'f', 0) + QStringLiteral(" км");
    }
    return QString::number(metres, 'g', 12) + QStringLiteral(" м");
}

// ---- Page geometry, in millimetres from the printable area's corner ----

constexpr double kHeaderMm = 8;   // the title line and the page's name
constexpr double kFooterMm = 34;  // legend, north arrow, scale bar and title block under the map
constexpr double kEdgeMm = 8;     // the map frame's border strip, which carries the grid's coordinates
constexpr double kGridMinMm = 12; // grid lines at least this far apart
constexpr double kRowMm = 5.5;    // a row of the debrief table
constexpr double kHeadRowMm = 12; // the table's header, its titles wrapped on up to three lines
constexpr double kRuleMm = 10;    // the sentence on how a line passes, above the table
constexpr double kRemarksMm = 52; // the instructor's remarks, mark and signature, after the totals
constexpr double kPartGapMm = 5;  // between the parts of a table broken in two
constexpr double kNoteMm = 9;     // a sentence of the survey's checks under the totals, on up to two lines
constexpr double kTextPoint = 9;
// A little over the smallest size: a device sets its texts in whole pixels, and 8 points come out below
// 8 at 300 dots an inch.
constexpr double kSmallPoint = 8.2;

struct Geometry {
    QSizeF page;  // the printable area
    QRectF frame; // the map frame
    QRectF inner; // within its border strip, where the chart is drawn
    QRectF footer;
    double scale = 1;       // millimetres a chart unit
    double denominator = 1; // the scale is 1:denominator
    QTransform chartToMm;
    QRectF visible; // the chart's area that the inner frame shows
};

// fit is drawn whole in the frame; the frame shows as much of around besides as it can.
Geometry Lay(QSizeF page, double unitMetres, const QRectF& fit, const QRectF& around = {}) {
    Geometry g;
    g.page = page;
    g.frame = QRectF(0, kHeaderMm, page.width(), page.height() - kHeaderMm - kFooterMm);
    g.inner = g.frame.adjusted(kEdgeMm, kEdgeMm, -kEdgeMm, -kEdgeMm);
    g.footer = QRectF(0, g.frame.bottom() + 2, page.width(), kFooterMm - 2);
    const LadderStep step = FittingScale(fit.size(), g.inner.size(), unitMetres);
    g.scale = step.mmPerUnit;
    g.denominator = step.denominator;
    QPointF centre = fit.center();
    if (!around.isEmpty()) {
        const double halfWidth = g.inner.width() / g.scale / 2;
        const double halfHeight = g.inner.height() / g.scale / 2;
        const auto within = [](double want, double low, double high) {
            return low <= high ? std::clamp(want, low, high) : (low + high) / 2;
        };
        centre = QPointF(within(around.center().x(), fit.right() - halfWidth, fit.left() + halfWidth),
                         within(around.center().y(), fit.bottom() - halfHeight, fit.top() + halfHeight));
    }
    g.chartToMm = QTransform::fromTranslate(-centre.x(), -centre.y()) *
                  QTransform::fromScale(g.scale, g.scale) *
                  QTransform::fromTranslate(g.inner.center().x(), g.inner.center().y());
    g.visible = g.chartToMm.inverted().mapRect(g.inner);
    return g;
}

QSizeF PrintableMm(const QPageLayout& layout) {
    return layout.paintRect(QPageLayout::Millimeter).size();
}

// ---- What goes on which page ----

enum class PageKind { Map, Tracing, Overview, Table };

struct Page {
    PageKind kind;
    size_t firstRow = 0;
    size_t rows = 0;
};

// The debrief's parts, one under the other: its columns from, up to the next part's first.
std::vector<std::size_t> TableParts(const TSheetTable& table) {
    if (table.split > 0 && table.split < table.columns.size()) {
        return {0, table.split};
    }
    return {0};
}

// The rows of the debrief a page holds under the page's name and the rule, in every part.
size_t RowsAPage(const Geometry& g, std::size_t parts) {
    const double room = g.page.height() - kHeaderMm - kRuleMm - double(parts) * (kHeadRowMm + kPartGapMm);
    return size_t(std::max(1.0, std::floor(room / (double(parts) * kRowMm))));
}

QRectF PlannedBounds(const TSheetScene& scene) {
    QRectF all;
    for (const TPlannedStroke& s : scene.planned) {
        all =
            all.united(QRectF(QPointF(s.x1, s.y1), QPointF(s.x2, s.y2)).normalized().adjusted(-1, -1, 1, 1));
    }
    return all;
}

std::vector<Page> PagesOf(const TSheetScene& scene, TTracingPlacement placement, const Geometry& g) {
    std::vector<Page> pages{{PageKind::Map}};
    if (placement == TTracingPlacement::SecondPage && scene.hasTracing) {
        pages.push_back({PageKind::Tracing});
    }
    if (!g.visible.contains(scene.extent) || !g.visible.contains(PlannedBounds(scene))) {
        pages.push_back({PageKind::Overview});
    }
    const std::size_t parts = TableParts(scene.debrief).size();
    const size_t perPage = RowsAPage(g, parts);
    if (!scene.debrief.columns.empty()) {
        const size_t rows = scene.debrief.rows.size();
        for (size_t row = 0; row < rows || row == 0; row += perPage) {
            pages.push_back({PageKind::Table, row, std::min(perPage, rows - row)});
        }
        // The totals and the block the instructor signs close the table, on a page of their own when
        // the last rows leave no room for them.
        const double room = double((perPage - pages.back().rows) * parts) * kRowMm;
        const double notes = double(std::min(scene.debrief.notes.size(), TSheetTable::kSheetNotes)) * kNoteMm;
        if (room < double(parts) * kRowMm + notes + kRemarksMm) {
            pages.push_back({PageKind::Table, rows, 0});
        }
    }
    return pages;
}

// ---- Painting a page ----

// The keys of the places an overview has drawn on, open-addressed: eight bytes a key at most half
// full, where a node-based set would take some forty for each of a million.
class PlaceSet {
public:
    // False when the key was there already. Key 0 stands for itself by a flag of its own.
    bool Insert(std::uint64_t key) {
        if (key == 0) {
            return !std::exchange(m_zero, true);
        }
        if (2 * (m_used + 1) > m_keys.size()) {
            Grow();
        }
        const size_t mask = m_keys.size() - 1;
        for (size_t at = Mix(key) & mask;; at = (at + 1) & mask) {
            if (m_keys[at] == key) {
                return false;
            }
            if (m_keys[at] == 0) {
                m_keys[at] = key;
                ++m_used;
                return true;
            }
        }
    }

private:
    static size_t Mix(std::uint64_t key) {
        key ^= key >> 33U;
        key *= 0xFF51AFD7ED558CCDULL;
        key ^= key >> 33U;
        return size_t(key);
    }

    void Grow() {
        std::vector<std::uint64_t> old(std::max<size_t>(1024, 2 * m_keys.size()), 0);
        old.swap(m_keys);
        m_used = 0;
        for (const std::uint64_t key : old) {
            if (key != 0) {
                Insert(key);
            }
        }
    }

    std::vector<std::uint64_t> m_keys;
    size_t m_used = 0;
    bool m_zero = false;
};

// A line's name may be a long paste: a cell shows its start, and the table is measured and drawn
// without laying out the rest.
QString CellText(const std::string& text) {
    constexpr qsizetype kLongest = 64;
    QString cell = ToQt(text);
    if (cell.size() > kLongest) {
        cell.truncate(kLongest - 1);
        cell += QChar(0x2026);
    }
    return cell;
}

const QColor kGridColor(0xB4, 0xB4, 0xB4);
const QColor kPlannedColor(0x40, 0x40, 0x40);

QFont PaperFont(double points, bool bold = false) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

class PagePainter {
public:
    PagePainter(QPainter& painter, const TPageTarget& target, const TSheetScene& scene,
                TJobProgress& progress)
        : m_painter(painter), m_device(target.device), m_scene(scene), m_progress(progress),
          m_dpmm(target.device.logicalDpiX() / 25.4), m_page(target.page), m_target(target) {}

    double Dpmm() const { return m_dpmm; }

    QRectF Device(const QRectF& mm) const {
        return QRectF(mm.left() * m_dpmm, mm.top() * m_dpmm, mm.width() * m_dpmm, mm.height() * m_dpmm);
    }
    QPointF Device(QPointF mm) const { return mm * m_dpmm; }

    // Text in a box given in millimetres, at a size in points on paper.
    void Text(const QRectF& boxMm, int flags, const QString& text, double points, bool bold = false) {
        m_painter.save();
        m_painter.resetTransform();
        const QFont font = PaperFont(points, bold);
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
        const QRectF box = Device(boxMm);
        QString shown = text;
        if (flags & Qt::TextSingleLine) {
            shown = QFontMetricsF(font, &m_device).elidedText(text, Qt::ElideRight, box.width());
        }
        m_painter.drawText(box, flags, shown);
        m_painter.restore();
    }

    void Line(QPointF a, QPointF b, double widthMm, const QColor& color, Qt::PenStyle style = Qt::SolidLine) {
        m_painter.save();
        m_painter.resetTransform();
        m_painter.setPen(QPen(color, widthMm * m_dpmm, style, Qt::FlatCap));
        m_painter.drawLine(Device(a), Device(b));
        m_painter.restore();
    }

    void Frame(const QRectF& mm, double widthMm) {
        m_painter.save();
        m_painter.resetTransform();
        m_painter.setPen(QPen(Qt::black, widthMm * m_dpmm));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(Device(mm));
        m_painter.restore();
    }

    void Header(const QString& name) {
        const QRectF box(0, 0, m_page.width() / m_dpmm, kHeaderMm - 2);
        Text(box.adjusted(0, 0, -45, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             ToQt(m_scene.title.line), kTextPoint);
        Text(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, name, kTextPoint, true);
    }

    // The grid every so many metres on the ground inside the frame, under what is drawn; its eastings
    // and northings go in the border strip once the chart is drawn (labels), over whatever reaches
    // there. Northings grow up the sheet, eastings to the right.
    void Grid(const Geometry& g, bool labels) {
        const SurveyRules::GroundFrame& ground = m_scene.ground;
        double step = 1;
        for (int power = -2; power < 12 && step * 1000 / g.denominator < kGridMinMm; ++power) {
            for (const double m : {1.0, 2.0, 5.0}) {
                step = m * std::pow(10.0, power);
                if (step * 1000 / g.denominator >= kGridMinMm) {
                    break;
                }
            }
        }
        const double stepMm = step * 1000 / g.denominator;
        const double labelWidth = std::max(kEdgeMm * 2.5, stepMm - 1);
        const double west = ground.East(g.visible.left());
        const double east = ground.East(g.visible.right());
        for (long n = long(std::ceil(west / step)); double(n) * step <= east; ++n) {
            const double e = double(n) * step;
            const double at = g.chartToMm.map(QPointF(ground.ChartX(e), 0)).x();
            if (!labels) {
                Line(QPointF(at, g.inner.top()), QPointF(at, g.inner.bottom()), 0.1, kGridColor);
                continue;
            }
            for (const double y : {g.frame.top(), g.inner.bottom()}) {
                Text(QRectF(at - labelWidth / 2, y, labelWidth, kEdgeMm), Qt::AlignCenter, GridText(e),
                     kSmallPoint);
            }
        }
        const double south = ground.North(g.visible.bottom());
        const double north = ground.North(g.visible.top());
        for (long n = long(std::ceil(south / step)); double(n) * step <= north; ++n) {
            const double northing = double(n) * step;
            const double at = g.chartToMm.map(QPointF(0, ground.ChartY(northing))).y();
            if (!labels) {
                Line(QPointF(g.inner.left(), at), QPointF(g.inner.right(), at), 0.1, kGridColor);
                continue;
            }
            for (const double x : {g.frame.left(), g.inner.right()}) {
                EdgeText(QPointF(x + kEdgeMm / 2, at), GridText(northing), g);
            }
        }
        if (labels) {
            Frame(g.frame, 0.3);
            Frame(g.inner, 0.2);
        }
    }

    static QString GridText(double metres) {
        return QString::number(metres, 'f', metres == std::round(metres) ? 0 : 2);
    }

    // A coordinate in a side strip; one too long for it (a georeferenced northing) stands inside the
    // frame just above its grid line, at the frame's edge, as a map's long coordinates often do.
    void EdgeText(QPointF centreMm, const QString& text, const Geometry& g) {
        const double widthMm =
            QFontMetricsF(PaperFont(kSmallPoint), &m_device).horizontalAdvance(text) / m_dpmm;
        if (widthMm <= kEdgeMm - 0.5) {
            Text(QRectF(centreMm.x() - kEdgeMm / 2, centreMm.y() - kEdgeMm / 2, kEdgeMm, kEdgeMm),
                 Qt::AlignCenter, text, kSmallPoint);
            return;
        }
        const bool left = centreMm.x() < g.inner.center().x();
        const double x = left ? g.inner.left() + 0.5 : g.inner.right() - 0.5 - widthMm - 1;
        Text(QRectF(x, centreMm.y() - 4, widthMm + 1, 4),
             (left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignBottom, text, kSmallPoint);
    }

    // Legend, north arrow, scale bar and title block, under the map frame.
    void Footer(const Geometry& g, bool planned, bool withTitle, bool overviewFrame = false) {
        const QRectF f = g.footer;
        // The legend: every symbol the page shows, in two columns.
        const QRectF legend(f.left(), f.top(), std::min(78.0, f.width() * 0.4), f.height());
        Text(QRectF(legend.left(), legend.top(), legend.width(), 5), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Условные знаки"), kTextPoint, true);
        struct Entry {
            QString word;
            // 0 fix, 1 track, 2 caption, 3 depth, 4 vessel, 5 planned line, 6 the survey sheet, 7 the
            // map page's frame
            int symbol;
        };
        std::vector<Entry> entries = {{QStringLiteral("ОМС"), 0},           {QStringLiteral("галс"), 1},
                                      {QStringLiteral("подпись галса"), 2}, {QStringLiteral("глубина"), 3},
                                      {QStringLiteral("судно"), 4},         {QStringLiteral("планшет"), 6}};
        if (planned) {
            entries.push_back({QStringLiteral("плановый галс"), 5});
        }
        if (overviewFrame) {
            entries.push_back({QStringLiteral("рамка карты"), 7});
        }
        const std::size_t rows = (entries.size() + 1) / 2;
        const double rowMm = std::min(6.0, (legend.height() - 6) / double(rows));
        for (size_t i = 0; i < entries.size(); ++i) {
            const double column = i < rows ? 0 : 1;
            const double x = legend.left() + column * legend.width() / 2;
            const double y = legend.top() + 6 + double(i % rows) * rowMm;
            const QRectF symbol(x, y, 8, std::min(5.0, rowMm - 0.5));
            Symbol(entries[i].symbol, symbol);
            Text(QRectF(x + 10, y, legend.width() / 2 - 10, symbol.height()),
                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, entries[i].word, kSmallPoint);
        }
        // The north arrow: the course's 0° is up the sheet.
        const double arrowX = legend.right() + 8;
        Line(QPointF(arrowX, f.top() + 16), QPointF(arrowX, f.top() + 6), 0.4, Qt::black);
        Arrowhead(QPointF(arrowX, f.top() + 5));
        Text(QRectF(arrowX - 5, f.top(), 10, 4), Qt::AlignCenter, QStringLiteral("С"), kTextPoint, true);
        // The scale bar and the stated scale.
        const double barLeft = arrowX + 10;
        const double metres = BarMetres(g.denominator, 40);
        const double barMm = metres * 1000 / g.denominator;
        Line(QPointF(barLeft, f.top() + 12), QPointF(barLeft + barMm, f.top() + 12), 0.8, Qt::black);
        Line(QPointF(barLeft + barMm / 2, f.top() + 12), QPointF(barLeft + barMm, f.top() + 12), 0.5,
             Qt::white);
        for (const double x : {barLeft, barLeft + barMm}) {
            Line(QPointF(x, f.top() + 10.5), QPointF(x, f.top() + 13.5), 0.2, Qt::black);
        }
        Text(QRectF(barLeft - 5, f.top() + 5, 10, 4.5), Qt::AlignCenter, QStringLiteral("0"), kSmallPoint);
        Text(QRectF(barLeft + barMm - 10, f.top() + 5, 20, 4.5), Qt::AlignCenter, MetresText(metres),
             kSmallPoint);
        Text(QRectF(barLeft - 5, f.top() + 15, 60, 5), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Масштаб %1").arg(ToQt(ScaleText(g.denominator))), kTextPoint);
        // What the coordinates are: a chart unit's size, and the reference system when there is one.
        const SurveyRules::GroundFrame& ground = m_scene.ground;
        Text(QRectF(barLeft - 5, f.top() + 20, 60, 5), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             ground.Georeferenced()
                 ? ToQt(ground.crsName)
                 : QStringLiteral("Местная сетка, 1 ед. карты = %1").arg(MetresText(ground.unitMetres)),
             kSmallPoint);
        if (withTitle) {
            TitleBlock(QRectF(barLeft + 52, f.top(), f.right() - barLeft - 52, f.height()));
        }
    }

    void TitleBlock(const QRectF& box) {
        Frame(box, 0.3);
        QStringList lines;
        lines << ToQt(m_scene.title.program + " " + m_scene.title.version);
        lines << QStringLiteral("Дата: ") + ToQt(m_scene.title.when);
        if (!m_scene.title.trainee.empty()) {
            lines << QStringLiteral("Обучаемый: ") + ToQt(m_scene.title.trainee);
        }
        for (const QString& part : ToQt(m_scene.title.summary).split(QStringLiteral(" — "))) {
            lines << part;
        }
        const double line = std::min(5.0, (box.height() - 2) / double(lines.size()));
        for (int i = 0; i < lines.size(); ++i) {
            Text(QRectF(box.left() + 2, box.top() + 1 + i * line, box.width() - 4, line),
                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines[i], kTextPoint, i == 0);
        }
    }

    void Arrowhead(QPointF tip) {
        m_painter.save();
        m_painter.resetTransform();
        QPainterPath path;
        path.moveTo(Device(tip));
        path.lineTo(Device(tip + QPointF(-1.5, 4)));
        path.lineTo(Device(tip + QPointF(1.5, 4)));
        path.closeSubpath();
        m_painter.fillPath(path, Qt::black);
        m_painter.restore();
    }

    void Symbol(int symbol, const QRectF& mm) {
        const QPointF c = mm.center();
        switch (symbol) {
        case 0:
        case 4: {
            // The window's own painting of a fix mark and of the vessel, at a few millimetres.
            const double size = symbol == 0 ? 19 : 20;
            const double h = symbol == 0 ? 19 : 10;
            const double k = 4.0 / size;
            m_painter.save();
            m_painter.setTransform(QTransform::fromTranslate(-size / 2, -h / 2) *
                                   QTransform::fromScale(k, k) * QTransform::fromTranslate(c.x(), c.y()) *
                                   QTransform::fromScale(m_dpmm, m_dpmm));
            PaintDrawn(m_painter, symbol == 0 ? TDrawnKind::Circle : TDrawnKind::Ellipse, float(size),
                       float(h), {}, m_scene.font);
            m_painter.restore();
            break;
        }
        case 1:
            Line(QPointF(mm.left(), c.y()), QPointF(mm.right(), c.y()), 0.4, ToQtColor(TLine::StrokeColor()));
            break;
        case 2:
            Text(mm, Qt::AlignCenter, QStringLiteral("г="), kSmallPoint);
            break;
        case 3:
            Text(mm, Qt::AlignCenter, QStringLiteral("5"), kSmallPoint);
            break;
        case 5: {
            // Dashed, run from its number towards the arrow, as the plan's lines are numbered at their
            // start.
            Line(QPointF(mm.left() + 2, c.y()), QPointF(mm.right() - 1, c.y()), 0.3, kPlannedColor,
                 Qt::DashLine);
            Text(QRectF(mm.left() - 1, mm.top(), 3, mm.height()), Qt::AlignCenter, QStringLiteral("1"),
                 kSmallPoint);
            m_painter.save();
            m_painter.resetTransform();
            QPainterPath head;
            head.moveTo(Device(QPointF(mm.right(), c.y())));
            head.lineTo(Device(QPointF(mm.right() - 2, c.y() - 1)));
            head.lineTo(Device(QPointF(mm.right() - 2, c.y() + 1)));
            head.closeSubpath();
            m_painter.fillPath(head, kPlannedColor);
            m_painter.restore();
            break;
        }
        case 6:
            // The window's own sheet, grey with its border.
            m_painter.save();
            m_painter.resetTransform();
            m_painter.fillRect(Device(mm.adjusted(0, 0.5, 0, -0.5)), QColor(0xB4, 0xB4, 0xB4));
            m_painter.fillRect(Device(mm.adjusted(0.2, 0.7, -0.2, -0.7)), QColor(0xF4, 0xF4, 0xF4));
            m_painter.restore();
            break;
        default: {
            const QRectF r = mm.adjusted(0.5, 0.5, -0.5, -0.5);
            Line(r.topLeft(), r.topRight(), 0.3, Qt::black, Qt::DashDotLine);
            Line(r.topRight(), r.bottomRight(), 0.3, Qt::black, Qt::DashDotLine);
            Line(r.bottomRight(), r.bottomLeft(), 0.3, Qt::black, Qt::DashDotLine);
            Line(r.bottomLeft(), r.topLeft(), 0.3, Qt::black, Qt::DashDotLine);
            break;
        }
        }
    }

    // Draws items whose painting touches the visible area. Labels whose text the scale would make
    // smaller than the smallest size on paper are set at that size at their anchor, the top left of
    // their box; those it would make larger, at the largest. Geometry only leaves the texts out and
    // draws one of the items of a kind that fall on the same tenth of a millimetre.
    bool Items(const TSheetItem* items, size_t count, const Geometry& g, bool geometryOnly) {
        const QTransform toDevice = g.chartToMm * QTransform::fromScale(m_dpmm, m_dpmm);
        const double labelPoints = LabelPixels() * g.scale / kMmPerPoint;
        const double labelFactor = std::clamp(labelPoints, kSmallestPoint, kLargestPoint) / labelPoints;
        const QRectF reach = g.visible.adjusted(-40 * labelFactor, -40 * labelFactor, 0, 0);
        PlaceSet seen;
        const double cell = 0.1 / g.scale; // chart units a tenth of a millimetre
        for (size_t i = 0; i < count; ++i) {
            if (m_progress.cancelled.load(std::memory_order_relaxed)) {
                return false;
            }
            m_progress.done.fetch_add(1, std::memory_order_relaxed);
            const TSheetItem& item = items[i];
            if (item.kind == TDrawnKind::Nothing || (geometryOnly && item.kind == TDrawnKind::Label)) {
                continue;
            }
            const QRectF bounds = item.Bounds();
            if (!bounds.intersects(item.kind == TDrawnKind::Label ? reach : g.visible)) {
                continue;
            }
            if (geometryOnly) {
                // The box's edges in tenths of a millimetre, fifteen bits each: within any 3 m of
                // paper, two places never share a key.
                const auto at = [cell](double v) {
                    return std::uint64_t(std::int64_t(std::floor(v / cell)) & 0x7FFF);
                };
                const std::uint64_t key = (std::uint64_t(item.kind) << 60) ^ (at(bounds.left()) << 45) ^
                                          (at(bounds.top()) << 30) ^ (at(bounds.right()) << 15) ^
                                          at(bounds.bottom());
                if (!seen.Insert(key)) {
                    continue;
                }
            }
            // No save and restore around an item: each sets what it draws with, and a PDF page would
            // otherwise carry the page's clip again for every one of a million items.
            QTransform t = item.ToChart() * toDevice;
            if (item.kind == TDrawnKind::Label && labelFactor != 1) {
                t = QTransform::fromScale(labelFactor, labelFactor) * t;
            }
            m_painter.setTransform(t);
            switch (item.kind) {
            case TDrawnKind::Line:
                PaintLineAsVector(m_painter, item);
                break;
            case TDrawnKind::Label:
                // The label's box, its lines wrapped within its width and centred in its height, as
                // the window shows them; a line that runs out of the box is not cut on paper.
                m_painter.setFont(m_scene.font);
                m_painter.setPen(Qt::black);
                m_painter.drawText(QRectF(0, 0, item.width, item.height),
                                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextDontClip,
                                   m_scene.TextOf(item));
                break;
            default:
                PaintDrawn(m_painter, item.kind, item.width, item.height, {}, m_scene.font);
                break;
            }
        }
        m_painter.resetTransform();
        return true;
    }

    void Planned(const Geometry& g, bool withLabels) {
        if (m_scene.planned.empty()) {
            return;
        }
        const QTransform toDevice = g.chartToMm * QTransform::fromScale(m_dpmm, m_dpmm);
        m_painter.save();
        m_painter.resetTransform();
        m_painter.setPen(QPen(kPlannedColor, 0.3 * m_dpmm, Qt::DashLine, Qt::FlatCap));
        for (const TPlannedStroke& s : m_scene.planned) {
            m_painter.drawLine(toDevice.map(QPointF(s.x1, s.y1)), toDevice.map(QPointF(s.x2, s.y2)));
        }
        m_painter.restore();
        if (withLabels) {
            for (const TPlannedStroke& s : m_scene.planned) {
                const QPointF at = g.chartToMm.map(QPointF(s.x1, s.y1));
                if (g.inner.contains(at) && !s.label.empty()) {
                    Text(QRectF(at.x() - 10, at.y() - 5, 10, 5), Qt::AlignRight | Qt::AlignBottom,
                         ToQt(s.label), kSmallPoint);
                }
            }
        }
    }

    void Table(const Page& page, bool last) {
        const TSheetTable& table = m_scene.debrief;
        const double width = m_page.width() / m_dpmm;
        // The columns' widths are the same on every page of the table: measured once, over all rows and
        // the longest word of each title, which wraps.
        if (m_tableWidths.empty()) {
            const QFontMetricsF metrics(PaperFont(kTextPoint), &m_device);
            const QFontMetricsF bold(PaperFont(kTextPoint, true), &m_device);
            m_tableWidths.assign(table.columns.size(), 0);
            for (size_t c = 0; c < table.columns.size(); ++c) {
                double widest = 0;
                for (const QString& word : ToQt(table.columns[c]).split(QLatin1Char(' '))) {
                    widest = std::max(widest, bold.horizontalAdvance(word));
                }
                for (const std::vector<std::string>& row : table.rows) {
                    if (c < row.size()) {
                        widest = std::max(widest, metrics.horizontalAdvance(CellText(row[c])));
                    }
                }
                if (c < table.totals.size()) {
                    widest = std::max(widest, bold.horizontalAdvance(CellText(table.totals[c])));
                }
                m_tableWidths[c] = widest / m_dpmm + 3;
            }
        }
        double y = kHeaderMm;
        if (!table.rule.empty()) {
            Text(QRectF(0, y, width, kRuleMm - 1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                 ToQt(table.rule), kTextPoint);
        }
        y += kRuleMm;
        const std::vector<std::size_t> parts = TableParts(table);
        for (std::size_t part = 0; part < parts.size(); ++part) {
            // Each part leads with the line's name, so that a row reads on its own.
            std::vector<std::size_t> columns{0};
            const std::size_t end = part + 1 < parts.size() ? parts[part + 1] : table.columns.size();
            for (std::size_t c = std::max<std::size_t>(parts[part], 1); c < end; ++c) {
                columns.push_back(c);
            }
            double all = 0;
            for (const std::size_t c : columns) {
                all += m_tableWidths[c];
            }
            const double fit = all > width ? width / all : 1;
            const auto row = [&](const std::vector<std::string>& cells, bool bold, double height, int flags) {
                double x = 0;
                for (const std::size_t c : columns) {
                    const double w = m_tableWidths[c] * fit;
                    Text(QRectF(x + 0.5, y, w - 1, height), Qt::AlignLeft | flags,
                         c < cells.size() ? CellText(cells[c]) : QString(), kTextPoint, bold);
                    x += w;
                }
                y += height;
                Line(QPointF(0, y), QPointF(x, y), bold ? 0.3 : 0.1, Qt::black);
            };
            row(table.columns, true, kHeadRowMm, Qt::AlignBottom | Qt::TextWordWrap);
            for (size_t r = page.firstRow; r < page.firstRow + page.rows; ++r) {
                row(table.rows[r], false, kRowMm, Qt::AlignVCenter | Qt::TextSingleLine);
            }
            if (last && !table.totals.empty()) {
                row(table.totals, true, kRowMm, Qt::AlignVCenter | Qt::TextSingleLine);
            }
            y += kPartGapMm;
        }
        if (last) {
            for (std::size_t n = 0; n < std::min(table.notes.size(), TSheetTable::kSheetNotes); ++n) {
                Text(QRectF(0, y, width, kNoteMm), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     ToQt(table.notes[n]), kTextPoint);
                y += kNoteMm;
            }
            Remarks(y + 2, std::min(width, 180.0));
        }
    }

    // Where the instructor writes: remarks on three ruled lines, then the mark, the signature and
    // the date, each on a line of its own length.
    void Remarks(double y, double width) {
        const int flags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine;
        Text(QRectF(0, y, width, kRowMm), flags, QStringLiteral("Замечания преподавателя:"), kTextPoint,
             true);
        y += kRowMm;
        for (int i = 0; i < 3; ++i) {
            y += 7;
            Line(QPointF(0, y), QPointF(width, y), 0.15, Qt::black);
        }
        y += 10;
        const std::array<std::pair<const char*, double>, 3> fields{
            std::pair{"Оценка:", 0.0}, std::pair{"Подпись преподавателя:", 60.0}, std::pair{"Дата:", 135.0}};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const double x = fields[i].second * width / 180;
            const double end = i + 1 < fields.size() ? fields[i + 1].second * width / 180 - 4 : width;
            const QString label = QString::fromUtf8(fields[i].first);
            const double labelMm =
                QFontMetricsF(PaperFont(kTextPoint), &m_device).horizontalAdvance(label) / m_dpmm + 1.5;
            Text(QRectF(x, y - kRowMm, labelMm, kRowMm), flags, label, kTextPoint);
            Line(QPointF(x + labelMm, y), QPointF(end, y), 0.15, Qt::black);
        }
    }

private:
    double LabelPixels() const {
        const QFont& font = m_scene.font;
        return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
    }

    QPainter& m_painter;
    QPaintDevice& m_device;
    const TSheetScene& m_scene;
    TJobProgress& m_progress;
    double m_dpmm;
    QSizeF m_page;
    const TPageTarget& m_target;
    std::vector<double> m_tableWidths;
};

} // namespace

std::string ScaleText(double denominator) {
    return "1:" + FromQt(QString::number(denominator, 'f', 0));
}

double SheetScale(const QRectF& sheet, const QPageLayout& layout) {
    return Lay(PrintableMm(layout), 1, sheet).scale;
}

QPageLayout SheetPageLayout(const QRectF& sheet, const TSheetPaper& paper) {
    const QMarginsF margins(10, 10, 10, 10);
    const QPageSize size(paper.size);
    if (paper.orientation) {
        return QPageLayout(size, *paper.orientation, margins, QPageLayout::Millimeter);
    }
    const QPageLayout portrait(size, QPageLayout::Portrait, margins, QPageLayout::Millimeter);
    const QPageLayout landscape(size, QPageLayout::Landscape, margins, QPageLayout::Millimeter);
    const double p = SheetScale(sheet, portrait);
    const double l = SheetScale(sheet, landscape);
    if (p != l) {
        return p > l ? portrait : landscape;
    }
    return sheet.width() > sheet.height() ? landscape : portrait;
}

bool PaintPages(QPainter& painter, QPagedPaintDevice& device, const TSheetScene& scene,
                TTracingPlacement placement, TJobProgress& progress, int first, int last) {
    const TPageTarget target{device, QSizeF(device.width(), device.height()),
                             [&device](QPainter&) { return device.newPage(); }};
    return PaintPages(painter, target, scene, placement, progress, first, last);
}

int PageCount(const TSheetScene& scene, TTracingPlacement placement, QSizeF printableMm) {
    return int(PagesOf(scene, placement, Lay(printableMm, scene.ground.unitMetres, scene.sheet, scene.extent))
                   .size());
}

bool PaintPages(QPainter& painter, const TPageTarget& target, const TSheetScene& scene,
                TTracingPlacement placement, TJobProgress& progress, int first, int last) {
    PagePainter paint(painter, target, scene, progress);
    const QSizeF page(target.page.width() / paint.Dpmm(), target.page.height() / paint.Dpmm());
    const Geometry map = Lay(page, scene.ground.unitMetres, scene.sheet, scene.extent);
    const std::vector<Page> pages = PagesOf(scene, placement, map);
    if (last <= 0 || last > int(pages.size())) {
        last = int(pages.size());
    }
    first = std::max(first, 1);
    // The overview shows everything; its frame is the map's, its scale one that fits the extent.
    const Geometry overview = Lay(page, scene.ground.unitMetres, scene.extent.united(PlannedBounds(scene)));
    long total = 0;
    for (int p = first; p <= last; ++p) {
        switch (pages[size_t(p - 1)].kind) {
        case PageKind::Map:
            total += long(scene.chart.size()) +
                     (placement == TTracingPlacement::OverChart ? long(scene.depths.size()) : 0);
            break;
        case PageKind::Tracing:
            total += long(scene.depths.size()) + 1;
            break;
        case PageKind::Overview:
            total += long(scene.chart.size());
            break;
        case PageKind::Table:
            total += long(pages[size_t(p - 1)].rows);
            break;
        }
    }
    progress.total = std::max(1L, total);
    for (int p = first; p <= last; ++p) {
        // Items look at the flag as they go; a page of anything else is short, but a long exercise's
        // debrief runs to hundreds of them, which a cancelled job must not go on drawing.
        if (progress.cancelled.load(std::memory_order_relaxed) || (p > first && !target.newPage(painter))) {
            return false;
        }
        painter.resetTransform();
        const Page& at = pages[size_t(p - 1)];
        // Items are drawn within a frame, on a state saved for it.
        const auto clipTo = [&](const QRectF& frame) {
            painter.save();
            const QRectF device = paint.Device(frame);
            painter.setClipRect(device);
            return true;
        };
        const auto unclip = [&] {
            painter.restore();
            return true;
        };
        bool painted = true;
        switch (at.kind) {
        case PageKind::Map:
            paint.Header(QStringLiteral("Карта"));
            paint.Grid(map, false);
            painted = clipTo(map.inner) && paint.Items(scene.chart.data(), scene.chart.size(), map, false) &&
                      (placement == TTracingPlacement::SecondPage ||
                       paint.Items(scene.depths.data(), scene.depths.size(), map, false));
            paint.Planned(map, true);
            painted = unclip() && painted;
            paint.Grid(map, true);
            paint.Footer(map, !scene.planned.empty(), true);
            break;
        case PageKind::Tracing:
            paint.Header(QStringLiteral("Калька глубин"));
            paint.Grid(map, false);
            painted = clipTo(map.inner) && paint.Items(&scene.tracingPanel, 1, map, false) &&
                      paint.Items(scene.depths.data(), scene.depths.size(), map, false);
            painted = unclip() && painted;
            paint.Grid(map, true);
            paint.Footer(map, false, true);
            break;
        case PageKind::Overview:
            paint.Header(QStringLiteral("Обзор всего района"));
            painted =
                clipTo(overview.inner) && paint.Items(scene.chart.data(), scene.chart.size(), overview, true);
            paint.Planned(overview, false);
            painted = unclip() && painted;
            // Where the map page's frame lies.
            {
                const QRectF shown = overview.chartToMm.mapRect(map.visible).intersected(overview.inner);
                paint.Line(shown.topLeft(), shown.topRight(), 0.3, Qt::black, Qt::DashDotLine);
                paint.Line(shown.topRight(), shown.bottomRight(), 0.3, Qt::black, Qt::DashDotLine);
                paint.Line(shown.bottomRight(), shown.bottomLeft(), 0.3, Qt::black, Qt::DashDotLine);
                paint.Line(shown.bottomLeft(), shown.topLeft(), 0.3, Qt::black, Qt::DashDotLine);
            }
            paint.Frame(overview.inner, 0.2);
            paint.Footer(overview, !scene.planned.empty(), false, true);
            break;
        case PageKind::Table:
            paint.Header(QStringLiteral("Разбор галсов"));
            paint.Table(at, size_t(p) == pages.size());
            progress.done.fetch_add(long(at.rows), std::memory_order_relaxed);
            break;
        }
        if (!painted) {
            return false;
        }
    }
    return true;
}

bool WritePdf(QIODevice& device, const TSheetScene& scene, TTracingPlacement placement,
              TJobProgress& progress, const TSheetPaper& paper) {
    PdfStream::Settings settings;
    settings.layout = SheetPageLayout(scene.sheet, paper);
    settings.dotsPerInch = 300;
    settings.title = ToQt(scene.title.line);
    settings.author = ToQt(scene.title.trainee);
    settings.creator = ToQt(scene.title.program);
    return WritePdf(device, settings, scene, placement, progress);
}

bool WritePdf(QIODevice& device, const PdfStream::Settings& settings, const TSheetScene& scene,
              TTracingPlacement placement, TJobProgress& progress, int first, int last) {
    PdfStream pdf(device, settings);
    QPainter painter;
    if (!painter.begin(&pdf)) {
        return false;
    }
    const TPageTarget target{pdf, QSizeF(pdf.width(), pdf.height()),
                             [&pdf](QPainter&) { return pdf.NewPage(); }};
    const bool painted = PaintPages(painter, target, scene, placement, progress, first, last);
    return painter.end() && painted;
}

// ---- Picture files: the same pages, one under the other ----

namespace {

constexpr double kPageGapMm = 8; // grey between a picture's pages
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBetweenPages = 0xFFC8C8C8;

} // namespace

TSheetPaper LocalPaper() {
    TSheetPaper paper;
    if (QLocale::system().measurementSystem() == QLocale::ImperialUSSystem) {
        paper.size = QPageSize::Letter;
    }
    return paper;
}

// A page's printable area is painted into an image of its own, and its rows go to the file with the
// margins and the grey between pages added as they pass: the file's memory is one page's image
// whatever the number of pages.
bool WritePng(QIODevice& device, const TSheetScene& scene, TTracingPlacement placement,
              TJobProgress& progress, const TSheetPaper& paper) {
    const QPageLayout layout = SheetPageLayout(scene.sheet, paper);
    const QRect full = layout.fullRectPixels(kPngDotsPerInch);
    const QRect area = layout.paintRectPixels(kPngDotsPerInch);
    const int pages = PageCount(scene, placement, PrintableMm(layout));
    const int gap = int(std::lround(kPageGapMm * kPngDotsPerInch / 25.4));
    const long long height = (long long)pages * full.height() + (long long)(pages - 1) * gap;
    if (pages < 1 || height > INT_MAX) {
        return false;
    }
    QImage page(area.size(), QImage::Format_RGB32);
    const int perMetre = int(std::lround(kPngDotsPerInch / 0.0254));
    page.setDotsPerMeterX(perMetre);
    page.setDotsPerMeterY(perMetre);
    page.fill(Qt::white);

    PngStream png(device);
    if (!png.Begin(full.width(), int(height), kPngDotsPerInch)) {
        return false;
    }
    std::vector<std::uint32_t> row(size_t(full.width()), kWhite);
    const auto rowsOf = [&](std::uint32_t colour, int count) {
        std::fill(row.begin(), row.end(), colour);
        for (int i = 0; i < count; ++i) {
            if (!png.WriteRow(reinterpret_cast<const unsigned char*>(row.data()))) {
                return false;
            }
        }
        return true;
    };
    int written = 0;
    const auto pageDone = [&]() {
        if (written > 0 && !rowsOf(kBetweenPages, gap)) {
            return false;
        }
        ++written;
        if (!rowsOf(kWhite, area.top())) {
            return false;
        }
        std::fill(row.begin(), row.end(), kWhite);
        for (int y = 0; y < area.height(); ++y) {
            std::memcpy(row.data() + area.left(), page.constScanLine(y), size_t(area.width()) * 4);
            if (!png.WriteRow(reinterpret_cast<const unsigned char*>(row.data()))) {
                return false;
            }
        }
        return rowsOf(kWhite, full.height() - area.top() - area.height());
    };
    QPainter painter;
    if (!painter.begin(&page)) {
        return false;
    }
    const TPageTarget target{page, QSizeF(area.size()), [&](QPainter& p) {
                                 if (!pageDone()) {
                                     return false;
                                 }
                                 p.save();
                                 p.resetTransform();
                                 p.setClipping(false);
                                 p.fillRect(QRect(QPoint(0, 0), area.size()), Qt::white);
                                 p.restore();
                                 return true;
                             }};
    const bool painted = PaintPages(painter, target, scene, placement, progress);
    painter.end();
    return painted && pageDone() && written == pages && png.End();
}

bool WriteSvg(QIODevice& device, const TSheetScene& scene, TTracingPlacement placement,
              TJobProgress& progress, const TSheetPaper& paper) {
    SvgStream::Settings settings;
    settings.layout = SheetPageLayout(scene.sheet, paper);
    settings.pages = PageCount(scene, placement, PrintableMm(settings.layout));
    settings.pageGapMm = kPageGapMm;
    settings.title = ToQt(scene.title.program);
    settings.description = ToQt(scene.title.line);
    SvgStream svg(device, settings);
    QPainter painter;
    if (!painter.begin(&svg)) {
        return false;
    }
    const TPageTarget target{svg, QSizeF(svg.width(), svg.height()),
                             [&svg](QPainter&) { return svg.NewPage(); }};
    const bool painted = PaintPages(painter, target, scene, placement, progress);
    return painter.end() && painted;
}
