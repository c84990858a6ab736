#include "OverviewWindow.h"

#include "Dispatch.h"
#include "Survey.h"

// [Sections] the items as the view draws them; the view widget with its cached image; the window with
// its time line; the public face.

#include "CommandBinding.h"
#include "Exception.h"
#include "ExerciseReplay.h"
#include "NativeWidget.h"
#include "NumberTexts.h"
#include "QtBridge.h"
#include "ScreenFit.h"
#include "SurveyJournal.h"
#include "TForm.h"
#include "TPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>

using SurveyRules::ModelItem;

namespace {

// ---- The items as the view draws them -------------------------------------------------------------

constexpr double kLabelPixels = 12;   // a label's text height in chart units, as the chart shows it
constexpr double kFollowMargin = 0.1; // the vessel is brought back before it is this near an edge
constexpr double kFitMargin = 0.15;   // fitted while following, the vessel is this far from the edges
constexpr double kLeastScale = 1e-3;  // view units a chart unit, zoomed out as far as the view goes
constexpr int kMaxDamageRects = 16;   // past this many new items at once, the whole view repaints
const QColor kPaper(Qt::white);
const QColor kSheetFrame(0x80, 0x80, 0x80);
const QColor kMarkFill(0xE0, 0xE0, 0xE0);
const QColor kPlan(0x3C, 0x64, 0xB4); // the plan's blue, as the chart draws it

ModelItem::Kind KindOf(TItemKind kind) {
    switch (kind) {
    case TItemKind::Circle:
        return ModelItem::Kind::Mark;
    case TItemKind::Line:
        return ModelItem::Kind::Track;
    case TItemKind::Label:
        break;
    }
    return ModelItem::Kind::Label;
}

// An item in the rules' terms, as the chart or the tracing holds it.
ModelItem Described(const TItemStore& items, std::size_t index) {
    ModelItem item;
    item.kind = KindOf(items.Kind(index));
    const TPointF at = items.Position(index);
    item.position = {at.X, at.Y};
    item.rotation = items.RotationAngle(index);
    if (item.kind == ModelItem::Kind::Label) {
        item.text = items.Text(index);
    } else {
        item.width = items.Width(index);
        item.height = items.Height(index);
    }
    return item;
}

// A label's box is its text's, which the rules do not size: a generous guess in chart units is enough to
// fit and to damage by.
QRectF LabelBox(QPointF at, std::size_t characters) {
    return {at, QSizeF(7.0 * double(std::max<std::size_t>(characters, 1)) + 2, kLabelPixels + 4)};
}

// The area an item covers in chart units; offset moves the tracing's items onto the sheet.
QRectF ItemBox(const ModelItem& item, QPointF offset) {
    const QPointF at = QPointF(item.position.x, item.position.y) + offset;
    switch (item.kind) {
    case ModelItem::Kind::Mark:
        return {at, QSizeF(item.width, item.height)};
    case ModelItem::Kind::Track: {
        // A track turns about its first end, the newer fix's centre.
        const QTransform turn = QTransform().translate(at.x(), at.y()).rotate(item.rotation);
        return turn.mapRect(QRectF(0, 0, 1, item.height));
    }
    case ModelItem::Kind::Label:
        break;
    }
    return LabelBox(at, item.text.size());
}

// The texts and the fix mark pre-drawn at the view's scale, one image per distinct text (depths are ten
// digits, fix numbers restart each line), so a full redraw of many items is a blit each.
class ItemImages {
public:
    void Reset(double pixelSize, qreal dpr) {
        m_images.clear();
        m_mark = QImage();
        m_font = QFont();
        m_font.setPixelSize(std::max(6, int(std::lround(pixelSize))));
        m_dpr = dpr;
    }
    const QImage& For(const std::string& text) {
        const QString key = ToQt(text);
        auto it = m_images.find(key);
        if (it == m_images.end()) {
            const QFontMetrics metrics(m_font);
            const QSize size(std::max(1, metrics.horizontalAdvance(key)), std::max(1, metrics.height()));
            QImage image(size * m_dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(m_dpr);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setFont(m_font);
            painter.setPen(Qt::black);
            painter.drawText(QPointF(0, metrics.ascent()), key);
            painter.end();
            it = m_images.insert(key, image);
        }
        return *it;
    }

    // A fix mark of a size on the screen; they are all one size, so this is one image.
    const QImage& Mark(QSizeF size) {
        if (m_mark.isNull() || size != m_markSize) {
            m_markSize = size;
            m_mark = QImage((size + QSizeF(1, 1)).toSize() * m_dpr, QImage::Format_ARGB32_Premultiplied);
            m_mark.setDevicePixelRatio(m_dpr);
            m_mark.fill(Qt::transparent);
            QPainter painter(&m_mark);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(kMarkFill);
            painter.drawEllipse(QRectF(QPointF(0.5, 0.5), size));
        }
        return m_mark;
    }

private:
    QImage m_mark;
    QSizeF m_markSize;
    QHash<QString, QImage> m_images;
    QFont m_font;
    qreal m_dpr = 1;
};

// ---- The view -------------------------------------------------------------------------------------

// Where the items come from: the chart's own items while live, the replay's prefix of them at a moment.
class ItemSource {
public:
    virtual ~ItemSource() = default;
    virtual std::size_t ChartCount() const = 0;
    virtual std::size_t TracingCount() const = 0;
    virtual ModelItem Chart(std::size_t index) const = 0;
    virtual ModelItem Tracing(std::size_t index) const = 0;
};

// Items by the cells of a grid of chart units that their boxes reach into, so that a pan draws only the
// items that came into view rather than all of them. Items only accumulate, so it grows with the source
// and starts over when the source is another or lost items (a seek back).
class ItemGrid {
public:
    void Clear() {
        m_cells.clear();
        m_wide.clear();
        m_count = 0;
    }
    std::size_t Count() const { return m_count; }

    void Add(const QRectF& box) {
        const std::uint32_t index = static_cast<std::uint32_t>(m_count++);
        const QRect cells = Cells(box);
        if (std::int64_t(cells.width()) * cells.height() > kMostCells) {
            m_wide.push_back(index); // a track across half the world is looked at by every query
            return;
        }
        for (int y = cells.top(); y <= cells.bottom(); ++y) {
            for (int x = cells.left(); x <= cells.right(); ++x) {
                m_cells[Key(x, y)].push_back(index);
            }
        }
    }

