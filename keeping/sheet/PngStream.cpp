#include "PngStream.h"

#include <QIODevice>

#include <png.h>

#include <cmath>

// libpng reports a failure by a long jump back to the setjmp of the call that failed. Each call into
// it below is made from a function that holds nothing with a destructor, so the jump skips no clean-up.

PngStream::~PngStream() {
    if (m_png) {
        png_destroy_write_struct(&m_png, &m_info);
    }
}

void PngStream::Write(png_structp png, png_bytep data, png_size_t length) {
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    if (device->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length)) {
        png_error(png, "write failed");
    }
}

void PngStream::Flush(png_structp) {}

bool PngStream::Begin(int width, int height, int dotsPerInch) {
    m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!m_png) {
        return false;
    }
    m_info = png_create_info_struct(m_png);
    if (!m_info) {
        return false;
    }
    if (setjmp(png_jmpbuf(m_png))) {
        return false;
    }
    png_set_write_fn(m_png, &m_device, &PngStream::Write, &PngStream::Flush);
    png_set_IHDR(m_png, m_info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (dotsPerInch > 0) {
        // Stated, so that a viewer or a printer shows the sheet at its scale.
        const auto perMetre = png_uint_32(std::lround(dotsPerInch / 0.0254));
        png_set_pHYs(m_png, m_info, perMetre, perMetre, PNG_RESOLUTION_METER);
    }
    png_write_info(m_png, m_info);
    // An RGB32 pixel is a 32-bit 0xffRRGGBB: in memory blue first on a little-endian machine, and the
    // unused byte last, which libpng drops.
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        png_set_bgr(m_png);
        png_set_filler(m_png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(m_png, 0, PNG_FILLER_BEFORE);
    }
    return true;
}

bool PngStream::WriteRow(const unsigned char* row) {
    if (setjmp(png_jmpbuf(m_png))) {
        return false;
    }
    png_write_row(m_png, row);
    return true;
}

bool PngStream::End() {
    if (setjmp(png_jmpbuf(m_png))) {
        return false;
    }
    png_write_end(m_png, m_info);
    return true;
}
