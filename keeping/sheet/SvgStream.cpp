/*
 * Turns a painter's calls into SVG elements that go out to the device as they are made, so nothing
 * already written can be changed later. State changes are only stored and flagged; the next shape
 * calls Prepare, which brings the open groups in line with the stored state before the shape's
 * element is written. Groups nest in a fixed order, the page outermost, then one for each clip,
 * then one for the drawing state, and they close from the inside out. The painter's begin writes
 * the header and the first page, NewPage each further page, and its end closes the document.
 */
#include "SvgStream.h"

#include "PageMetric.h"

#include <QBuffer>
#include <QIODevice>
#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QTextItem>
#include <QXmlStreamWriter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Nine significant digits: a matrix's scale times a coordinate in the thousands still lands within a
// hundred-thousandth of a unit, and a mark's radius of 9.5 reads back as 9.5.
QString Number(double value) {
    // SVG has no notation for infinity or NaN. Values below 1e-9 are rounding noise, such as the
    // 6e-17 that a cosine of 90 degrees leaves in a matrix, and are written as 0.
    if (!std::isfinite(value) || std::fabs(value) < 1e-9) {
        return QStringLiteral("0");
    }
    // QString::number ignores the locale, so the decimal sign is a point even where the desktop
    // uses a comma. Large values turn to exponent form, 1234567890 to 1.23456789e+09, which SVG
    // attributes accept.
    return QString::number(value, 'g', 9);
}

// The alpha is dropped here, so a caller must write it as an opacity attribute of its own whenever
// it is below 255.
QString Colour(const QColor& colour) {
    return colour.name(QColor::HexRgb);
}

QString Points(const QPointF* points, int count) {
    QString text;
    // Sixteen characters a point is only an estimate to save reallocations; longer numbers still
    // fit, as the string grows.
    text.reserve(qsizetype(count) * 16);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            text += QLatin1Char(' ');
        }
        text += Number(points[i].x());
        text += QLatin1Char(',');
        text += Number(points[i].y());
    }
    return text;
}

// Qt keeps a cubic curve as three elements in a row: the first control point as CurveTo, then the
// second control point and the end point as CurveToData. A full ellipse is one move and four
// curves, 13 elements, and comes out as one M and four C commands.
QString PathData(const QPainterPath& path) {
    QString d;
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            d += QStringLiteral("M%1 %2").arg(Number(e.x), Number(e.y));
            break;
        case QPainterPath::LineToElement:
            d += QStringLiteral("L%1 %2").arg(Number(e.x), Number(e.y));
            break;
        case QPainterPath::CurveToElement:
            // A curve cut short at the end of the path is left out rather than read past the last
            // element.
            if (i + 2 < n) {
                const QPainterPath::Element& c2 = path.elementAt(i + 1);
                const QPainterPath::Element& to = path.elementAt(i + 2);
                d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                         .arg(Number(e.x), Number(e.y), Number(c2.x), Number(c2.y), Number(to.x),
                              Number(to.y));
                // Steps over the two data elements just used; the loop's own increment then
                // reaches the next command.
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return d;
}

using Attributes = std::vector<std::pair<QString, QString>>;

} // namespace

// Holds the painter's state as last reported and, apart from it, what is open in the file. The
// dirty flags say that the two may differ; whatever closes or opens a group must keep m_stateOpen
// and m_clipOpen true to the file, or the end tags no longer match.
class SvgEngine final : public QPaintEngine {
public:
    // AllFeatures tells QPainter to pass on transforms, clips, opacity and the rest as state
    // instead of emulating them. The page sizes are whole units at 96 to the inch, while the gap
    // keeps its fraction: 8 mm is 8 * 96 / 25.4, about 30.24 units.
    SvgEngine(QIODevice& device, const SvgStream::Settings& settings)
        : QPaintEngine(AllFeatures), m_xml(&device), m_settings(settings) {
        constexpr int dpi = SvgStream::kDotsPerInch;
        m_full = settings.layout.fullRectPixels(dpi);
        m_area = settings.layout.paintRectPixels(dpi);
        m_gap = settings.pageGapMm * dpi / 25.4;
    }