    // The items whose boxes may reach into area, each once, in the order they were laid; only those
    // below count, so that a source that shrank is read as it stands.
    void Into(const QRectF& area, std::size_t count, std::vector<std::uint32_t>& found) const {
        const QRect cells = Cells(area);
        if (std::int64_t(cells.width()) * cells.height() > kMostCells) {
            for (std::size_t i = 0; i < std::min(count, m_count); ++i) {
                found.push_back(std::uint32_t(i));
            }
            return;
        }
        for (int y = cells.top(); y <= cells.bottom(); ++y) {
            for (int x = cells.left(); x <= cells.right(); ++x) {
                if (const auto cell = m_cells.find(Key(x, y)); cell != m_cells.end()) {
                    found.insert(found.end(), cell->second.begin(), cell->second.end());
                }
            }
        }
        found.insert(found.end(), m_wide.begin(), m_wide.end());
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        found.erase(std::lower_bound(found.begin(), found.end(), std::uint32_t(std::min(count, m_count))),
                    found.end());
    }

private:
    static constexpr double kCell = 64;
    static constexpr std::int64_t kMostCells = 4096;

    static QRect Cells(const QRectF& box) {
        const auto cell = [](double v) { return int(std::clamp(std::floor(v / kCell), -1e9, 1e9)); };
        return QRect(QPoint(cell(box.left()), cell(box.top())),
                     QPoint(cell(box.right()), cell(box.bottom())));
    }
    static std::int64_t Key(int x, int y) { return (std::int64_t(x) << 32) ^ std::uint32_t(y); }

    std::unordered_map<std::int64_t, std::vector<std::uint32_t>> m_cells;
    std::vector<std::uint32_t> m_wide;
    std::size_t m_count = 0;
};

// The extent of the first items of a source, kept as it grows with a copy every so many items, so that
// the extent of any prefix of them (the lines of a moment of a replay) costs at most that many boxes.
class ExtentIndex {
public:
    void Clear() { *this = {}; }
    std::size_t Count() const { return m_count; }
    void Add(const QRectF& box) {
        if (m_count % kEvery == 0) {
            m_kept.push_back(m_all);
        }
        m_all = m_all.united(box);
        ++m_count;
    }
    // The extent of the first count items, given the boxes of those past the last copy; null for none.
    template <class BoxOf> QRectF Of(std::size_t count, BoxOf boxOf) const {
        if (count >= m_count) {
            return m_all;
        }
        QRectF extent = m_kept[count / kEvery];
        for (std::size_t i = count / kEvery * kEvery; i < count; ++i) {
            extent = extent.united(boxOf(i));
        }
        return extent;
    }

private:
    static constexpr std::size_t kEvery = 1024;
    std::vector<QRectF> m_kept; // the i-th is the extent of the first i * kEvery items
    QRectF m_all;
    std::size_t m_count = 0;
};

class OverviewView : public QWidget {
public:
    explicit OverviewView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("OverviewView"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(160, 120);
    }

    // Everything the view needs to know; set by the window before it asks for a sync.
    const ItemSource* source = nullptr;
    QRectF sheet;          // in chart units
    QPointF tracingOffset; // where the tracing's origin lies on the chart
    QRectF vessel;         // the marker's box, unturned, in chart units
    double vesselRotation = 0;
    bool depths = true;
    bool following = true;
    bool keepLines = false; // replaying: while following, every line of the moment shown stays in view
    std::vector<TPlannedStroke> plan; // in chart units
    std::function<void()> onFitAll;

    QTransform toView; // chart units to the view's

    void Invalidate() {
        m_cacheValid = false;
        update();
    }

    // Draws what the source gained into the cached image and repaints what moved; draws everything again
    // when the source lost items (a seek back) or the cache is gone.
    void Sync() {
        if (!source) {
            return;
        }
        if (following) {
            Follow();
        }
        if (!m_cacheValid) {
            update();
            DamageVessel();
            return;
        }
        const std::size_t chart = source->ChartCount();
        const std::size_t tracing = depths ? source->TracingCount() : 0;
        if (chart < m_drawnChart || tracing < m_drawnTracing) {
            m_indexed = nullptr;
            Invalidate();
            return;
        }
        if (chart > m_drawnChart || tracing > m_drawnTracing) {
            int damage = 0;
            QPainter painter(&m_cache);
            const auto drawNew = [&](const ModelItem& item, QPointF offset) {
                DrawItem(painter, item, offset);
                if (damage >= 0 && ++damage <= kMaxDamageRects) {
                    update(toView.mapRect(ItemBox(item, offset)).toAlignedRect().adjusted(-2, -2, 2, 2));
                } else {
                    damage = -1;
                }
            };
            for (; m_drawnChart < chart; ++m_drawnChart) {
                drawNew(source->Chart(m_drawnChart), {});
            }
            for (; m_drawnTracing < tracing; ++m_drawnTracing) {
                drawNew(source->Tracing(m_drawnTracing), tracingOffset);
            }
            if (damage < 0) {
                update();
            }
        }
        DamageVessel();
    }

    // Scales and centres so that the sheet, every item and the vessel fit.
    void Fit() {
        if (!source) {
            return;
        }
        QRectF extent = sheet.united(vessel);
        for (const TPlannedStroke& s : plan) {
            extent = extent.united(QRectF(QPointF(s.x1, s.y1), QPointF(s.x2, s.y2)).normalized());
        }
        for (std::size_t i = 0; i < source->ChartCount(); ++i) {
            extent = extent.united(ItemBox(source->Chart(i), {}));
        }
        if (depths) {
            for (std::size_t i = 0; i < source->TracingCount(); ++i) {
                extent = extent.united(ItemBox(source->Tracing(i), tracingOffset));
            }
        }
        extent = extent.adjusted(-10, -10, 10, 10);
        FitTo(extent);
        // While following, the vessel is left clear of the view's edges, so that following leaves the
        // fitted view alone until the vessel nears one: the view shows the whole exercise, not the
        // vessel's surroundings alone. The vessel is drawn no smaller than a few pixels, so at a small
        // scale it may take a step or two more.
        for (int more = 0; following && more < 8 && !VesselClearOfTheEdges(); ++more) {
            FitTo(WithVesselClear(extent, 1.0 + 0.1 * more));
        }
        Invalidate();
    }

    void ZoomAbout(QPointF pointer, double factor) {
        const QPointF chart = toView.inverted().map(pointer);
        const double scale = std::clamp(toView.m11() * factor, kLeastScale, 1e3);
        toView = QTransform::fromTranslate(pointer.x(), pointer.y())
                     .scale(scale, scale)
                     .translate(-chart.x(), -chart.y());
        Invalidate();
    }

