#pragma once

// A PDF file written as it is painted: each page's drawing goes through deflate straight on to the
// device, so a page of a million marks needs no more memory than a page of ten. Qt's own PDF writer
// keeps a page's whole drawing in memory, uncompressed, until the page ends, and then a copy of it.
//
// It draws what a sheet needs: paths and polygons in solid colours (with alpha), dashed pens, clips,
// images, and text in the fonts used, embedded with only the glyphs drawn and mapped back to their
// characters so that the text can be searched and copied. A text its font cannot show (a character
// the font lacks, right-to-left, a font without TrueType outlines) is drawn as outlines instead.

#include <QPageLayout>
#include <QPaintDevice>
#include <QString>

#include <memory>

class QIODevice;
class PdfEngine;

class PdfStream : public QPaintDevice {
public:
    struct Settings {
        QPageLayout layout; // the paper, its orientation and margins; painting starts at the margins
        int dotsPerInch = 300;
        QString title;
        QString author; // none when empty
        QString creator;
    };

    PdfStream(QIODevice& device, const Settings& settings);
    ~PdfStream() override;
    PdfStream(const PdfStream&) = delete;
    PdfStream& operator=(const PdfStream&) = delete;

    // Ends the page under way and starts the next; false once writing has failed. The file is whole
    // when the painter ends, which then says whether every byte of it was written.
    bool NewPage();

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    Settings m_settings;
    std::unique_ptr<PdfEngine> m_engine;
};