    bool begin(QPaintDevice*) override {
        if (m_begun) {
            return false; // a file is painted once
        }
        m_begun = true;
        // A page count below one is taken as one, here and in the check that end makes.
        const int pages = std::max(1, m_settings.pages);
        const double width = m_full.width();
        // There is one gap fewer than pages: three pages 1000 units high with gaps of 30.24 make
        // about 3060.5.
        const double height = pages * m_full.height() + (pages - 1) * m_gap;
        constexpr double mmPerUnit = 25.4 / SvgStream::kDotsPerInch;
        m_xml.writeStartDocument();
        m_xml.writeStartElement(QStringLiteral("svg"));
        m_xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
        m_xml.writeNamespace(QStringLiteral("http://www.w3.org/1999/xlink"), QStringLiteral("xlink"));
        m_xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
        // The size is in millimetres and the viewBox in units, which fixes a unit at 1/96 inch: 96
        // units across are stated as 25.4 mm.
        m_xml.writeAttribute(QStringLiteral("width"), Number(width * mmPerUnit) + QStringLiteral("mm"));
        m_xml.writeAttribute(QStringLiteral("height"), Number(height * mmPerUnit) + QStringLiteral("mm"));
        m_xml.writeAttribute(QStringLiteral("viewBox"),
                             QStringLiteral("0 0 %1 %2").arg(Number(width), Number(height)));
        m_xml.writeTextElement(QStringLiteral("title"), m_settings.title);
        m_xml.writeTextElement(QStringLiteral("desc"), m_settings.description);
        // SVG paints in document order, so the grey ground has to come before the first page.
        m_xml.writeEmptyElement(QStringLiteral("rect"));
        m_xml.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
        m_xml.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
        m_xml.writeAttribute(QStringLiteral("width"), Number(width));
        m_xml.writeAttribute(QStringLiteral("height"), Number(height));
        m_xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("#c8c8c8"));
        StartPage();
        return !m_xml.hasError();
    }

    // Succeeds only when the last page stated was reached: m_page counts from 0, so a file of
    // three pages must end with it at 2. The document is closed even when the count falls short.
    bool end() override {
        if (!m_begun || m_ended) {
            return false;
        }
        m_ended = true;
        EndPage();
        m_xml.writeEndDocument();
        return !m_xml.hasError() && m_page + 1 == std::max(1, m_settings.pages);
    }

    Type type() const override { return QPaintEngine::User; }

    bool NewPage() {
        // With three pages stated, the calls made while m_page is 0 and 1 go through, and the one
        // at 2 is refused because 2 + 1 >= 3. A refusal writes nothing and leaves the current page
        // open.
        if (!m_begun || m_ended || m_xml.hasError() || m_page + 1 >= m_settings.pages) {
            return false;
        }
        EndPage();
        ++m_page;
        StartPage();
        return !m_xml.hasError();
    }

    // Writes nothing: several changes between two shapes cost one new group at most, and changes
    // after the last shape cost none.
    void updateState(const QPaintEngineState& state) override {
        const DirtyFlags flags = state.state();
        // The transform is taken before the clips below, because SetClip maps a new clip through
        // m_matrix.
        if (flags & DirtyTransform) {
            m_matrix = state.transform();
            m_styleDirty = true;
        }
        if (flags & DirtyPen) {
            m_pen = state.pen();
            m_styleDirty = true;
        }
        if (flags & DirtyBrush) {
            m_brush = state.brush();
            m_styleDirty = true;
        }
        if (flags & DirtyFont) {
            m_font = state.font();
            m_styleDirty = true;
        }
        if (flags & DirtyOpacity) {
            m_opacity = std::clamp(state.opacity(), 0.0, 1.0);
            m_styleDirty = true;
        }
        // Turning clipping off keeps the list in m_clips, so turning it on again brings the same
        // clips back.
        if (flags & DirtyClipEnabled) {
            m_clipEnabled = state.isClipEnabled();
            m_clipDirty = true;
        }
        if (flags & DirtyClipPath) {
            SetClip(state.clipPath(), state.clipOperation());
        }
        // A region becomes a path of its rectangles, so that both kinds of clip are kept and
        // written in one way.
        if (flags & DirtyClipRegion) {
            QPainterPath path;
            path.addRegion(state.clipRegion());
            SetClip(path, state.clipOperation());
        }
    }

    void drawPath(const QPainterPath& path) override {
        // Prepare must run before the element is begun, since it may close and open groups around
        // it. The same order holds in the other drawing methods.
        if (path.isEmpty() || !Prepare(true)) {
            return;
        }
        m_xml.writeEmptyElement(QStringLiteral("path"));
        m_xml.writeAttribute(QStringLiteral("d"), PathData(path));
        // SVG fills by the nonzero rule unless told otherwise, so only the odd-even rule is
        // written.
        if (path.fillRule() == Qt::OddEvenFill && Fills()) {
            m_xml.writeAttribute(QStringLiteral("fill-rule"), QStringLiteral("evenodd"));
        }
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        const bool open = mode == PolylineMode;
        if (count < 1 || !Prepare(!open)) {
            return;
        }
        m_xml.writeEmptyElement(open ? QStringLiteral("polyline") : QStringLiteral("polygon"));
        // The group may carry a brush, and SVG would fill even an open polyline with it; the
        // element's own attribute overrides the group's.
        if (open) {
            m_xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
        } else if (mode == OddEvenMode && Fills()) {
            m_xml.writeAttribute(QStringLiteral("fill-rule"), QStringLiteral("evenodd"));
        }
        m_xml.writeAttribute(QStringLiteral("points"), Points(points, count));
    }

    // A line is a polyline of two points: what a reader of the file finds a track as.
    void drawLines(const QLineF* lines, int count) override {
        if (!Prepare(false)) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            const QPointF points[2] = {lines[i].p1(), lines[i].p2()};
            m_xml.writeEmptyElement(QStringLiteral("polyline"));
            m_xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
            m_xml.writeAttribute(QStringLiteral("points"), Points(points, 2));
        }
    }

    void drawRects(const QRectF* rects, int count) override {
        if (!Prepare(true)) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            // SVG does not allow a negative width or height. A rectangle at x 10 with width -4 is
            // written at x 6 with width 4.
            const QRectF r = rects[i].normalized();
            m_xml.writeEmptyElement(QStringLiteral("rect"));
            m_xml.writeAttribute(QStringLiteral("x"), Number(r.x()));
            m_xml.writeAttribute(QStringLiteral("y"), Number(r.y()));
            m_xml.writeAttribute(QStringLiteral("width"), Number(r.width()));
            m_xml.writeAttribute(QStringLiteral("height"), Number(r.height()));
        }
    }

    void drawEllipse(const QRectF& rect) override {
        if (!Prepare(true)) {
            return;
        }
        const QRectF r = rect.normalized();
        // The test is made in the painter's own coordinates, so a circle under an uneven scale is
        // still written as a circle, and the group's matrix stretches it.
        const bool round = std::fabs(r.width() - r.height()) < 1e-9;
        m_xml.writeEmptyElement(round ? QStringLiteral("circle") : QStringLiteral("ellipse"));
        m_xml.writeAttribute(QStringLiteral("cx"), Number(r.center().x()));
        m_xml.writeAttribute(QStringLiteral("cy"), Number(r.center().y()));
        if (round) {
            m_xml.writeAttribute(QStringLiteral("r"), Number(r.width() / 2));
        } else {
            m_xml.writeAttribute(QStringLiteral("rx"), Number(r.width() / 2));
            m_xml.writeAttribute(QStringLiteral("ry"), Number(r.height() / 2));
        }
    }

    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override {
        drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
    }

    void drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags) override {
        if (image.isNull() || target.isEmpty()) {
            return;
        }
        // The source is widened to whole pixels: one that starts at 0.5 and is 10 wide is copied
        // as 11 pixels from 0.
        const QImage part = image.copy(source.toAlignedRect());
        QBuffer png;
        // All that can fail in making the PNG comes before any element is written, so an image
        // that fails is left out and the file stays well formed.
        if (part.isNull() || !png.open(QIODevice::WriteOnly) || !part.save(&png, "PNG")) {
            return;
        }
        Prepare(true, true);
        m_xml.writeEmptyElement(QStringLiteral("image"));
        m_xml.writeAttribute(QStringLiteral("x"), Number(target.x()));
        m_xml.writeAttribute(QStringLiteral("y"), Number(target.y()));
        m_xml.writeAttribute(QStringLiteral("width"), Number(target.width()));
        m_xml.writeAttribute(QStringLiteral("height"), Number(target.height()));
        // Lets the image stretch to the target as Qt does; by default SVG would keep its
        // proportions and leave part of the target empty.
        m_xml.writeAttribute(QStringLiteral("preserveAspectRatio"), QStringLiteral("none"));
        // The picture is carried inside the attribute, so the file depends on no other. Giving the
        // namespace rather than a prefix makes the writer use the xlink prefix declared in begin.
        m_xml.writeAttribute(QStringLiteral("http://www.w3.org/1999/xlink"), QStringLiteral("href"),
                             QStringLiteral("data:image/png;base64,") +
                                 QString::fromLatin1(png.data().toBase64()));
    }

    // A text is one element with its characters, in the painter's font, filled with the pen's colour:
    // a reader can search and copy it, and a viewer lays it out again in the same font.
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        const QString text = item.text();
        // Text takes its colour from the pen, so without a pen there is nothing to show, whatever
        // the brush.
        if (text.isEmpty() || m_pen.style() == Qt::NoPen || !Prepare(false, true)) {
            return;
        }
        const QFont font = item.font();
        // pixelSize is -1 for a font set in points; a point is 1/72 inch, so 9 points become 9 *
        // 96 / 72 = 12 units.
        const double pixels =
            font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * SvgStream::kDotsPerInch / 72.0;
        const QColor colour = m_pen.brush().color();
        m_xml.writeStartElement(QStringLiteral("text"));
        m_xml.writeAttribute(QStringLiteral("x"), Number(at.x()));
        m_xml.writeAttribute(QStringLiteral("y"), Number(at.y()));
        m_xml.writeAttribute(QStringLiteral("fill"), Colour(colour));
        if (colour.alpha() < 255) {
            m_xml.writeAttribute(QStringLiteral("fill-opacity"), Number(colour.alphaF()));
        }
        // Without this the letters would inherit the group's stroke and be outlined with the pen
        // as well as filled.
        m_xml.writeAttribute(QStringLiteral("stroke"), QStringLiteral("none"));
        m_xml.writeAttribute(QStringLiteral("font-family"), font.family());
        m_xml.writeAttribute(QStringLiteral("font-size"), Number(pixels));
        m_xml.writeAttribute(QStringLiteral("font-weight"), QString::number(int(font.weight())));
        // An oblique font is written as italic too.
        if (font.style() != QFont::StyleNormal) {
            m_xml.writeAttribute(QStringLiteral("font-style"), QStringLiteral("italic"));
        }
        if (item.renderFlags() & QTextItem::RightToLeft) {
            m_xml.writeAttribute(QStringLiteral("direction"), QStringLiteral("rtl"));
        }
        // Otherwise a viewer would drop leading spaces and run several spaces together.
        m_xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        m_xml.writeCharacters(text);
        m_xml.writeEndElement();
    }