    // A pan by whole device pixels keeps what the cache holds, shifted, and draws only the strips that
    // came into view: the vessel followed across a long exercise costs the same at its end as at its
    // start.
    void PanBy(QPointF delta) {
        const qreal dpr = devicePixelRatioF();
        delta = QPointF(std::round(delta.x() * dpr) / dpr, std::round(delta.y() * dpr) / dpr);
        toView *= QTransform::fromTranslate(delta.x(), delta.y());
        const QRectF view(QPointF(0, 0), QSizeF(size()));
        if (!m_cacheValid || !source || m_cache.size() != size() * dpr || std::abs(delta.x()) >= width() ||
            std::abs(delta.y()) >= height()) {
            Invalidate();
            return;
        }
        QImage shifted(m_cache.size(), m_cache.format());
        shifted.setDevicePixelRatio(dpr);
        shifted.fill(kPaper);
        QPainter painter(&shifted);
        painter.drawImage(delta, m_cache);
        // The strips the shift uncovered, at most one across and one down, in whole device pixels.
        std::vector<QRectF> exposed;
        if (delta.x() > 0) {
            exposed.emplace_back(0, 0, delta.x(), view.height());
        } else if (delta.x() < 0) {
            exposed.emplace_back(view.width() + delta.x(), 0, -delta.x(), view.height());
        }
        if (delta.y() > 0) {
            exposed.emplace_back(0, 0, view.width(), delta.y());
        } else if (delta.y() < 0) {
            exposed.emplace_back(0, view.height() + delta.y(), view.width(), -delta.y());
        }
        QPainterPath uncovered;
        for (const QRectF& strip : exposed) {
            uncovered.addRect(strip);
        }
        painter.setClipPath(uncovered.simplified());
        painter.setPen(QPen(kSheetFrame, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(toView.mapRect(sheet));
        DrawPlan(painter);
        const QTransform toChart = toView.inverted();
        // A mark is never drawn smaller than a few pixels, so it may reach a little past its box.
        const double reach = 4.0 / std::max(toView.m11(), 1e-9);
        const auto drawInto = [&](ItemGrid& grid, std::size_t count, QPointF offset, bool chart) {
            IndexUpTo(grid, count, offset, chart);
            std::vector<std::uint32_t> found;
            for (const QRectF& strip : exposed) {
                grid.Into(toChart.mapRect(strip).adjusted(-reach, -reach, reach, reach), count, found);
            }
            std::sort(found.begin(), found.end());
            found.erase(std::unique(found.begin(), found.end()), found.end());
            for (const std::uint32_t i : found) {
                DrawItem(painter, chart ? source->Chart(i) : source->Tracing(i), offset);
            }
        };
        drawInto(m_chartGrid, m_drawnChart, {}, true);
        if (depths) {
            drawInto(m_tracingGrid, m_drawnTracing, tracingOffset, false);
        }
        painter.end();
        m_cache = std::move(shifted);
        update();
    }

    // Brings a grid up to the first count items of the source, starting over when the source is another
    // than the one indexed.
    void IndexUpTo(ItemGrid& grid, std::size_t count, QPointF offset, bool chart) {
        if (m_indexed != source) {
            m_chartGrid.Clear();
            m_tracingGrid.Clear();
            m_indexed = source;
        }
        for (std::size_t i = grid.Count(); i < count; ++i) {
            grid.Add(ItemBox(chart ? source->Chart(i) : source->Tracing(i), offset));
        }
    }

    // The source's items are another exercise's from now on.
    void ForgetLines() { m_lines.Clear(); }

    // Lets the cache go; the next paint draws it again.
    void Release() {
        m_lines.Clear();
        m_cache = QImage();
        m_cacheValid = false;
        m_images = {};
        m_vesselSprite = QImage();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!source) {
            return;
        }
        if (!m_cacheValid) {
            Redraw();
        }
        QPainter painter(this);
        painter.fillRect(event->rect(), kPaper);
        // The part of the cache to draw is named in its own pixels, device pixels, where the event's
        // rectangle is in the view's units.
        const qreal dpr = m_cache.devicePixelRatio();
        const QRectF source = QRectF(event->rect()).translated(-m_dragOffset);
        painter.drawImage(QRectF(event->rect()), m_cache,
                          QRectF(source.topLeft() * dpr, source.size() * dpr));
        // The vessel is the one thing that moves: it goes over the cache on every paint, as an image drawn
        // once for each look it takes (its size on screen and its heading).
        const QPolygonF vesselShape = VesselInView();
        const QRectF bounds = vesselShape.boundingRect().adjusted(-2, -2, 2, 2);
        const QPointF corner(std::floor(bounds.left()), std::floor(bounds.top()));
        const VesselLook look{toView.m11(), vesselRotation, devicePixelRatioF()};
        if (!(look == m_vesselLook) || m_vesselSprite.isNull()) {
            m_vesselLook = look;
            const QSize size = QSizeF(bounds.width() + 2, bounds.height() + 2).toSize();
            m_vesselSprite = QImage(size * look.dpr, QImage::Format_ARGB32_Premultiplied);
            m_vesselSprite.setDevicePixelRatio(look.dpr);
            m_vesselSprite.fill(Qt::transparent);
            QPainter sprite(&m_vesselSprite);
            sprite.setRenderHint(QPainter::Antialiasing, true);
            sprite.setPen(QPen(Qt::black, 1.5));
            sprite.setBrush(QColor(0x40, 0x90, 0xE0));
            sprite.drawPolygon(vesselShape.translated(-corner));
        }
        painter.drawImage(corner + m_dragOffset, m_vesselSprite);
        // Where the vessel now is on the screen, which the next move must repaint to clear.
        m_vesselDrawn = QRectF(corner + m_dragOffset, m_vesselSprite.deviceIndependentSize())
                            .toAlignedRect()
                            .adjusted(-1, -1, 1, 1);
    }

    void resizeEvent(QResizeEvent*) override {
        m_cache = QImage();
        m_cacheValid = false;
        if (m_fitted || !m_everShown) {
            m_everShown = true;
            Fit();
        }
    }

    // The view's own input enters the program through the dispatch, like every other input.
    void wheelEvent(QWheelEvent* event) override {
        event->accept();
        DispatchCommand([this, at = event->position(), steps = event->angleDelta().y() / 120.0] {
            m_fitted = false;
            ZoomAbout(at, std::pow(1.25, steps));
        });
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            m_dragStart = event->position();
        }
    }
    // While the pointer drags, the cache is shifted; it is drawn again once, on release.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (m_dragStart) {
            m_dragOffset = event->position() - *m_dragStart;
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (m_dragStart && event->button() == Qt::LeftButton) {
            const QPointF delta = event->position() - *m_dragStart;
            m_dragStart.reset();
            m_dragOffset = {};
            m_fitted = false;
            DispatchCommand([this, delta] { PanBy(delta); });
        }
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Home && onFitAll) {
            DispatchCommand(onFitAll);
            return;
        }
        QWidget::keyPressEvent(event);
    }

public:
    // Whether the view follows fit-all when it is resized: until the user zooms or pans.
    void SetFitted(bool fitted) { m_fitted = fitted; }

