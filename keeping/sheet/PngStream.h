#pragma once

// A PNG file written row by row, so that a picture of any size needs memory for one band of rows
// only. Qt's image writer wants the whole image at once; libpng takes the rows as they come.

class QIODevice;
struct png_struct_def;
struct png_info_def;

class PngStream {
public:
    explicit PngStream(QIODevice& device) : m_device(device) {}
    ~PngStream();
    PngStream(const PngStream&) = delete;
    PngStream& operator=(const PngStream&) = delete;

    // An opaque picture of width by height pixels, at a resolution when one is given; rows come as
    // QImage::Format_RGB32 scan lines.
    bool Begin(int width, int height, int dotsPerInch = 0);
    bool WriteRow(const unsigned char* row);
    bool End();

private:
    static void Write(png_struct_def* png, unsigned char* data, unsigned long length);
    static void Flush(png_struct_def* png);

    QIODevice& m_device;
    png_struct_def* m_png = nullptr;
    png_info_def* m_info = nullptr;
};
