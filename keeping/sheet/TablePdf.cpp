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
constexpr double kHeadRowMm = 12; // the titles, wrapped on up to three lines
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

    // Each column as wide as its widest cell and the longest word of its title, which wraps; all of
    // them narrowed together when they are wider than the page.
    std::vector<double> widths(table.columns.size(), 0);
    const QFontMetricsF metrics(PaperFont(kTextPoint), &pdf);
    const QFontMetricsF bold(PaperFont(kTextPoint, true), &pdf);
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        double widest = 0;
        for (const QString& word : ToQt(table.columns[c]).split(QLatin1Char(' '))) {
            widest = std::max(widest, bold.horizontalAdvance(word));
        }
        for (const std::vector<std::string>& row : table.rows) {
            if (c < row.size()) {
                widest = std::max(widest, metrics.horizontalAdvance(ToQt(row[c])));
            }
        }
        widths[c] = widest / dpmm + 3;
    }
    double all = 0;
    for (const double w : widths) {
        all += w;
    }
    const double fit = all > width ? width / all : 1;

    double y = 0;
    const auto row = [&](const std::vector<std::string>& cells, bool isTitle) {
        const double rowMm = isTitle ? kHeadRowMm : kRowMm;
        const int flags = Qt::AlignLeft | (isTitle ? Qt::AlignBottom | Qt::TextWordWrap
                                                   : Qt::AlignVCenter | Qt::TextSingleLine);
        double x = 0;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const double w = widths[c] * fit;
            text(QRectF(x + 0.5, y, w - 1, rowMm), flags, c < cells.size() ? ToQt(cells[c]) : QString(),
                 kTextPoint, isTitle);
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
        if (y + kRowMm > height) {
            if (!pdf.NewPage()) {
                painter.end();
                return false;
            }
            y = 0;
            row(table.columns, true);
        }
        row(cells, false);
    }
    return painter.end();
}