    QPolygonF VesselInView() const {
        // The marker turns about its box's centre; it is never drawn smaller than a few pixels, so it
        // shows at any zoom. A polygon of fixed points, since this runs a few times a tick.
        static const std::array<QPointF, 32> circle = [] {
            std::array<QPointF, 32> points;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const double t = 2 * 3.14159265358979323846 * double(i) / double(points.size());
                points[i] = {0.5 * std::cos(t), 0.5 * std::sin(t)};
            }
            return points;
        }();
        const double scale = toView.m11();
        const double w = std::max(vessel.width() * scale, 6.0);
        const double h = std::max(vessel.height() * scale, 14.0);
        const QPointF centre = toView.map(vessel.center());
        const QTransform turn =
            QTransform().translate(centre.x(), centre.y()).rotate(vesselRotation).scale(w, h);
        QPolygonF polygon;
        polygon.reserve(qsizetype(circle.size()));
        for (const QPointF& p : circle) {
            polygon.append(turn.map(p));
        }
        return polygon;
    }

private:
    void FitTo(const QRectF& extent) {
        const double scale = std::min(width() / extent.width(), height() / extent.height());
        toView = QTransform::fromTranslate(width() / 2.0, height() / 2.0)
                     .scale(scale, scale)
                     .translate(-extent.center().x(), -extent.center().y());
    }

    // The extent grown about its centre until the vessel's box lies within its middle, as far from
    // its edges as kFitMargin of its size (times grow), which is more than following asks for.
    QRectF WithVesselClear(const QRectF& extent, double grow) const {
        const QRectF box = QTransform()
                               .translate(vessel.center().x(), vessel.center().y())
                               .rotate(vesselRotation)
                               .translate(-vessel.center().x(), -vessel.center().y())
                               .mapRect(vessel);
        const QPointF c = extent.center();
        const double inner = 1 - 2 * kFitMargin;
        const double halfWidth =
            std::max(extent.width() / 2, grow * std::max(c.x() - box.left(), box.right() - c.x()) / inner);
        const double halfHeight =
            std::max(extent.height() / 2, grow * std::max(c.y() - box.top(), box.bottom() - c.y()) / inner);
        return {c.x() - halfWidth, c.y() - halfHeight, 2 * halfWidth, 2 * halfHeight};
    }

    bool VesselClearOfTheEdges() const {
        const QRectF view(QPointF(0, 0), QSizeF(size()));
        return view
            .adjusted(width() * kFitMargin, height() * kFitMargin, -width() * kFitMargin,
                      -height() * kFitMargin)
            .contains(VesselInView().boundingRect());
    }

    QRectF Comfortable() const {
        const QRectF view(QPointF(0, 0), QSizeF(size()));
        return view.adjusted(width() * kFollowMargin, height() * kFollowMargin, -width() * kFollowMargin,
                             -height() * kFollowMargin);
    }

    // Where the chart's items shown now reach, in chart units; null when there are none.
    QRectF LinesExtent() {
        const std::size_t count = source->ChartCount();
        for (std::size_t i = m_lines.Count(); i < count; ++i) {
            m_lines.Add(ItemBox(source->Chart(i), {}));
        }
        return m_lines.Of(count, [this](std::size_t i) { return ItemBox(source->Chart(i), {}); });
    }

    // Following keeps the vessel a tenth of the view from its edges. When it comes nearer, the view jumps
    // towards it, as far as centring it but never so far that a line drawn so far goes out of view, and
    // then stays still for a while: what a debrief looks at is the run, not the vessel alone. When the
    // lines and the vessel no longer fit, the view zooms out just enough to take them in. Replaying, the
    // lines are held in view at every moment, since a seek may show lines anywhere; live, the user may
    // zoom in on the vessel and the view moves only when the vessel nears an edge.
    void Follow() {
        const QRectF comfortable = Comfortable();
        const bool vesselIn = comfortable.contains(VesselInView().boundingRect());
        if (vesselIn && !keepLines) {
            return;
        }
        const QRectF lines = LinesExtent();
        const auto wanted = [&] {
            const QRectF drawn = VesselInView().boundingRect();
            return lines.isNull() ? drawn : drawn.united(toView.mapRect(lines));
        };
        QRectF want = wanted();
        if (vesselIn && comfortable.contains(want)) {
            return;
        }
        const auto fits = [&] {
            return want.width() <= comfortable.width() && want.height() <= comfortable.height();
        };
        if (!fits() && toView.m11() > kLeastScale) {
            // Out to where they take a little more than half the view, so that the vessel has room ahead
            // and a long run costs a full redraw now and then rather than every few ticks.
            ZoomAbout(want.center(), 0.6 * std::min(comfortable.width() / want.width(),
                                                    comfortable.height() / want.height()));
            want = wanted();
        }
        if (!fits()) {
            // Out as far as the view goes: the vessel comes first.
            PanBy(comfortable.center() - VesselInView().boundingRect().center());
            return;
        }
        // Towards centring the vessel, within the shifts that keep what is wanted inside.
        const QPointF towards = comfortable.center() - VesselInView().boundingRect().center();
        const auto within = [](double shift, double least, double most) {
            return std::clamp(shift, least, std::max(least, most));
        };
        PanBy({within(towards.x(), comfortable.left() - want.left(), comfortable.right() - want.right()),
               within(towards.y(), comfortable.top() - want.top(), comfortable.bottom() - want.bottom())});
    }

    void DamageVessel() {
        const QRect now = VesselInView().boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2);
        update(m_vesselDrawn.united(now));
    }

    void Redraw() {
        const qreal dpr = devicePixelRatioF();
        if (m_cache.size() != size() * dpr) {
            m_cache = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
            m_cache.setDevicePixelRatio(dpr);
        }
        m_cache.fill(kPaper);
        m_images.Reset(kLabelPixels * toView.m11(), dpr);
        QPainter painter(&m_cache);
        painter.setPen(QPen(kSheetFrame, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(toView.mapRect(sheet));
        DrawPlan(painter);
        m_drawnChart = 0;
        m_drawnTracing = 0;
        const std::size_t chart = source->ChartCount();
        const std::size_t tracing = depths ? source->TracingCount() : 0;
        for (; m_drawnChart < chart; ++m_drawnChart) {
            DrawItem(painter, source->Chart(m_drawnChart), {});
        }
        for (; m_drawnTracing < tracing; ++m_drawnTracing) {
            DrawItem(painter, source->Tracing(m_drawnTracing), tracingOffset);
        }
        m_cacheValid = true;
    }

    // The planned lines dashed, each number on the line's extension before its start and clear of it,
    // as the sheet sets them; under the items, as on the sheet. They are few, so they are drawn whole.
    void DrawPlan(QPainter& painter) {
        if (plan.empty()) {
            return;
        }
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPen dashed(kPlan, 1, Qt::DashLine);
        dashed.setCosmetic(true);
        painter.setPen(dashed);
        for (const TPlannedStroke& s : plan) {
            painter.drawLine(toView.map(QPointF(s.x1, s.y1)), toView.map(QPointF(s.x2, s.y2)));
        }
        QFont font;
        font.setPixelSize(std::max(6, int(std::lround(kLabelPixels * toView.m11()))));
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(kPlan);
        for (const TPlannedStroke& s : plan) {
            if (s.label.empty()) {
                continue;
            }
            const QPointF from = toView.map(QPointF(s.x1, s.y1));
            const QPointF along = toView.map(QPointF(s.x2, s.y2)) - from;
            const double length = std::hypot(along.x(), along.y());
            const QPointF unit = length > 0 ? along / length : QPointF(1, 0);
            const QString text = ToQt(s.label);
            const QSizeF box(metrics.horizontalAdvance(text), metrics.height());
            const double reach =
                std::fabs(unit.x()) * box.width() / 2 + std::fabs(unit.y()) * box.height() / 2;
            const QPointF centre = from - unit * (reach + 4);
            painter.drawText(QRectF(centre - QPointF(box.width() / 2, box.height() / 2), box),
                             Qt::AlignCenter, text);
        }
        painter.restore();
    }

    void DrawItem(QPainter& painter, const ModelItem& item, QPointF offset) {
        const QPointF at = toView.map(QPointF(item.position.x, item.position.y) + offset);
        const double scale = toView.m11();
        // Zoomed in, most items lie outside the view; what reaches into it is near, whatever its kind.
        const double reach = std::max(double(item.height), 120.0) * scale;
        if (at.x() < -reach || at.y() < -reach || at.x() > width() + reach || at.y() > height() + reach) {
            return;
        }
        switch (item.kind) {
        case ModelItem::Kind::Mark:
            painter.drawImage(at, m_images.Mark(QSizeF(std::max(item.width * scale, 3.0),
                                                       std::max(item.height * scale, 3.0))));
            break;
        case ModelItem::Kind::Track: {
            const double t = DegToRad(item.rotation);
            const QPointF along(-std::sin(t) * item.height * scale, std::cos(t) * item.height * scale);
            painter.setPen(QPen(Qt::black, 0));
            painter.drawLine(at, at + along);
            break;
        }
        case ModelItem::Kind::Label:
            painter.drawImage(at, m_images.For(item.text));
            break;
        }
    }

    struct VesselLook {
        double scale = 0;
        double rotation = 0;
        qreal dpr = 0;
        bool operator==(const VesselLook&) const = default;
    };

    QImage m_cache;
    bool m_cacheValid = false;
    QImage m_vesselSprite;
    VesselLook m_vesselLook;
    std::size_t m_drawnChart = 0;
    std::size_t m_drawnTracing = 0;
    ItemGrid m_chartGrid; // of the source's items, for drawing what a pan brings into view
    ItemGrid m_tracingGrid;
    const ItemSource* m_indexed = nullptr; // the source the grids are of
    ExtentIndex m_lines;                   // of the chart's items, which following keeps in view
    ItemImages m_images;
    QRect m_vesselDrawn; // where the last paint put the vessel
    bool m_fitted = true;
    bool m_everShown = false;
    std::optional<QPointF> m_dragStart;
    QPointF m_dragOffset;
};

// ---- The window -----------------------------------------------------------------------------------

// The chart's and the tracing's own items, read where they are: the overview keeps no copy of them.
class LiveSource : public ItemSource {
public:
    LiveSource(const TPanel* chart, const TPanel* tracing) : m_chart(chart), m_tracing(tracing) {}

    std::size_t ChartCount() const override { return m_chart->Items().Size(); }
    std::size_t TracingCount() const override { return m_tracing->Items().Size(); }
    ModelItem Chart(std::size_t index) const override { return Described(m_chart->Items(), index); }
    ModelItem Tracing(std::size_t index) const override { return Described(m_tracing->Items(), index); }

private:
    const TPanel* m_chart;
    const TPanel* m_tracing;
};

// A moment of a replay: the first items of the replay's lists.
class MomentSource : public ItemSource {
public:
    const SurveyRules::ExerciseReplay* replay = nullptr;
    SurveyRules::ReplayMoment moment;

    std::size_t ChartCount() const override { return moment.chartItems; }
    std::size_t TracingCount() const override { return moment.tracingItems; }
    ModelItem Chart(std::size_t index) const override { return replay->Chart()[index]; }
    ModelItem Tracing(std::size_t index) const override { return replay->Tracing()[index]; }
};

// Closing or Escape only hides the window; hiding lets its work go.
class HideWatcher : public QObject {
public:
    HideWatcher(QObject* parent, std::function<void()> onHide)
        : QObject(parent), m_onHide(std::move(onHide)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            static_cast<QWidget*>(watched)->close();
            return true;
        }
        if (event->type() == QEvent::Hide) {
            m_onHide();
        }
        return false;
    }

private:
    std::function<void()> m_onHide;
};

