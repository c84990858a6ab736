/*
 * Draws a table as a PDF on landscape A4: it measures the text, settles one scale for all the
 * columns, then draws from the top down. The layout is worked out in millimetres, and the text and
 * line lambdas turn it into the device's dots just before painting. The row lambda, the rule and
 * the notes share y, the height already used on the page, so whatever is drawn must move y on and
 * a new page must set it back to 0. A failure to begin, to open a page or to end the painting
 * comes back as false.
 */
#include "TablePdf.h"

#include "PdfStream.h"
#include "QtBridge.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

constexpr double kTextPoint = 9; // as the sheet's debrief
constexpr double kTitlePoint = 12;
constexpr double kRowMm = 5.5;
constexpr double kLeastPoint = 5;
constexpr double kTitleMm = 10;
constexpr double kRuleMm = 10;

QFont PaperFont(double points, bool bold = false) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

} // namespace

bool WriteTablePdf(QIODevice& device, const std::string& title, const TSheetTable& table) {
    PdfStream::Settings settings;
    settings.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(15, 15, 15, 15),
                                  QPageLayout::Millimeter);
    settings.title = ToQt(title);
    settings.creator = QStringLiteral("lovremina");
    PdfStream pdf(device, settings);
    QPainter painter;
    if (!painter.begin(&pdf)) {
        return false;
    }
    // Dots per millimetre, an inch being 25.4 mm: at 254 dpi it would be 10.
    const double dpmm = pdf.logicalDpiX() / 25.4;
    const double width = pdf.width() / dpmm;
    const double height = pdf.height() / dpmm;
    const auto text = [&](const QRectF& mm, int flags, const QString& shown, double points, bool bold) {
        painter.setFont(PaperFont(points, bold));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(mm.x() * dpmm, mm.y() * dpmm, mm.width() * dpmm, mm.height() * dpmm), flags,
                         shown);
    };
    const auto line = [&](double x1, double y, double x2, double weightMm) {
        painter.setPen(QPen(Qt::black, weightMm * dpmm));
        painter.drawLine(QPointF(x1 * dpmm, y * dpmm), QPointF(x2 * dpmm, y * dpmm));
    };

    // Each column as wide as its widest cell and the longest word of its title, which wraps; when they
    // are wider than the page together, the type is made smaller until they fit, down to a least size.
    std::vector<double> widths(table.columns.size(), 0);
    // Measured on the PDF's own device, so that the advances come in its dots and can be divided
    // by dpmm; without it they would follow the screen's resolution.
    const QFontMetricsF metrics(PaperFont(kTextPoint), &pdf);
    const QFontMetricsF bold(PaperFont(kTextPoint, true), &pdf);
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        double widest = 0;
        for (const QString& word : ToQt(table.columns[c]).split(QLatin1Char(' '))) {
            widest = std::max(widest, bold.horizontalAdvance(word));
        }
        for (const std::vector<std::string>& row : table.rows) {
            // A row may be shorter than the titles; the cells it lacks count for nothing here and
            // are drawn blank below.
            if (c < row.size()) {
                widest = std::max(widest, metrics.horizontalAdvance(ToQt(row[c])));
            }
        }
        // The 3 mm over the text cover the 0.5 mm kept free on either side of a cell: even at the
        // least scale, 5/9, they are still 1.67 mm.
        widths[c] = widest / dpmm + 3;
    }
    double all = 0;
    for (const double w : widths) {
        all += w;
    }
    // Columns of 300 mm on a width of 267 mm give 0.89 and type of 8.01 points; from 1.8 page
    // widths up the scale stays at 5/9, type of 5 points.
    const double fit = all > width ? std::max(width / all, kLeastPoint / kTextPoint) : 1;
    const double points = kTextPoint * fit;
    for (double& w : widths) {
        w *= fit;
    }
    // The titles' row as tall as the most lines a title wraps to.
    double headMm = kRowMm;
    const QFontMetricsF titles(PaperFont(points, true), &pdf);
    for (std::size_t c = 0; c < widths.size(); ++c) {
        // As wide as the text gets in a cell and with no real limit downwards, so the height found
        // is that of the wrapped title.
        const QRectF room(0, 0, (widths[c] - 1) * dpmm, 1e6);
        headMm = std::max(
            headMm, titles.boundingRect(room, Qt::TextWordWrap, ToQt(table.columns[c])).height() / dpmm + 1);
    }

    double y = 0;
    const auto row = [&](const std::vector<std::string>& cells, bool isTitle) {
        const double rowMm = isTitle ? headMm : kRowMm * fit;
        const int flags = Qt::AlignLeft | (isTitle ? Qt::AlignBottom | Qt::TextWordWrap
                                                   : Qt::AlignVCenter | Qt::TextSingleLine);
        double x = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const double w = widths[c];
            text(QRectF(x + 0.5, y, w - 1, rowMm), flags, c < cells.size() ? ToQt(cells[c]) : QString(),
                 points, isTitle);
            x += w;
        }
        y += rowMm;
        line(0, y, x, isTitle ? 0.3 : 0.1);
    };
    text(QRectF(0, 0, width, kTitleMm), Qt::AlignLeft | Qt::AlignTop, ToQt(title), kTitlePoint, true);
    y = kTitleMm;
    if (!table.rule.empty()) {
        text(QRectF(0, y, width, kRuleMm - 1), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             ToQt(table.rule), kTextPoint, false);
        y += kRuleMm;
    }
    row(table.columns, true);
    for (const std::vector<std::string>& cells : table.rows) {
        // Checked before drawing and with the scaled height, so that a row is not split between
        // pages.
        if (y + kRowMm * fit > height) {
            if (!pdf.NewPage()) {
                painter.end();
                return false;
            }
            y = 0;
            row(table.columns, true);
        }
        row(cells, false);
    }
    // The survey's checks under the table, a paragraph each, as many pages on as they take.
    y += kRowMm;
    for (const std::string& note : table.notes) {
        const QString shown = ToQt(note);
        const double noteMm =
            metrics.boundingRect(QRectF(0, 0, width * dpmm, 1e6), Qt::TextWordWrap, shown).height() / dpmm +
            1;
        // A note that does not fit in what is left goes whole to a new page, where no column
        // titles are drawn.
        if (y + noteMm > height) {
            if (!pdf.NewPage()) {
                painter.end();
                return false;
            }
            y = 0;
        }
        text(QRectF(0, y, width, noteMm), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown, kTextPoint,
             false);
        y += noteMm;
    }
    return painter.end();
}