private:
    // -- Pages --

    void StartPage() {
        // The third page has m_page 2, so with pages 1000 units high and gaps of 30.24 its top
        // lies at about 2060.5.
        const double top = m_page * (m_full.height() + m_gap);
        m_xml.writeStartElement(QStringLiteral("g"));
        m_xml.writeAttribute(
            QStringLiteral("transform"),
            QStringLiteral("translate(%1,%2)").arg(Number(m_area.left()), Number(top + m_area.top())));
        // The paper, under the margins too.
        m_xml.writeEmptyElement(QStringLiteral("rect"));
        // The group's origin is the corner of the printable area, so the paper starts a margin to
        // the left of it and a margin above.
        m_xml.writeAttribute(QStringLiteral("x"), Number(-m_area.left()));
        m_xml.writeAttribute(QStringLiteral("y"), Number(-m_area.top()));
        m_xml.writeAttribute(QStringLiteral("width"), Number(m_full.width()));
        m_xml.writeAttribute(QStringLiteral("height"), Number(m_full.height()));
        m_xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("#ffffff"));
        // The new page's group has no clip or state group in it yet; the flags make the next shape
        // open them again, even if the painter changed nothing between the pages.
        m_clipDirty = true;
        m_styleDirty = true;
    }

    void EndPage() {
        CloseGroups(0);
        m_xml.writeEndElement();
        m_clipOpen = 0;
    }

    // -- Groups: the page's clips, then one drawing state --

    void SetClip(const QPainterPath& path, Qt::ClipOperation operation) {
        // The clip groups lie outside the state group and its matrix, and the transform may change
        // while the clip stays, so the path is mapped once, with the matrix in force when the clip
        // is set.
        const QPainterPath onPage = m_matrix.map(path); // clips are kept in the page's coordinates
        switch (operation) {
        case Qt::NoClip:
            m_clips.clear();
            break;
        case Qt::ReplaceClip:
            m_clips.assign(1, onPage);
            break;
        case Qt::IntersectClip:
            // An intersection is not worked out here: each clip gets a group inside the one
            // before, and only what lies within all of them shows.
            m_clips.push_back(onPage);
            break;
        }
        m_clipDirty = true;
    }

    // The state group is the innermost, so it is closed first even when all the clip groups are to
    // stay.
    void CloseGroups(int clipsKept) {
        if (m_stateOpen) {
            m_xml.writeEndElement();
            m_stateOpen = false;
        }
        while (m_clipOpen > clipsKept) {
            m_xml.writeEndElement();
            --m_clipOpen;
        }
    }

    void ApplyClip() {
        if (!m_clipDirty) {
            return;
        }
        m_clipDirty = false;
        // A clip group cannot change while the state group inside it is open, so everything down
        // to the page is closed and the whole list is written afresh.
        CloseGroups(0);
        m_styleDirty = true;
        if (!m_clipEnabled) {
            return;
        }
        for (const QPainterPath& clip : m_clips) {
            // An id must be unique in the whole document, so the counter runs on across pages and
            // a clip written again gets a new number.
            const QString id = QStringLiteral("clip%1").arg(++m_clipIds);
            m_xml.writeStartElement(QStringLiteral("clipPath"));
            m_xml.writeAttribute(QStringLiteral("id"), id);
            m_xml.writeEmptyElement(QStringLiteral("path"));
            m_xml.writeAttribute(QStringLiteral("d"), PathData(clip));
            // Inside a clipPath the rule is named clip-rule; fill-rule has no effect there.
            if (clip.fillRule() == Qt::OddEvenFill) {
                m_xml.writeAttribute(QStringLiteral("clip-rule"), QStringLiteral("evenodd"));
            }
            m_xml.writeEndElement();
            m_xml.writeStartElement(QStringLiteral("g"));
            m_xml.writeAttribute(QStringLiteral("clip-path"), QStringLiteral("url(#%1)").arg(id));
            ++m_clipOpen;
        }
    }

    bool Fills() const { return m_brush.style() != Qt::NoBrush; }
    bool Strokes() const { return m_pen.style() != Qt::NoPen; }

    // The attributes come in a fixed order, so two equal states give equal lists and Prepare can
    // compare them directly. Fill and stroke are stated even when there is none, because SVG would
    // otherwise fill in black.
    Attributes StateAttributes() const {
        Attributes a;
        if (!m_matrix.isIdentity()) {
            a.emplace_back(QStringLiteral("transform"),
                           QStringLiteral("matrix(%1,%2,%3,%4,%5,%6)")
                               .arg(Number(m_matrix.m11()), Number(m_matrix.m12()), Number(m_matrix.m21()),
                                    Number(m_matrix.m22()), Number(m_matrix.dx()), Number(m_matrix.dy())));
        }
        if (Fills()) {
            const QColor colour = m_brush.color();
            a.emplace_back(QStringLiteral("fill"), Colour(colour));
            if (colour.alpha() < 255) {
                a.emplace_back(QStringLiteral("fill-opacity"), Number(colour.alphaF()));
            }
        } else {
            a.emplace_back(QStringLiteral("fill"), QStringLiteral("none"));
        }
        if (Strokes()) {
            const QColor colour = m_pen.brush().color();
            a.emplace_back(QStringLiteral("stroke"), Colour(colour));
            if (colour.alpha() < 255) {
                a.emplace_back(QStringLiteral("stroke-opacity"), Number(colour.alphaF()));
            }
            // Qt draws a pen of width 0 as a line one pixel wide at any scale, while in SVG a
            // width of 0 draws nothing. It is written as 1, and since Qt counts such a pen as
            // cosmetic, the attribute below keeps it from scaling.
            const double width = m_pen.widthF() > 0 ? m_pen.widthF() : 1;
            a.emplace_back(QStringLiteral("stroke-width"), Number(width));
            if (m_pen.isCosmetic()) {
                // Its width is the device's, whatever the transform.
                a.emplace_back(QStringLiteral("vector-effect"), QStringLiteral("non-scaling-stroke"));
            }
            switch (m_pen.capStyle()) {
            case Qt::FlatCap:
                a.emplace_back(QStringLiteral("stroke-linecap"), QStringLiteral("butt"));
                break;
            case Qt::RoundCap:
                a.emplace_back(QStringLiteral("stroke-linecap"), QStringLiteral("round"));
                break;
            default:
                a.emplace_back(QStringLiteral("stroke-linecap"), QStringLiteral("square"));
                break;
            }
            switch (m_pen.joinStyle()) {
            case Qt::RoundJoin:
                a.emplace_back(QStringLiteral("stroke-linejoin"), QStringLiteral("round"));
                break;
            case Qt::BevelJoin:
                a.emplace_back(QStringLiteral("stroke-linejoin"), QStringLiteral("bevel"));
                break;
            default:
                a.emplace_back(QStringLiteral("stroke-linejoin"), QStringLiteral("miter"));
                a.emplace_back(QStringLiteral("stroke-miterlimit"), Number(m_pen.miterLimit()));
                break;
            }
            if (m_pen.style() != Qt::SolidLine) {
                // Qt's dashes are in pen widths.
                QString dashes;
                for (const qreal dash : m_pen.dashPattern()) {
                    if (!dashes.isEmpty()) {
                        dashes += QLatin1Char(',');
                    }
                    // SVG measures dashes in units, not in line widths: a pattern of 4, 2 with a
                    // pen 2 wide is written as 8,4. The offset below is scaled in the same way.
                    dashes += Number(dash * width);
                }
                if (!dashes.isEmpty()) {
                    a.emplace_back(QStringLiteral("stroke-dasharray"), dashes);
                    if (m_pen.dashOffset() != 0) {
                        a.emplace_back(QStringLiteral("stroke-dashoffset"),
                                       Number(m_pen.dashOffset() * width));
                    }
                }
            }
        } else {
            a.emplace_back(QStringLiteral("stroke"), QStringLiteral("none"));
        }
        if (m_opacity < 1) {
            a.emplace_back(QStringLiteral("opacity"), Number(m_opacity));
        }
        return a;
    }

    // Opens the group of the painter's state unless the open one is it; false when the shape would
    // draw nothing. A shape that is only stroked (fills false) needs a pen; an image or a text always
    // draws (always true).
    bool Prepare(bool fills, bool always = false) {
        // A brush counts only for a shape that can be filled: with a brush and no pen a rectangle
        // is written and a line is not.
        if (!always && !Strokes() && !(fills && Fills())) {
            return false;
        }
        // Such a matrix squeezes the plane into a line or a point, so the shape is passed over
        // before any group is touched.
        if (!m_matrix.isInvertible()) {
            return false;
        }
        // Has to come before the style check, because a changed clip closes the state group and
        // marks the style dirty.
        ApplyClip();
        if (!m_styleDirty && m_stateOpen) {
            return true;
        }
        m_styleDirty = false;
        Attributes state = StateAttributes();
        // A dirty flag only says that something was set. A pen turned red and back to black
        // between two black shapes gives the same list, and the open group goes on.
        if (m_stateOpen && state == m_state) {
            return true;
        }
        if (m_stateOpen) {
            // State groups stand side by side, not one within another; nested, their matrices and
            // opacities would multiply.
            m_xml.writeEndElement();
        }
        m_xml.writeStartElement(QStringLiteral("g"));
        for (const auto& [name, value] : state) {
            m_xml.writeAttribute(name, value);
        }
        m_state = std::move(state);
        m_stateOpen = true;
        return true;
    }

    // Writes to the device it was given without owning it, so the device must outlive the
    // painting.
    QXmlStreamWriter m_xml;
    SvgStream::Settings m_settings;
    QRect m_full;
    QRect m_area;
    double m_gap = 0;
    bool m_begun = false;
    bool m_ended = false;
    // Counted from 0; it also gives the page's place down the picture.
    int m_page = 0;

    QTransform m_matrix;
    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
    double m_opacity = 1;
    bool m_clipEnabled = false;
    // In page coordinates, the outermost group's clip first.
    std::vector<QPainterPath> m_clips;
    bool m_clipDirty = true;
    // Counts the clip groups still open in the file, which may differ from the size of m_clips
    // until ApplyClip has run.
    int m_clipOpen = 0;
    int m_clipIds = 0;
    bool m_styleDirty = true;
    bool m_stateOpen = false;
    // The attributes of the state group last opened; they describe the file only while m_stateOpen
    // is true, so that flag is tested first.
    Attributes m_state;
};

// The engine reads m_settings, which must therefore stay declared before m_engine in the class.
SvgStream::SvgStream(QIODevice& device, const Settings& settings)
    : m_settings(settings), m_engine(std::make_unique<SvgEngine>(device, m_settings)) {}

// Defined here, where SvgEngine is complete; the header only declares it, and unique_ptr needs the
// full type to delete it.
SvgStream::~SvgStream() = default;

// Goes straight to the engine, past the painter, so the painter's pen, transform and clip carry
// over to the new page.
bool SvgStream::NewPage() {
    return m_engine->NewPage();
}

// The painter borrows the engine; this object keeps ownership and must outlive the painter.
QPaintEngine* SvgStream::paintEngine() const {
    return m_engine.get();
}

int SvgStream::metric(PaintDeviceMetric metric) const {
    // An empty result means the metric is not one of the page's, and the base class answers
    // instead.
    const std::optional<int> page = PageAreaMetric(m_settings.layout, kDotsPerInch, metric);
    return page ? *page : QPaintDevice::metric(metric);
}