constexpr int kSpeeds[] = {1, 10, 60};

// What the time line knows of a journal beyond its length: its ticks, the exercise's own seconds, and
// the moments of its fixes and ends of line. It reads only what the journal gained since, so it costs
// nothing per tick of a long exercise.
class TimeIndex {
public:
    enum class Kind : std::uint8_t { Fix, EndLine };
    struct Mark {
        std::size_t moment; // the time line's position just after the event, where it shows
        Kind kind;
        std::size_t fixes; // fixes taken up to and with it
    };

    void Clear() { *this = {}; }
    void CatchUp(const SurveyJournal& journal) {
        for (; m_read < journal.Size(); ++m_read) {
            switch (journal[m_read].kind) {
            case JournalKind::Tick:
                ++m_ticks;
                break;
            case JournalKind::Fix:
                m_marks.push_back({m_read + 1, Kind::Fix, ++m_fixes});
                break;
            case JournalKind::EndLine:
                m_marks.push_back({m_read + 1, Kind::EndLine, m_fixes});
                break;
            default:
                break;
            }
        }
    }
    std::int64_t Ticks() const { return m_ticks; }
    const std::vector<Mark>& Marks() const { return m_marks; }
    // The fixes taken in the first `moment` events.
    std::size_t FixesBefore(std::size_t moment) const {
        const auto end = std::upper_bound(m_marks.begin(), m_marks.end(), moment,
                                          [](std::size_t at, const Mark& mark) { return at < mark.moment; });
        return end == m_marks.begin() ? 0 : std::prev(end)->fixes;
    }

private:
    std::size_t m_read = 0;
    std::int64_t m_ticks = 0;
    std::size_t m_fixes = 0;
    std::vector<Mark> m_marks;
};

