#pragma once

// An SVG file written as it is painted, through QXmlStreamWriter straight on to the device: a picture
// of a million marks needs no more memory than one of ten. Qt's own SVG generator keeps the whole body
// in memory until its painter ends and writes no clip at all.
//
// The pages stand one under the other on a grey ground, each a white sheet of paper with the painting
// starting at its margins. A drawing state (transform, pen, brush, font, opacity) is one group; each
// shape is written in the painter's own coordinates under that group's matrix, so a fix's mark stays a
// circle of its own radius and a text one element with its characters.

#include <QPageLayout>
#include <QPaintDevice>
#include <QString>

#include <memory>

class QIODevice;
class SvgEngine;

class SvgStream : public QPaintDevice {
public:
    struct Settings {
        QPageLayout layout;   // the paper, its orientation and margins
        int pages = 1;        // stated before painting: the picture's height depends on it
        double pageGapMm = 8; // the grey between pages
        QString title;
        QString description;
    };
    // SVG's own unit: lengths are 96 to the inch.
    static constexpr int kDotsPerInch = 96;

    SvgStream(QIODevice& device, const Settings& settings);
    ~SvgStream() override;
    SvgStream(const SvgStream&) = delete;
    SvgStream& operator=(const SvgStream&) = delete;

    // Ends the page under way and starts the next; false once writing has failed or every page stated
    // has been started. The file is whole when the painter ends, which then says whether every byte of
    // it was written and every page stated was painted.
    bool NewPage();

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    Settings m_settings;
    std::unique_ptr<SvgEngine> m_engine;
};