// The exercise's own time, a second a tick, as minutes and seconds.
QString TimeText(std::int64_t ticks) {
    return QStringLiteral("%1:%2")
        .arg(ticks / 60, 2, 10, QLatin1Char('0'))
        .arg(ticks % 60, 2, 10, QLatin1Char('0'));
}

// The time line's slider, which steps over events, with the fixes and ends of line marked under its
// groove at their moments, and which goes where it is clicked rather than a page towards it: a debrief
// looks for a moment, it does not page to it.
class TimeLineSlider : public QSlider {
public:
    explicit TimeLineSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

    const std::vector<TimeIndex::Mark>* marks = nullptr;

    QSize sizeHint() const override { return QSlider::sizeHint() + QSize(0, kMarkStrip); }
    QSize minimumSizeHint() const override { return QSlider::minimumSizeHint() + QSize(0, kMarkStrip); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QSlider::paintEvent(event);
        if (!marks || marks->empty() || maximum() <= minimum()) {
            return;
        }
        QPainter painter(this);
        const auto [left, span] = Span();
        // A mark a pixel column, whatever the number of fixes: an end of line over a fix in the same one.
        int lastFix = -1;
        int lastEnd = -1;
        for (const TimeIndex::Mark& mark : *marks) {
            if (mark.moment > std::size_t(maximum())) {
                break;
            }
            const int x =
                left + QStyle::sliderPositionFromValue(minimum(), maximum(), int(mark.moment), span);
            const bool end = mark.kind == TimeIndex::Kind::EndLine;
            int& last = end ? lastEnd : lastFix;
            if (x == last) {
                continue;
            }
            last = x;
            painter.setPen(end ? kLineEndMark : kFixMark);
            painter.drawLine(x, height() - (end ? kMarkStrip : kMarkStrip - 2), x, height() - 1);
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            QStyleOptionSlider option;
            initStyleOption(&option);
            const QPoint at = event->position().toPoint();
            if (style()->hitTestComplexControl(QStyle::CC_Slider, &option, at, this) !=
                QStyle::SC_SliderHandle) {
                // Once there, the handle is under the pointer, and the press goes on as a drag of it.
                setValue(ValueAt(at.x()));
            }
        }
        QSlider::mousePressEvent(event);
    }

private:
    static constexpr int kMarkStrip = 6;
    static inline const QColor kFixMark{Qt::black};
    static inline const QColor kLineEndMark{0xC0, 0x30, 0x30};

    // The groove's span as the style lays the handle along it, so a mark lies under the handle's
    // centre when the handle stands at its moment.
    std::pair<int, int> Span() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        return {groove.left() + handle.width() / 2, std::max(1, groove.width() - handle.width())};
    }
    int ValueAt(int x) const {
        const auto [left, span] = Span();
        return QStyle::sliderValueFromPosition(minimum(), maximum(), x - left, span);
    }
};

} // namespace

struct TOverviewWindow::Impl {
    explicit Impl(const TOverviewContent& c) : content(c), live(c.Chart, c.Tracing) {}

    const SurveyJournal& Journal() const { return shownJournal ? *shownJournal : *content.Journal; }
    bool Live() const { return !replaying && !shownJournal; }

    // Reads where the sheet and the vessel stand, and which items the view shows.
    void SyncView() {
        const TControl* sheet = content.Sheet;
        const TControl* chart = content.Chart;
        const QRectF sheetRect(sheet->Position.X(), sheet->Position.Y(), sheet->Width(), sheet->Height());
        if (sheetRect != view->sheet) {
            view->sheet = sheetRect;
            view->Invalidate();
        }
        view->tracingOffset = QPointF(content.Tracing->Position.X() - chart->Position.X(),
                                      content.Tracing->Position.Y() - chart->Position.Y());
        const QSizeF vesselSize(content.Vessel->Width(), content.Vessel->Height());
        view->keepLines = replaying;
        if (replaying) {
            view->source = &moment;
            const SurveyRules::ExerciseModel& m = moment.moment.model;
            view->vessel = QRectF(QPointF(m.marker.x, m.marker.y), vesselSize);
            view->vesselRotation = m.markerRotation;
        } else {
            view->source = &live;
            view->vessel =
                QRectF(QPointF(content.Vessel->Position.X(), content.Vessel->Position.Y()), vesselSize);
            view->vesselRotation = content.Vessel->RotationAngle();
        }
        view->Sync();
    }

    // The slider steps over events, but what it says is the exercise's own time.
    void UpdateTimeLine() {
        const SurveyJournal& journal = Journal();
        timeIndex.CatchUp(journal);
        const std::size_t length = journal.Size();
        const std::size_t at = replaying ? position : length;
        const QSignalBlocker block(slider);
        slider->setRange(0, int(length));
        slider->setValue(int(at));
        slider->update(); // its marks, which may have grown
        const std::int64_t now = replaying ? moment.moment.model.ticks : timeIndex.Ticks();
        place->setText(TimeText(now) + QStringLiteral(" / ") + TimeText(timeIndex.Ticks()));
        ShowReadOut(at);
    }

    // The course, the speed, the line and its fixes as they stood at a moment, as the window's own
    // fields showed them then; the speed is the one the last tick ran at, none before the first.
    void ShowReadOut(std::size_t at) {
        SurveyRules::ReplayMoment liveEnd;
        const SurveyRules::ExerciseModel* m = &moment.moment.model;
        if (!replaying) {
            if (!window->isVisible()) {
                return; // a hidden window keeps no replay
            }
            CatchUp();
            liveEnd = replay->At(at);
            m = &liveEnd.model;
        }
        const SurveyJournal& journal = Journal();
        QString speed = QStringLiteral("—");
        for (std::size_t i = at; i-- > 0;) {
            if (journal[i].kind == JournalKind::Tick) {
                speed = ToQt(texts.floatText(journal[i].Value()));
                break;
            }
        }
        readOut->setText(QStringLiteral("Курс %1°, скорость %2, галс %3, ОМС %4 (всего %5)")
                             .arg(ToQt(texts.courseText(m->u)), speed, ToQt(m->line))
                             .arg(m->fixesX.size())
                             .arg(timeIndex.FixesBefore(at)));
    }

    void Moment() {
        if (*onMoment) {
            (*onMoment)(replaying && !shownJournal ? int(moment.moment.tracingItems) : -1);
        }
    }

    // Goes to a position of the time line; the live exercise's end is the live view again.
    void SeekTo(std::size_t events) {
        const std::size_t length = Journal().Size();
        events = std::min(events, length);
        if (!shownJournal && events == length) {
            GoLive();
            return;
        }
        CatchUp();
        replaying = true;
        position = events;
        moment.replay = replay.get();
        moment.moment = replay->At(events);
        UpdateTimeLine();
        SyncView();
        Moment();
    }

    // The replay runs through the whole journal once, keeping its copies, and then only through what
    // the journal gained since; the first pass is paid when the window opens, not on the first seek.
    void CatchUp() {
        if (!replay) {
            replay = std::make_unique<SurveyRules::ExerciseReplay>(Journal(), texts, Start());
        }
        replay->CatchUp();
    }

    void GoLive() {
        const bool was = replaying;
        replaying = false;
        StopPlaying();
        UpdateTimeLine();
        SyncView();
        if (was) {
            Moment();
        }
    }

    const SurveyRules::ExerciseStart& Start() const { return content.Start; }

    // One step of playing: on to just after the next tick, so the replay keeps the exercise's pace.
    void PlayStep() {
        const SurveyJournal& journal = Journal();
        std::size_t next = position;
        while (next < journal.Size() && journal[next].kind != JournalKind::Tick) {
            ++next;
        }
        next = std::min(next + 1, journal.Size());
        if (next >= journal.Size() && shownJournal) {
            StopPlaying();
        }
        SeekTo(next);
    }

    void StopPlaying() {
        player->stop();
        play->setText(QStringLiteral("Пуск"));
    }

    // A hidden window costs nothing: no playing, no cache, no replay.
    void Hidden() {
        StopPlaying();
        timeLineDue->stop();
        const bool was = replaying;
        replaying = false;
        replay.reset();
        moment.replay = nullptr;
        moment.moment = {};
        timeIndex.Clear();
        view->Release();
        if (was && *onMoment) {
            (*onMoment)(-1);
        }
    }

    TOverviewContent content;
    LiveSource live;
    MomentSource moment;
    std::unique_ptr<SurveyRules::ExerciseReplay> replay; // made on the first seek, let go when hidden
    const SurveyJournal* shownJournal = nullptr;
    bool replaying = false;
    std::size_t position = 0;
    TimeIndex timeIndex; // of the journal shown
    const SurveyRules::TextRules texts = WindowNumberTexts();
    const std::function<void(int)>* onMoment = nullptr; // the window's OnMoment

    QWidget* window = nullptr;
    OverviewView* view = nullptr;
    QCheckBox* follow = nullptr;
    QCheckBox* depths = nullptr;
    QPushButton* play = nullptr;
    QComboBox* speed = nullptr;
    TimeLineSlider* slider = nullptr;
    QLabel* place = nullptr;   // the time of the moment shown and of the whole exercise
    QLabel* readOut = nullptr; // the course, speed, line and fixes at the moment shown
    QTimer* player = nullptr;
    QTimer* timeLineDue = nullptr; // a pending update of the time line's length
    QObject* watcher = nullptr;
};

// ---- The public face ------------------------------------------------------------------------------

TOverviewWindow::TOverviewWindow(TForm& owner, const TOverviewContent& content)
    : m_impl(std::make_unique<Impl>(content)) {
    Impl& d = *m_impl;
    d.onMoment = &OnMoment;
    // A window of its own that belongs to the main one, as the log does.
    auto* window = new QWidget(NativeWidget(&owner), Qt::Window);
    window->setObjectName(QStringLiteral("OverviewWindow"));
    window->setWindowTitle(QStringLiteral("Обзор"));
    d.window = window;
    d.view = new OverviewView(window);
    d.view->onFitAll = [this] { DispatchCommand([this] { FitAll(); }); };
    d.follow = new QCheckBox(QStringLiteral("Следить за судном"), window);
    d.follow->setChecked(true);
    d.depths = new QCheckBox(QStringLiteral("Глубины"), window);
    d.depths->setChecked(true);
    auto* fit = new QPushButton(QStringLiteral("Всё"), window);
    fit->setToolTip(QStringLiteral("Показать всё (Home)"));
    d.play = new QPushButton(QStringLiteral("Пуск"), window);
    auto* step = new QPushButton(QStringLiteral("Шаг"), window);
    d.speed = new QComboBox(window);
    for (const int s : kSpeeds) {
        d.speed->addItem(QStringLiteral("%1×").arg(s), s);
    }
    d.speed->setAccessibleName(QStringLiteral("Скорость воспроизведения"));
    d.slider = new TimeLineSlider(window);
    d.slider->setAccessibleName(QStringLiteral("Время"));
    d.slider->marks = &d.timeIndex.Marks();
    d.place = new QLabel(window);
    d.place->setAccessibleName(QStringLiteral("Время упражнения"));
    d.readOut = new QLabel(window);
    d.readOut->setAccessibleName(QStringLiteral("Показания"));
    d.player = new QTimer(window);
    d.timeLineDue = new QTimer(window);
    d.timeLineDue->setSingleShot(true);
    d.timeLineDue->setInterval(200);
    PlanChanged();

    ConnectCommand(d.follow, &QCheckBox::toggled, window,
                   [this] { SetFollowing(m_impl->follow->isChecked()); });
    ConnectCommand(d.depths, &QCheckBox::toggled, window, [this] {
        m_impl->view->depths = m_impl->depths->isChecked();
        m_impl->view->Invalidate();
    });
    ConnectCommand(fit, &QPushButton::clicked, window, [this] { FitAll(); });
    ConnectCommand(d.play, &QPushButton::clicked, window,
                   [this] { Playing() ? Pause() : Play(m_impl->speed->currentData().toInt()); });
    ConnectCommand(d.speed, &QComboBox::currentIndexChanged, window, [this] {
        if (Playing()) {
            Play(m_impl->speed->currentData().toInt());
        }
    });
    ConnectCommand(step, &QPushButton::clicked, window, [this] { Step(); });
    // Dragging, clicks on the groove and keys all change the value; the time line's own updates are
    // made with the slider's signals blocked.
    ConnectCommand(d.slider, &QSlider::valueChanged, window, [this] {
        if (std::size_t(m_impl->slider->value()) != Position()) {
            Seek(std::size_t(m_impl->slider->value()));
        }
    });
    ConnectCommand(d.player, &QTimer::timeout, window, [this] { m_impl->PlayStep(); });
    ConnectCommand(d.timeLineDue, &QTimer::timeout, window, [this] { m_impl->UpdateTimeLine(); });
    d.watcher = new HideWatcher(window, [this] { m_impl->Hidden(); });
    window->installEventFilter(d.watcher);

    auto* options = new QHBoxLayout;
    options->addWidget(d.follow);
    options->addWidget(d.depths);
    options->addStretch();
    options->addWidget(fit);
    auto* timeLine = new QHBoxLayout;
    timeLine->addWidget(d.play);
    timeLine->addWidget(d.speed);
    timeLine->addWidget(step);
    timeLine->addWidget(d.slider, 1);
    timeLine->addWidget(d.place);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(d.view, 1);
    layout->addLayout(options);
    layout->addLayout(timeLine);
    layout->addWidget(d.readOut);
    window->resize(640, 560);
}

TOverviewWindow::~TOverviewWindow() {
    // The window hides as it goes, and by then there is nothing left to let go.
    m_impl->window->removeEventFilter(m_impl->watcher);
    delete m_impl->window;
}

void TOverviewWindow::Show() {
    Impl& d = *m_impl;
    const bool wasVisible = d.window->isVisible();
    if (!wasVisible) {
        FitOnScreen(d.window);
    }
    d.window->show();
    if (!wasVisible) {
        FitOnScreen(d.window);
        d.CatchUp();
        d.UpdateTimeLine();
        d.SyncView();
        FitAll();
        // The view's keys (Home) work from the start.
        d.view->setFocus();
    }
    d.window->raise();
    d.window->activateWindow();
}

void TOverviewWindow::ExerciseChanged() {
    Impl& d = *m_impl;
    if (!d.window->isVisible()) {
        return;
    }
    if (d.shownJournal) {
        return;
    }
    // The time line's length needs no more than a few updates a second, whatever the pace of ticks.
    if (!d.timeLineDue->isActive()) {
        d.timeLineDue->start();
    }
    if (!d.replaying) {
        d.SyncView();
    }
}

void TOverviewWindow::PlanChanged() {
    Impl& d = *m_impl;
    d.view->plan = d.content.Planned ? d.content.Planned() : std::vector<TPlannedStroke>{};
    d.view->Invalidate();
}

void TOverviewWindow::FitAll() {
    m_impl->view->SetFitted(true);
    m_impl->view->Fit();
    m_impl->SyncView();
}

bool TOverviewWindow::Following() const {
    return m_impl->view->following;
}

void TOverviewWindow::SetFollowing(bool following) {
    m_impl->view->following = following;
    if (m_impl->follow->isChecked() != following) {
        m_impl->follow->setChecked(following);
    }
    m_impl->SyncView();
}

bool TOverviewWindow::Replaying() const {
    return m_impl->replaying;
}

std::size_t TOverviewWindow::Position() const {
    return m_impl->replaying ? m_impl->position : m_impl->Journal().Size();
}

void TOverviewWindow::Seek(std::size_t events) {
    m_impl->SeekTo(events);
}

// Playing from the live end starts at the beginning: there is nothing after the live moment.
void TOverviewWindow::Play(int speed) {
    Impl& d = *m_impl;
    if (!d.replaying) {
        Seek(0);
    }
    d.player->start(1000 / std::max(1, speed));
    d.play->setText(QStringLiteral("Пауза"));
}

void TOverviewWindow::Pause() {
    m_impl->StopPlaying();
}

bool TOverviewWindow::Playing() const {
    return m_impl->player->isActive();
}

// The live end is the end of the time line: there is no event after it to step to.
void TOverviewWindow::Step() {
    if (m_impl->replaying) {
        Seek(m_impl->position + 1);
    }
}

void TOverviewWindow::ShowJournal(const SurveyJournal* journal) {
    Impl& d = *m_impl;
    d.StopPlaying();
    d.replay.reset();
    d.shownJournal = journal;
    d.timeIndex.Clear();
    d.view->ForgetLines();
    d.replaying = false;
    // The cache holds the other exercise's items, which no count can tell apart from this one's.
    d.view->Invalidate();
    if (journal) {
        Seek(0);
    } else {
        d.GoLive();
    }
}

int TOverviewWindow::MomentRows() const {
    return m_impl->replaying && !m_impl->shownJournal ? int(m_impl->moment.moment.tracingItems) : -1;
}

TPointF TOverviewWindow::ToView(TPointF chart) const {
    const QPointF p = m_impl->view->toView.map(QPointF(chart.X, chart.Y));
    return {float(p.x()), float(p.y())};
}

TPointF TOverviewWindow::ToChart(TPointF view) const {
    const QPointF p = m_impl->view->toView.inverted().map(QPointF(view.X, view.Y));
    return {float(p.x()), float(p.y())};
}

TPointF TOverviewWindow::ViewSize() const {
    return {float(m_impl->view->width()), float(m_impl->view->height())};
}

std::vector<ModelItem> TOverviewWindow::ShownChart() const {
    const ItemSource& source =
        m_impl->replaying ? static_cast<const ItemSource&>(m_impl->moment) : m_impl->live;
    std::vector<ModelItem> items;
    for (std::size_t i = 0; i < source.ChartCount(); ++i) {
        items.push_back(source.Chart(i));
    }
    return items;
}

std::vector<ModelItem> TOverviewWindow::ShownTracing() const {
    const ItemSource& source =
        m_impl->replaying ? static_cast<const ItemSource&>(m_impl->moment) : m_impl->live;
    std::vector<ModelItem> items;
    for (std::size_t i = 0; i < source.TracingCount(); ++i) {
        items.push_back(source.Tracing(i));
    }
    return items;
}

TPointF TOverviewWindow::ShownVessel() const {
    const QPointF corner = m_impl->view->vessel.topLeft();
    return {float(corner.x()), float(corner.y())};
}
