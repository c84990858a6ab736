// Sections: bytes and objects · fonts · the paint engine · the device.

#include "PdfStream.h"

#include "PageMetric.h"

#include <QDateTime>
#include <QIODevice>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>
#include <QTextItem>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---- Bytes and objects ----

// A page's drawing goes on through deflate in pieces of this size.
constexpr size_t kChunk = size_t(64) * 1024;

// A number as PDF writes it: fixed point, no exponent, trailing zeros dropped.
void AppendNumber(std::string& out, double value, int decimals = 2) {
    // PDF has no way to write infinity or NaN, so such a value goes out as 0 and the syntax around
    // it stays whole.
    if (!std::isfinite(value)) {
        value = 0;
    }
    std::array<char, 64> text{};
    const auto [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    // Fixed notation of a huge value, such as 1e70, does not fit the buffer; it is written as 0
    // too.
    if (error != std::errc()) {
        out += '0';
        return;
    }
    std::string_view number(text.data(), size_t(end - text.data()));
    // Zeros are dropped only behind a decimal point, or 100 written with no decimals would shrink
    // to 1. With two decimals 1.50 becomes 1.5 and 3.00 becomes 3.
    if (number.find('.') != std::string_view::npos) {
        while (number.back() == '0') {
            number.remove_suffix(1);
        }
        if (number.back() == '.') {
            number.remove_suffix(1);
        }
    }
    // A small negative value rounds to a signed zero: -0.004 gives "-0.00", then "-0".
    if (number == "-0") {
        number = "0";
    }
    out += number;
}

// A number to six significant figures however small, to a hundredth however large.
void AppendSignificant(std::string& out, double value) {
    int decimals = 2;
    if (value != 0 && std::isfinite(value)) {
        // The first significant digit of 0.0123456 stands at 10^-2, so 5 + 2 = 7 decimals keep six
        // figures. For 1234.5 the sum is 2, the least allowed; 15 is the most.
        decimals = std::clamp(5 - int(std::floor(std::log10(std::fabs(value)))), 2, 15);
    }
    AppendNumber(out, value, decimals);
}

// Whether a transform only turns, moves and scales alike in every direction: a pen's width is then
// the same along every stroke drawn under it.
bool Similar(const QTransform& t) {
    if (!t.isAffine()) {
        return false;
    }
    // The squared lengths of the two transformed axes must agree, and their product must be zero
    // for a right angle. A scale of 2 by 2 gives 4 and 4 and passes, 2 by 3 gives 4 and 9 and
    // fails. The tolerance grows with the scale, so tiny and huge transforms are judged alike.
    const double across = t.m11() * t.m11() + t.m12() * t.m12();
    const double down = t.m21() * t.m21() + t.m22() * t.m22();
    const double tolerance = 1e-9 * std::max(across, down);
    return std::fabs(across - down) <= tolerance &&
           std::fabs(t.m11() * t.m21() + t.m12() * t.m22()) <= tolerance;
}

// A text string as UTF-16 with its byte order mark, in hex.
std::string TextString(const QString& text) {
    std::string out = "<FEFF";
    static const char* const kHex = "0123456789ABCDEF";
    // Goes by UTF-16 units, so a character beyond the basic plane comes out as its two surrogates
    // with no special care.
    for (const QChar c : text) {
        const unsigned u = c.unicode();
        for (const int shift : {12, 8, 4, 0}) {
            out += kHex[(u >> unsigned(shift)) & 0xFU];
        }
    }
    out += '>';
    return out;
}

// Fills four digits from the right, taking the low four bits each time: 0x41 gives "0041". Bits
// above the sixteenth are dropped.
std::string Hex4(unsigned value) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out(4, '0');
    for (int i = 3; i >= 0; --i) {
        out[size_t(i)] = kHex[value & 0xFU];
        value >>= 4U;
    }
    return out;
}

// Deflates data whole; for the small streams (fonts, images, character maps).
std::string Deflated(const std::string& data) {
    // compressBound is the worst case, and compress2 then puts the true length in size. An empty
    // result means failure, since even empty input deflates to a few bytes; Stream relies on that.
    uLongf size = compressBound(uLong(data.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  uLong(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
        return {};
    }
    out.resize(size);
    return out;
}

// ---- Fonts ----

std::uint32_t Read16(const QByteArray& table, qsizetype at) {
    // A read past the end gives 0, which lets Font read header fields before it has checked that
    // the tables are long enough.
    if (at + 2 > table.size()) {
        return 0;
    }
    return (std::uint32_t(std::uint8_t(table[at])) << 8U) | std::uint8_t(table[at + 1]);
}

// TrueType numbers are big-endian, so the first half is the high one.
std::uint32_t Read32(const QByteArray& table, qsizetype at) {
    return (Read16(table, at) << 16U) | Read16(table, at + 2);
}

// Narrowing to 16 bits first brings the sign back: 0xFFFF becomes -1, not 65535.
std::int32_t ReadSigned16(const QByteArray& table, qsizetype at) {
    return std::int16_t(std::uint16_t(Read16(table, at)));
}

// High byte first, as TrueType wants: 0x00010000 goes out as bytes 0, 1, 0, 0.
void Put32(std::string& out, std::uint32_t value) {
    for (const unsigned shift : {24U, 16U, 8U, 0U}) {
        out += char((value >> shift) & 0xFFU);
    }
}

void Put16(std::string& out, std::uint32_t value) {
    out += char((value >> 8U) & 0xFFU);
    out += char(value & 0xFFU);
}

// Adds the data as big-endian 32-bit words and lets the sum wrap. A short last word is filled with
// zeros, which matches the padding Subset puts after a table: five bytes count as two words.
std::uint32_t Checksum(const std::string& data) {
    std::uint32_t sum = 0;
    for (size_t i = 0; i < data.size(); i += 4) {
        std::uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k) {
            word = (word << 8U) | (i + k < data.size() ? std::uint8_t(data[i + k]) : 0U);
        }
        sum += word;
    }
    return sum;
}

// One font face as it goes into the file: the TrueType tables it is made from, the glyphs drawn and
// the characters each stands for.
struct Font {
    // Kept for the life of the font, because Subset, BaseName and WriteFont ask it for more tables
    // and names when the file is finished.
    QRawFont raw;
    int number = 0;      // its name in the page resources, /F<number>
    int object = 0;      // the Type 0 font's object
    bool usable = false; // TrueType outlines to embed
    QByteArray head, hhea, maxp, loca, glyf, hmtx;
    std::uint32_t glyphs = 0;
    std::uint32_t unitsPerEm = 1000;
    std::map<std::uint32_t, char32_t> used; // glyph to its character

    explicit Font(const QRawFont& face) : raw(face) {
        head = raw.fontTable("head");
        hhea = raw.fontTable("hhea");
        maxp = raw.fontTable("maxp");
        loca = raw.fontTable("loca");
        glyf = raw.fontTable("glyf");
        hmtx = raw.fontTable("hmtx");
        glyphs = Read16(maxp, 4);
        // The lower bound keeps the divisions by unitsPerEm, here and in drawTextItem, away from
        // zero when head is missing or damaged.
        unitsPerEm = std::max<std::uint32_t>(16, Read16(head, 18));
        // The offsets in loca are four bytes long or two. There is one more of them than there are
        // glyphs, since the end of the last outline needs its own entry; the size test below
        // counts with glyphs + 1 for that reason.
        const bool longOffsets = Read16(head, 50) == 1;
        // A variable font's outlines are its default instance, not the one drawn: its texts go as
        // outlines.
        usable = head.size() >= 54 && hhea.size() >= 36 && maxp.size() >= 6 && !glyf.isEmpty() &&
                 !hmtx.isEmpty() && glyphs > 0 &&
                 loca.size() >= qsizetype(glyphs + 1) * (longOffsets ? 4 : 2) &&
                 raw.fontTable("fvar").isEmpty();
    }

    // Where glyph g's outline lies in glyf: [first, last).
    std::pair<std::uint32_t, std::uint32_t> Outline(std::uint32_t g) const {
        const bool longOffsets = Read16(head, 50) == 1;
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        if (longOffsets) {
            first = Read32(loca, qsizetype(g) * 4);
            last = Read32(loca, qsizetype(g + 1) * 4);
        } else {
            // Short offsets are stored halved: a stored 150 means byte 300 of glyf.
            first = Read16(loca, qsizetype(g) * 2) * 2;
            last = Read16(loca, qsizetype(g + 1) * 2) * 2;
        }
        const auto size = std::uint32_t(glyf.size());
        // Both ends are held within glyf and in order. A damaged loca then gives an empty range,
        // and callers may subtract the unsigned ends and read between them.
        first = std::min(first, size);
        last = std::clamp(last, first, size);
        return {first, last};
    }

    // hmtx has full four-byte entries for the first glyphs only, and the glyphs after them share
    // the last one. With 3 entries, glyph 10 takes the advance of glyph 2. At least one entry is
    // assumed, so that metrics - 1 cannot wrap.
    std::uint32_t Advance(std::uint32_t g) const {
        const std::uint32_t metrics = std::max<std::uint32_t>(1, Read16(hhea, 34));
        return Read16(hmtx, qsizetype(std::min(g, metrics - 1)) * 4);
    }

    // PDF measures glyphs in thousandths of the em: 1024 units of a 2048-unit em become 500.
    double Scaled(double fontUnits) const { return fontUnits * 1000.0 / unitsPerEm; }

    // The glyphs to keep: those drawn, the ones they are built of, and the missing glyph.
    std::vector<bool> Kept() const {
        // Works through a list of glyphs still to visit, beginning with glyph 0, the missing one.
        // A composite adds its parts to the list, and those may be composites in turn.
        std::vector<bool> keep(glyphs, false);
        std::vector<std::uint32_t> todo{0};
        for (const auto& entry : used) {
            todo.push_back(entry.first);
        }
        while (!todo.empty()) {
            const std::uint32_t g = todo.back();
            todo.pop_back();
            // Passing over a glyph already kept also ends the walk when composites refer to one
            // another in a circle. Numbers beyond the font are ignored, as they have no outline.
            if (g >= glyphs || keep[g]) {
                continue;
            }
            keep[g] = true;
            const auto [first, last] = Outline(g);
            // An outline begins with a ten-byte header whose first number is the count of
            // contours, negative for a composite. An empty or simple glyph has no parts to follow.
            if (last - first < 10 || ReadSigned16(glyf, first) >= 0) {
                continue;
            }
            // A composite glyph: its parts, each after its flags.
            qsizetype at = qsizetype(first) + 10;
            for (;;) {
                // Flags and glyph number take four bytes; a description cut short ends the parts
                // here.
                if (at + 4 > qsizetype(last)) {
                    break;
                }
                const std::uint32_t flags = Read16(glyf, at);
                todo.push_back(Read16(glyf, at + 2));
                // Steps over the flags, the glyph number and the part's placement, whose two
                // values are words when bit 0x1 is set and bytes otherwise. Then comes an optional
                // scale: one number, two, or a matrix of four, at two bytes a number.
                at += 4 + ((flags & 0x1U) ? 4 : 2);
                if (flags & 0x8U) {
                    at += 2;
                } else if (flags & 0x40U) {
                    at += 4;
                } else if (flags & 0x80U) {
                    at += 8;
                }
                // Bit 0x20 says that another part follows.
                if (!(flags & 0x20U)) {
                    break;
                }
            }
        }
        return keep;
    }

    // A TrueType file of the glyphs drawn; the others keep their numbers and lose their outlines.
    std::string Subset() const {
        const std::vector<bool> keep = Kept();
        std::string newGlyf;
        std::string newLoca;
        for (std::uint32_t g = 0; g < glyphs; ++g) {
            // The offset is noted before the glyph is added. A dropped glyph adds nothing, so its
            // start equals the next one's, which means no outline. Glyph numbers stay as they
            // were, and the text codes and composite parts that use them remain right.
            Put32(newLoca, std::uint32_t(newGlyf.size()));
            if (keep[g]) {
                const auto [first, last] = Outline(g);
                newGlyf.append(glyf.constData() + first, last - first);
                while (newGlyf.size() % 4 != 0) {
                    newGlyf += '\0';
                }
            }
        }
        // The closing entry marks where the last outline ends.
        Put32(newLoca, std::uint32_t(newGlyf.size()));
        std::string newHead = head.toStdString();
        // The fixed offsets are within the table because usable demands at least 54 bytes of head.
        // The old value was reckoned over the whole face and no longer applies, and the checksum
        // of head is itself taken with these bytes at zero.
        std::fill(newHead.begin() + 8, newHead.begin() + 12, '\0'); // the checksum adjustment
        newHead[50] = 0;
        newHead[51] = 1; // long offsets in loca
        // The glyph names are of no use in a PDF: the post table keeps its header, as version 3.
        std::string post = raw.fontTable("post").left(32).toStdString();
        // Version 3 is 0x00030000 and tells a reader that no glyph names follow. A header that is
        // not whole is left alone, and an empty one is dropped with the other empty tables below.
        if (post.size() == 32) {
            post[0] = 0;
            post[1] = 3;
            post[2] = 0;
            post[3] = 0;
        }
        // A map, because the table directory must be sorted by tag and the map's byte order gives
        // just that, with "OS/2" ahead of the lower-case tags.
        std::map<std::string, std::string> tables = {{"head", newHead},
                                                     {"hhea", hhea.toStdString()},
                                                     {"maxp", maxp.toStdString()},
                                                     {"loca", newLoca},
                                                     {"glyf", newGlyf},
                                                     {"hmtx", hmtx.toStdString()},
                                                     {"post", post}};
        // Tables a face may lack, among them its hinting programs; those present are copied
        // unchanged.
        for (const char* tag : {"cvt ", "fpgm", "prep", "OS/2", "cmap", "name"}) {
            const QByteArray table = raw.fontTable(tag);
            if (!table.isEmpty()) {
                tables[tag] = table.toStdString();
            }
        }
        for (auto it = tables.begin(); it != tables.end();) {
            it = it->second.empty() ? tables.erase(it) : std::next(it);
        }
        const auto count = std::uint32_t(tables.size());
        // The directory's search fields come from the largest power of two not above the count.
        // For 13 tables that is 8 with selector 3, so 128, 3 and 208 - 128 = 80 are written.
        std::uint32_t power = 1;
        std::uint32_t selector = 0;
        while (power * 2 <= count) {
            power *= 2;
            ++selector;
        }
        std::string file;
        Put32(file, 0x00010000);
        Put16(file, count);
        Put16(file, power * 16);
        Put16(file, selector);
        Put16(file, count * 16 - power * 16);
        // Offsets count from the start of the file, past a 12-byte header and 16 bytes for each
        // table. With 13 tables the first lies at 220.
        std::uint32_t offset = 12 + 16 * count;
        std::string body;
        for (const auto& [tag, data] : tables) {
            file += tag;
            Put32(file, Checksum(data));
            Put32(file, offset + std::uint32_t(body.size()));
            // The directory gives the length without padding. The zeros added after the data bring
            // the next table to a multiple of four.
            Put32(file, std::uint32_t(data.size()));
            body += data;
            while (body.size() % 4 != 0) {
                body += '\0';
            }
        }
        return file + body;
    }

    // The PostScript name the file gives the face, with the tag of a subset.
    std::string BaseName() const {
        std::string name = raw.familyName().toStdString();
        const std::string style = raw.styleName().toStdString();
        if (!style.empty() && style != "Regular") {
            name += "-" + style;
        }
        // The name is written straight after a slash, where a space or bracket would end it, so
        // only Latin letters, digits and hyphens are kept. A family named wholly in Cyrillic
        // leaves nothing and becomes "Font".
        std::string clean;
        for (const char c : name) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
                clean += c;
            }
        }
        // Six capitals that differ from font to font in a file.
        std::string tag = "LVRMN";
        tag += char('A' + number % 26);
        return tag + "+" + (clean.empty() ? std::string("Font") : clean);
    }

    // The drawn text holds glyph numbers, not characters. This map leads back from one to the
    // other, so that a reader can search and copy the text.
    std::string ToUnicode() const {
        std::string map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                          "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                          "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                          "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        std::vector<std::pair<std::uint32_t, char32_t>> entries(used.begin(), used.end());
        // One block may hold at most 100 entries: 250 glyphs make blocks of 100, 100 and 50.
        for (size_t start = 0; start < entries.size(); start += 100) {
            const size_t end = std::min(entries.size(), start + 100);
            map += std::to_string(end - start) + " beginbfchar\n";
            for (size_t i = start; i < end; ++i) {
                map += '<';
                map += Hex4(entries[i].first);
                map += "> <";
                const char32_t c = entries[i].second;
                // Characters beyond the basic plane are given as a surrogate pair. For U+1F600 the
                // remainder is 0xF600, which yields D83D and DE00.
                if (c > 0xFFFF) {
                    const char32_t v = c - 0x10000;
                    map += Hex4(0xD800 + (v >> 10U)) + Hex4(0xDC00 + (v & 0x3FFU));
                } else {
                    map += Hex4(c);
                }
                map += ">\n";
            }
            map += "endbfchar\n";
        }
        map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        return map;
    }
};

} // namespace

// ---- The paint engine ----

class PdfEngine final : public QPaintEngine {
public:
    // Declares every feature as supported, so that QPainter passes transforms, opacity and clips
    // on through updateState. The device and the settings are held by reference and must outlive
    // the engine; PdfStream passes its own copy of the settings.
    PdfEngine(QIODevice& device, const PdfStream::Settings& settings)
        : QPaintEngine(AllFeatures), m_device(device), m_settings(settings) {}
    ~PdfEngine() override {
        // Frees the deflate state of a page that was begun but not ended.
        if (m_deflating) {
            deflateEnd(&m_zip);
        }
    }

    bool begin(QPaintDevice*) override {
        if (m_begun) {
            return false; // a file is painted once
        }
        m_begun = true;
        // The four bytes above 127 in the second line mark the file as binary for programs that
        // move it.
        Raw("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        // These three numbers are taken at once because page objects name the page tree and the
        // resources, while their contents are known only at the end, in Finish.
        m_catalog = Reserve();
        m_pages = Reserve();
        m_resources = Reserve();
        StartPage();
        return !m_failed;
    }

    bool end() override {
        if (!m_begun || m_ended) {
            return false;
        }
        m_ended = true;
        // The last page must be closed before Finish, which lists the page objects and images that
        // EndPage has gathered.
        EndPage();
        Finish();
        return !m_failed;
    }

    Type type() const override { return QPaintEngine::User; }

    // Refused outside begin and end, and after a failed write. The painter's pen, brush, transform
    // and clip carry over to the new page; StartPage arranges for them to be written again.
    bool NewPage() {
        if (!m_begun || m_ended || m_failed) {
            return false;
        }
        EndPage();
        StartPage();
        return !m_failed;
    }

    void updateState(const QPaintEngineState& state) override {
        const DirtyFlags flags = state.state();
        // The transform first: a clip comes with the transform it was set under.
        if (flags & DirtyTransform) {
            m_matrix = state.transform();
        }
        if (flags & DirtyPen) {
            m_pen = state.pen();
        }
        if (flags & DirtyBrush) {
            m_brush = state.brush();
        }
        if (flags & DirtyOpacity) {
            m_opacity = std::clamp(state.opacity(), 0.0, 1.0);
        }
        if (flags & DirtyClipEnabled) {
            m_clipEnabled = state.isClipEnabled();
            // Clip changes are only noted here and written by ApplyClip before the next drawing,
            // so changes with nothing drawn between them cost nothing in the file.
            m_clipDirty = true;
        }
        if (flags & DirtyClipPath) {
            SetClip(state.clipPath(), state.clipOperation());
        }
        if (flags & DirtyClipRegion) {
            // A region is turned into a path so that both kinds of clip take one way.
            QPainterPath path;
            path.addRegion(state.clipRegion());
            SetClip(path, state.clipOperation());
        }
    }

    void drawPath(const QPainterPath& path) override {
        const bool fill = m_brush.style() != Qt::NoBrush;
        const bool stroke = m_pen.style() != Qt::NoPen;
        // A transform that cannot be inverted flattens the shape and may have a scale of zero,
        // which the pen's width is divided by, so nothing is drawn.
        if ((!fill && !stroke) || path.isEmpty() || !m_page || !m_matrix.isInvertible()) {
            return;
        }
        Prepare(fill, stroke);
        const int n = path.elementCount();
        QPointF start;
        QPointF last;
        bool open = false;
        for (int i = 0; i < n; ++i) {
            const QPainterPath::Element& e = path.elementAt(i);
            switch (e.type) {
            case QPainterPath::MoveToElement:
                // A move ends the subpath before it. At the first move nothing is open yet, and
                // Close writes nothing.
                Close(open, start, last);
                start = last = QPointF(e.x, e.y);
                Point(start);
                m_content += "m\n";
                open = true;
                break;
            case QPainterPath::LineToElement:
                last = QPointF(e.x, e.y);
                Point(last);
                m_content += "l\n";
                break;
            case QPainterPath::CurveToElement:
                // Qt stores a curve as three elements: the first control point, the second one and
                // the end. All three are taken together and the index moves past the last two; an
                // incomplete curve is left out.
                if (i + 2 < n) {
                    Point(QPointF(e.x, e.y));
                    Point(QPointF(path.elementAt(i + 1).x, path.elementAt(i + 1).y));
                    last = QPointF(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
                    Point(last);
                    m_content += "c\n";
                    i += 2;
                }
                break;
            case QPainterPath::CurveToDataElement:
                break;
            }
        }
        Close(open, start, last);
        Paint(fill, stroke, path.fillRule() == Qt::OddEvenFill);
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        const bool fill = mode != PolylineMode && m_brush.style() != Qt::NoBrush;
        const bool stroke = m_pen.style() != Qt::NoPen;
        if ((!fill && !stroke) || count < 1 || !m_page || !m_matrix.isInvertible()) {
            return;
        }
        Prepare(fill, stroke);
        for (int i = 0; i < count; ++i) {
            Point(points[i]);
            m_content += i == 0 ? "m\n" : "l\n";
        }
        // Both polygon modes are closed back to the first point, while a polyline stays open and
        // is not filled whatever the brush.
        if (mode != PolylineMode) {
            m_content += "h\n";
        }
        Paint(fill, stroke, mode == OddEvenMode);
    }

    void drawPixmap(const QRectF& target, const QPixmap& pixmap, const QRectF& source) override {
        drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
    }

    void drawImage(const QRectF& target, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags) override {
        if (!m_page || image.isNull() || target.isEmpty()) {
            return;
        }
        // The source is widened to whole pixels: 0.5 to 9.5 becomes 0 to 10. The part has to be
        // held until EndPage, when the image is written.
        const QImage part = image.copy(source.toAlignedRect());
        if (part.isNull()) {
            return;
        }
        ApplyClip();
        // All pages share one resource dictionary, so a name must be new in the whole file. With
        // three images written and one waiting, the next is /Im5.
        const std::string name = "/Im" + std::to_string(m_images.size() + m_pageImages.size() + 1);
        m_pageImages.push_back({name, Reserve(), part});
        // PDF draws an image into a unit square with y going up, while device pixels go down,
        // hence the negative height. For a target at 100, 200 of 40 by 30, the square's corner 0,
        // 0 lands at 100, 230 and 0, 1 at 100, 200.
        const QTransform place =
            QTransform(target.width(), 0, 0, -target.height(), target.left(), target.bottom()) * m_matrix;
        // Set before q: if it were set inside, Q would undo it in the file while m_alpha still
        // held it as current.
        SetAlpha(m_opacity, m_opacity);
        m_content += "q ";
        Matrix(place);
        m_content += " cm " + name + " Do Q\n";
        Flow();
    }

    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        if (!m_page) {
            return;
        }
        const QString text = item.text();
        Face face;
        // Right-to-left text goes as outlines, since glyphs looked up in reading order would not
        // be shaped or placed as Qt shows them.
        if (!text.isEmpty() && !(item.renderFlags() & QTextItem::RightToLeft)) {
            face = FaceFor(item.font());
        }
        Font* font = face.font;
        QList<quint32> glyphs;
        QList<uint> characters;
        if (font) {
            glyphs = font->raw.glyphIndexesForString(text);
            characters = text.toUcs4();
            // Embedding needs one glyph for each character, so that ToUnicode can name it. Glyph 0
            // means the face lacks the character; Qt draws it from a fallback font, and the whole
            // text then goes as outlines.
            if (glyphs.size() != characters.size() ||
                std::find(glyphs.begin(), glyphs.end(), 0U) != glyphs.end()) {
                font = nullptr;
            }
        }
        if (!font) {
            // Outlines, through Qt's own shaping and fallback fonts, filled with the pen.
            QPaintEngine::drawTextItem(at, item);
            return;
        }
        ApplyClip();
        // Qt paints text with the pen, which here becomes the fill colour because glyphs are
        // filled. The brush plays no part.
        const QColor color = m_pen.brush().color();
        SetFill(color);
        SetAlpha(color.alphaF() * m_opacity, 1);
        const double size = face.pixelSize;
        // The glyphs go where Qt's layout put them in all: its hinted and kerned advances may sum to a
        // little more or less than the font's own widths, which a reader uses, and a text aligned
        // right or cut to a width would otherwise overrun its box.
        double own = 0;
        for (const quint32 glyph : glyphs) {
            own += font->Advance(glyph);
        }
        // Font units become device pixels: at 20 pixels, 2048 units of a 2048-unit em are 20 wide.
        own *= size / font->unitsPerEm;
        // The stretch applies across the line alone. If the font's own widths sum to 98 and Qt
        // gave the text 100, the glyphs are drawn 1.02 times as wide.
        double fit = own > 0 && item.width() > 0 ? item.width() / own : 1;
        // Hinting and kerning do not change a width twofold, so a ratio outside this range is not
        // trusted and the font's own widths stand.
        if (fit < 0.5 || fit > 2) {
            fit = 1;
        }
        // The font is selected at size 1 and this matrix carries the real size. The negative
        // height turns the glyphs upright in coordinates that go down.
        const QTransform place = QTransform(size * fit, 0, 0, -size, at.x(), at.y()) * m_matrix;
        m_content += "BT /F" + std::to_string(font->number) + " 1 Tf ";
        Matrix(place);
        m_content += " Tm <";
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            m_content += Hex4(glyphs[i]);
            // Noting the glyph is what gets it into the subset, the widths and the character map.
            // When two characters share a glyph, the first one drawn is kept.
            font->used.emplace(glyphs[i], char32_t(characters[i]));
        }
        m_content += "> Tj ET\n";
        Flow();
    }

private:
    // The font points into m_fonts, where a unique_ptr holds it, so the pointer stays good as the
    // map grows. The size is kept here and not in Font, which serves every size of the face.
    struct Face {
        Font* font = nullptr; // nothing when the text goes as outlines
        double pixelSize = 0;
    };

    // An image drawn on the page under way. Its object number is already taken, so the drawing can
    // name it, while the pixels wait for the page's stream to close.
    struct PendingImage {
        std::string name;
        int object;
        QImage image;
    };

    // -- Bytes --

    void Raw(std::string_view bytes) {
        // After the first failure nothing more is written, so callers need not check each write:
        // begin, NewPage and end report m_failed.
        if (m_failed || bytes.empty()) {
            return;
        }
        // A write that takes fewer bytes than offered counts as a failure.
        if (m_device.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
            m_failed = true;
            return;
        }
        // The file's bytes must all go through here, because the table of objects and the stream
        // lengths are reckoned from this count and not from the device's position.
        m_offset += bytes.size();
    }

    // Numbers start at 1, the size of the list after the addition. The offset stays 0 until the
    // object is written, which has to happen before Finish writes the table. Reserving early lets
    // objects name one another in any order.
    int Reserve() {
        m_offsets.push_back(0);
        return int(m_offsets.size());
    }

    void Object(int number, std::string_view body) {
        // The offset is noted before the object's first byte, which is where the table must point.
        m_offsets[size_t(number - 1)] = m_offset;
        Raw(std::to_string(number) + " 0 obj\n");
        Raw(body);
        Raw("\nendobj\n");
    }

    void Stream(int number, const std::string& dictionary, const std::string& data) {
        const std::string packed = Deflated(data);
        // Deflated gives an empty result for failure; the object is then not begun at all.
        if (packed.empty() && !data.empty()) {
            m_failed = true;
            return;
        }
        m_offsets[size_t(number - 1)] = m_offset;
        Raw(std::to_string(number) + " 0 obj\n<< " + dictionary + " /Filter /FlateDecode /Length " +
            std::to_string(packed.size()) + " >>\nstream\n");
        Raw(packed);
        Raw("\nendstream\nendobj\n");
    }

    // -- Pages --

    void StartPage() {
        m_content.clear();
        m_contentObject = Reserve();
        // The drawing flows out while it is still being made, so its length is not known here. The
        // dictionary names a separate object instead, which EndPage writes once the stream is
        // closed.
        m_lengthObject = Reserve();
        m_offsets[size_t(m_contentObject - 1)] = m_offset;
        Raw(std::to_string(m_contentObject) + " 0 obj\n<< /Length " + std::to_string(m_lengthObject) +
            " 0 R /Filter /FlateDecode >>\nstream\n");
        // Taken after the stream keyword and its newline, so that the length counts the deflated
        // bytes alone.
        m_streamStart = m_offset;
        m_zip = {};
        if (deflateInit(&m_zip, Z_DEFAULT_COMPRESSION) != Z_OK) {
            m_failed = true;
            return;
        }
        m_deflating = true;
        // Set only once deflate is ready: the drawing methods do nothing while it is false.
        m_page = true;
        // Device pixels from the printable area's top left, on to points from the paper's bottom left.
        const QRectF paper = m_settings.layout.fullRectPoints();
        const QRectF area = m_settings.layout.paintRectPoints();
        // PDF units are points, 72 to an inch. At 600 dots per inch the scale is 0.12, and 600
        // pixels make 72 points.
        const double scale = 72.0 / m_settings.dotsPerInch;
        m_content += "q\n";
        // The negative scale turns y over. On paper 842 points high with the area 20 from the top,
        // pixel row 0 lands at 822 from the bottom.
        Matrix(QTransform(scale, 0, 0, -scale, area.left(), paper.height() - area.top()));
        m_content += " cm\n";
        m_inClip = false;
        // A clip set on an earlier page still holds for the painter, but the new page's stream
        // knows nothing of it; this has it written again.
        m_clipDirty = true;
        ForgetState();
        // The default is entered as already in force, so a page of opaque shapes needs no
        // transparency state. The solid dash below is likewise a page's default.
        m_alpha = "/A255_255"; // a page starts opaque
        m_dash = "[] 0";
    }

    void EndPage() {
        if (!m_page) {
            return;
        }
        m_page = false;
        // Saved states are closed from the inside out: the clip's first, then the one StartPage
        // opened.
        if (m_inClip) {
            m_content += "Q\n";
        }
        m_content += "Q\n";
        Deflate(Z_FINISH);
        deflateEnd(&m_zip);
        m_deflating = false;
        // Measured before the closing keywords go out, which do not belong to the stream's data.
        const std::uint64_t length = m_offset - m_streamStart;
        Raw("\nendstream\nendobj\n");
        Object(m_lengthObject, std::to_string(length));
        const QRectF paper = m_settings.layout.fullRectPoints();
        std::string page = "<< /Type /Page /Parent " + std::to_string(m_pages) + " 0 R /MediaBox [0 0 ";
        AppendNumber(page, paper.width());
        page += ' ';
        AppendNumber(page, paper.height());
        page += "] /Resources " + std::to_string(m_resources) + " 0 R /Contents " +
                std::to_string(m_contentObject) + " 0 R >>";
        const int pageObject = Reserve();
        Object(pageObject, page);
        m_pageObjects.push_back(pageObject);
        // The images drawn on the page go after its drawing, which no other object may interrupt.
        for (PendingImage& image : m_pageImages) {
            WriteImage(image);
            // Finish lists the image among the resources from here, when the pixels are already
            // gone from memory.
            m_images.push_back({image.name, image.object});
        }
        m_pageImages.clear();
    }

    // Passes the drawing on through deflate once enough has gathered.
    void Flow() {
        // Called after whole shapes, so memory holds little more than one piece and the latest
        // shape, however long the page.
        if (m_content.size() >= kChunk) {
            Deflate(Z_NO_FLUSH);
        }
    }

    void Deflate(int flush) {
        if (!m_deflating) {
            return;
        }
        // Deflate reads straight from m_content, which must stay unchanged until the loop has
        // ended.
        m_zip.next_in = reinterpret_cast<Bytef*>(m_content.data());
        m_zip.avail_in = uInt(m_content.size());
        std::vector<char>& out = m_deflated;
        out.resize(kChunk);
        for (;;) {
            m_zip.next_out = reinterpret_cast<Bytef*>(out.data());
            m_zip.avail_out = uInt(out.size());
            const int result = deflate(&m_zip, flush);
            // Other results are no failure: with nothing left to take, deflate says it made no
            // progress and leaves room in the buffer, which ends the loop below.
            if (result == Z_STREAM_ERROR) {
                m_failed = true;
                break;
            }
            Raw(std::string_view(out.data(), out.size() - m_zip.avail_out));
            // When finishing, the loop runs until deflate reports the end of the stream. Otherwise
            // room left in the buffer shows that all input has been taken, while a full buffer may
            // mean more output is waiting.
            if (flush == Z_FINISH ? result == Z_STREAM_END : m_zip.avail_out != 0) {
                break;
            }
        }
        m_content.clear();
    }

    // -- Drawing state --

    void ForgetState() {
        // Sets values that no real setting equals, such as a width of -1 or an empty dash where
        // solid is "[] 0". The next use then writes the setting anew.
        m_fillColor.reset();
        m_strokeColor.reset();
        m_lineWidth = -1;
        m_cap = -1;
        m_join = -1;
        m_miter = -1;
        m_dash.clear();
        m_alpha.reset();
    }

    void SetClip(const QPainterPath& path, Qt::ClipOperation operation) {
        // Mapped at once to device pixels, so that a later change of transform leaves the clip
        // where it was set.
        const QPainterPath mapped = m_matrix.map(path);
        switch (operation) {
        case Qt::NoClip:
            m_clips.clear();
            break;
        case Qt::ReplaceClip:
            m_clips = {mapped};
            break;
        case Qt::IntersectClip:
            // Intersections are kept as a list and not computed: PDF narrows the clip by one path
            // after another with the same result.
            m_clips.push_back(mapped);
            break;
        }
        m_clipDirty = true;
    }

    // A clip can only narrow within a saved state: a new one goes back to the page's own state first,
    // and whatever was set within the old one is set again when next needed.
    void ApplyClip() {
        if (!m_clipDirty) {
            return;
        }
        m_clipDirty = false;
        if (m_inClip) {
            m_content += "Q\n";
            m_inClip = false;
            ForgetState();
        }
        // The paths stay in the list while clipping is off, so turning it on again brings the clip
        // back.
        if (!m_clipEnabled || m_clips.empty()) {
            return;
        }
        m_content += "q\n";
        m_inClip = true;
        // Points are written here as device pixels with two decimals. That holds because the clip
        // is applied before Prepare chooses a shape's own units, and Paint resets them afterwards.
        for (const QPainterPath& clip : m_clips) {
            const int n = clip.elementCount();
            for (int i = 0; i < n; ++i) {
                const QPainterPath::Element& e = clip.elementAt(i);
                if (e.type == QPainterPath::CurveToElement && i + 2 < n) {
                    Point(QPointF(e.x, e.y));
                    Point(QPointF(clip.elementAt(i + 1).x, clip.elementAt(i + 1).y));
                    Point(QPointF(clip.elementAt(i + 2).x, clip.elementAt(i + 2).y));
                    m_content += "c\n";
                    i += 2;
                } else if (e.type != QPainterPath::CurveToDataElement) {
                    Point(QPointF(e.x, e.y));
                    m_content += e.type == QPainterPath::MoveToElement ? "m\n" : "l\n";
                }
            }
            // The clip operator needs a path to work on, and a lone point encloses no area.
            if (n == 0) {
                m_content += "0 0 m\n"; // clips away everything
            }
            // The clip takes effect at n, which ends the path without painting it. The star
            // chooses the odd-even rule.
            m_content += clip.fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n";
        }
    }

    void SetFill(const QColor& color) {
        // Only the colour is compared; its transparency goes separately through SetAlpha.
        const QRgb rgb = color.rgb();
        if (!m_fillColor || *m_fillColor != rgb) {
            m_fillColor = rgb;
            Color(color);
            m_content += "rg\n";
        }
    }

    // Writes only those pen settings that differ from the last ones written. It depends on m_local
    // and m_mapped, so Prepare must choose them first.
    void SetStroke() {
        const QColor color = m_pen.brush().color();
        const QRgb rgb = color.rgb();
        if (!m_strokeColor || *m_strokeColor != rgb) {
            m_strokeColor = rgb;
            Color(color);
            m_content += "RG\n";
        }
        // Under its own transform (m_local) a shape's pen is in the painter's units, and a cosmetic
        // pen, so wide on the device whatever the transform, goes against the transform's scale. A
        // shape mapped to the device (a cosmetic pen under unequal scales, or a perspective) takes the
        // pen's width as the transform's scale makes it.
        const double scale = std::sqrt(std::fabs(m_matrix.determinant()));
        // Qt takes a width of 0 for a cosmetic pen one pixel wide, while PDF would draw the
        // thinnest line the device can make.
        const double penWidth = m_pen.widthF() > 0 ? m_pen.widthF() : 1.0;
        const bool cosmetic = m_pen.isCosmetic() || m_pen.widthF() == 0;
        double width = penWidth;
        // Under a scale of 2, a cosmetic pen of 3 is written as 1.5, and the transform brings it
        // back to 3 pixels. A mapped shape has no transform left to widen an ordinary pen, so
        // there 3 is written as 6.
        if (m_local && cosmetic && scale > 0) {
            width = penWidth / scale;
        } else if (m_mapped && !cosmetic) {
            width = penWidth * scale;
        }
        if (width != m_lineWidth) {
            m_lineWidth = width;
            AppendSignificant(m_content, width);
            m_content += " w\n";
        }
        // PDF numbers the caps 0 for flat, 1 for round and 2 for square; joins below are 0 for
        // mitred, 1 for round and 2 for bevelled.
        const int cap = m_pen.capStyle() == Qt::RoundCap ? 1 : m_pen.capStyle() == Qt::SquareCap ? 2 : 0;
        if (cap != m_cap) {
            m_cap = cap;
            m_content += std::to_string(cap) + " J\n";
        }
        const int join = m_pen.joinStyle() == Qt::RoundJoin ? 1 : m_pen.joinStyle() == Qt::BevelJoin ? 2 : 0;
        if (join != m_join) {
            m_join = join;
            m_content += std::to_string(join) + " j\n";
        }
        // PDF does not allow a miter limit below 1. It matters for mitred joins alone, so for
        // others it is not written.
        const double miter = std::max(1.0, m_pen.miterLimit());
        if (join == 0 && miter != m_miter) {
            m_miter = miter;
            AppendSignificant(m_content, miter);
            m_content += " M\n";
        }
        std::string dash = "[] 0";
        // Qt gives dashes in pen widths, PDF in the units of the drawing. A pattern of 4 and 2
        // with a width of 1.5 becomes 6 and 3, and the offset is scaled the same way.
        if (m_pen.style() != Qt::SolidLine) {
            double all = 0;
            for (const qreal part : m_pen.dashPattern()) {
                all += part;
            }
            // A reader refuses a pattern of nothing but zeros: that one is drawn solid.
            if (all * width > 0) {
                dash = "[";
                for (const qreal part : m_pen.dashPattern()) {
                    AppendSignificant(dash, part * width);
                    dash += ' ';
                }
                dash += "] ";
                AppendSignificant(dash, m_pen.dashOffset() * width);
            }
        }
        if (dash != m_dash) {
            m_dash = dash;
            m_content += dash + " d\n";
        }
    }

    void SetAlpha(double fill, double stroke) {
        // Opacity is rounded to 256 steps, so nearly equal values share one state: fill 0.5 with
        // an opaque stroke becomes /A128_255.
        const int f = int(std::lround(std::clamp(fill, 0.0, 1.0) * 255));
        const int s = int(std::lround(std::clamp(stroke, 0.0, 1.0) * 255));
        const std::string name = "/A" + std::to_string(f) + "_" + std::to_string(s);
        if (m_alpha && *m_alpha == name) {
            return;
        }
        m_alpha = name;
        // Finish defines the recorded names in the resources; a name used in a drawing but not
        // recorded would be unknown to a reader.
        m_alphas.emplace(name, std::make_pair(f, s));
        m_content += name + " gs\n";
    }

    // Sets what a shape is drawn with and opens the state of its transform, which Paint closes. A
    // shape keeps the painter's own coordinates: a thousand marks of one size are a thousand copies
    // of the same text but their transforms, which deflate takes at almost nothing.
    void Prepare(bool fill, bool stroke) {
        ApplyClip(); // in device pixels
        // A shape keeps its own units under its transform, where a reader strokes its pen as Qt does,
        // wider one way than the other under unequal scales. A cosmetic pen is one width on the device
        // every way: under unequal scales its shape is mapped to the device point by point.
        const bool identity = m_matrix.isIdentity();
        const bool cosmetic = stroke && (m_pen.isCosmetic() || m_pen.widthF() == 0);
        // Decides who applies the transform. Local leaves it to the reader through cm, mapped has
        // Point apply it, and under an identity neither is needed. A perspective is mapped
        // whatever the pen, as cm can hold only an affine transform.
        m_local = !identity && m_matrix.isAffine() && (!cosmetic || Similar(m_matrix));
        m_mapped = !identity && !m_local;
        if (fill) {
            SetFill(m_brush.color());
        }
        if (stroke) {
            SetStroke();
        }
        // The side that is not drawn counts as opaque, so its colour does not make for a needless
        // change of state.
        SetAlpha(fill ? m_brush.color().alphaF() * m_opacity : 1,
                 stroke ? m_pen.brush().color().alphaF() * m_opacity : 1);
        // Opened after the colours, pen and opacity are set. Q in Paint then takes back the
        // transform alone, and the remembered settings stay true for the next shape.
        if (m_local) {
            m_content += "q ";
            Matrix(m_matrix);
            m_content += " cm\n";
            const double scale = std::sqrt(std::fabs(m_matrix.determinant()));
            // A scale of 100 needs 2 + 2 = 4 decimals to keep a hundredth of a pixel. A scale
            // below 1 keeps 2, and the floor of 1e-9 guards the logarithm.
            m_decimals = std::clamp(2 + int(std::ceil(std::log10(std::max(scale, 1e-9)))), 2, 10);
        }
    }

    void Paint(bool fill, bool stroke, bool oddEven) {
        // One operator both fills and strokes, so the path is written once. Drawing methods return
        // early when there is neither, so the last case is a stroke.
        if (fill && stroke) {
            m_content += oddEven ? "B*\n" : "B\n";
        } else if (fill) {
            m_content += oddEven ? "f*\n" : "f\n";
        } else {
            m_content += "S\n";
        }
        if (m_local) {
            m_content += "Q\n";
        }
        // Back to device pixels with two decimals, which the next clip counts on.
        m_local = false;
        m_mapped = false;
        m_decimals = 2;
        Flow();
    }

    // A subpath that ends where it began is closed, so that its stroke joins there too.
    void Close(bool& open, QPointF start, QPointF last) {
        if (open && start == last) {
            m_content += "h\n";
        }
        open = false;
    }

    // A point to a hundredth of a device pixel: in a shape's own units, as many more decimals as its
    // transform enlarges them.
    void Point(QPointF p) {
        if (m_mapped) {
            p = m_matrix.map(p);
        }
        AppendNumber(m_content, p.x(), m_decimals);
        m_content += ' ';
        AppendNumber(m_content, p.y(), m_decimals);
        m_content += ' ';
    }

    void Color(const QColor& color) {
        // Brings a colour given in another model, such as HSV, to the red, green and blue that the
        // operators take.
        const QColor rgb = color.toRgb();
        for (const double part : {rgb.redF(), rgb.greenF(), rgb.blueF()}) {
            AppendNumber(m_content, part, 4);
            m_content += ' ';
        }
    }

    // Its scale and turn to six significant figures however small, its place to a hundredth of a
    // device pixel.
    void Matrix(const QTransform& t) {
        // Qt and PDF both multiply row vectors from the left, so the six numbers go over in this
        // order without transposing.
        const double parts[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
        for (size_t i = 0; i < 6; ++i) {
            if (i > 0) {
                m_content += ' ';
            }
            if (i < 4) {
                AppendSignificant(m_content, parts[i]);
            } else {
                AppendNumber(m_content, parts[i]);
            }
        }
    }

    // -- Fonts and images --

    // The face a font draws with in the file, and its size in device pixels. A face is embedded once
    // whatever the sizes it is drawn at.
    Face FaceFor(const QFont& font) {
        // The last few fonts are remembered with their answers, newest first, because a run of
        // labels asks for the same one again and again and making a raw font each time is costly.
        for (const auto& [seen, face] : m_recentFonts) {
            if (seen == font) {
                return face;
            }
        }
        const QRawFont raw = QRawFont::fromFont(font);
        Face face;
        if (raw.isValid()) {
            // The key leaves the size out, so one face drawn at 8 and at 20 pixels is embedded
            // once. The size returned comes from the font asked for, not from the stored face.
            const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|') +
                                QString::number(raw.weight()) + QLatin1Char('|') +
                                QString::number(int(raw.style()));
            auto found = m_fonts.find(key);
            if (found == m_fonts.end()) {
                auto made = std::make_unique<Font>(raw);
                made->number = int(m_fonts.size()) + 1;
                // A face that cannot be embedded stays in the map, so its tables are not read
                // again, but takes no object number.
                if (made->usable) {
                    made->object = Reserve();
                }
                found = m_fonts.emplace(key, std::move(made)).first;
            }
            if (found->second->usable) {
                face = {found->second.get(), raw.pixelSize()};
            }
        }
        // An empty answer is remembered as well. Dropping the oldest beyond eight loses nothing
        // but time, as m_fonts owns the faces.
        m_recentFonts.insert(m_recentFonts.begin(), {font, face});
        if (m_recentFonts.size() > 8) {
            m_recentFonts.pop_back();
        }
        return face;
    }

    void WriteFont(const Font& font) {
        // Called from Finish, when the glyphs drawn are all known. The parts name one another by
        // number, so the numbers are taken before any part is written.
        const int descendant = Reserve();
        const int descriptor = Reserve();
        const int file = Reserve();
        const int unicode = Reserve();
        const std::string name = "/" + font.BaseName();
        Object(font.object, "<< /Type /Font /Subtype /Type0 /BaseFont " + name +
                                " /Encoding /Identity-H /DescendantFonts [" + std::to_string(descendant) +
                                " 0 R] /ToUnicode " + std::to_string(unicode) + " 0 R >>");
        // Lists a glyph and its width in brackets, as in "36 [667] ", for the glyphs drawn. These
        // are the widths that drawTextItem fits the text by.
        std::string widths = "[";
        for (const auto& entry : font.used) {
            widths += std::to_string(entry.first) + " [";
            AppendNumber(widths, font.Scaled(font.Advance(entry.first)), 1);
            widths += "] ";
        }
        widths += "]";
        Object(descendant, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
                               " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                               " /FontDescriptor " +
                               std::to_string(descriptor) + " 0 R /CIDToGIDMap /Identity /DW 1000 /W " +
                               widths + " >>");
        const QByteArray& head = font.head;
        const QByteArray os2 = font.raw.fontTable("OS/2");
        const double ascent = font.Scaled(ReadSigned16(font.hhea, 4));
        const double descent = font.Scaled(ReadSigned16(font.hhea, 6));
        // The height of capitals is in OS/2 from version 2 on; for an older or shorter table the
        // ascent stands in.
        const double capHeight =
            os2.size() >= 90 && Read16(os2, 0) >= 2 ? font.Scaled(ReadSigned16(os2, 88)) : ascent;
        std::string descriptorText = "<< /Type /FontDescriptor /FontName " + name + " /Flags 4 /FontBBox [";
        // The corners of the box that holds all glyphs: left, bottom, right and top.
        for (const qsizetype at : {36, 38, 40, 42}) {
            AppendNumber(descriptorText, font.Scaled(ReadSigned16(head, at)), 0);
            descriptorText += at == 42 ? "]" : " ";
        }
        descriptorText += " /ItalicAngle 0 /Ascent ";
        AppendNumber(descriptorText, ascent, 0);
        descriptorText += " /Descent ";
        AppendNumber(descriptorText, descent, 0);
        descriptorText += " /CapHeight ";
        AppendNumber(descriptorText, capHeight, 0);
        descriptorText += " /StemV 80 /FontFile2 " + std::to_string(file) + " 0 R >>";
        Object(descriptor, descriptorText);
        const std::string subset = font.Subset();
        // Length1 is the size of the font before deflate; Stream adds the packed length itself.
        Stream(file, "/Length1 " + std::to_string(subset.size()), subset);
        Stream(unicode, "", font.ToUnicode());
    }

    void WriteImage(const PendingImage& pending) {
        const QImage rgb = pending.image.convertToFormat(QImage::Format_RGB888);
        std::string pixels;
        pixels.reserve(size_t(rgb.width()) * size_t(rgb.height()) * 3);
        // Copied row by row, because Qt pads its rows to four bytes: 5 pixels take 15 bytes in a
        // row of 16. PDF wants them without the padding.
        for (int y = 0; y < rgb.height(); ++y) {
            pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), size_t(rgb.width()) * 3);
        }
        std::string dictionary = "/Type /XObject /Subtype /Image /Width " + std::to_string(rgb.width()) +
                                 " /Height " + std::to_string(rgb.height()) +
                                 " /ColorSpace /DeviceRGB /BitsPerComponent 8";
        // PDF keeps transparency in a grey image of its own. It is taken from the pending image,
        // since the RGB copy has already lost it.
        if (pending.image.hasAlphaChannel()) {
            const QImage argb = pending.image.convertToFormat(QImage::Format_ARGB32);
            std::string alpha;
            alpha.reserve(size_t(argb.width()) * size_t(argb.height()));
            for (int y = 0; y < argb.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
                for (int x = 0; x < argb.width(); ++x) {
                    alpha += char(qAlpha(line[x]));
                }
            }
            // The mask can be written whole at this point because the image's own object has not
            // been begun.
            const int mask = Reserve();
            Stream(mask,
                   "/Type /XObject /Subtype /Image /Width " + std::to_string(argb.width()) + " /Height " +
                       std::to_string(argb.height()) + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                   alpha);
            dictionary += " /SMask " + std::to_string(mask) + " 0 R";
        }
        Stream(pending.object, dictionary, pixels);
    }

    // Fonts, resources, the page tree, the document's information, the catalog and the table of
    // where each object lies.
    void Finish() {
        std::string fonts;
        // Fonts go first, since the resources name those that were drawn with.
        for (const auto& [key, font] : m_fonts) {
            if (font->usable && !font->used.empty()) {
                WriteFont(*font);
                fonts += "/F" + std::to_string(font->number) + " " + std::to_string(font->object) + " 0 R ";
            } else if (font->usable) {
                Object(font->object, "null"); // reserved, never drawn with
            }
        }
        std::string resources = "<< /ProcSet [/PDF /Text /ImageC]";
        if (!fonts.empty()) {
            resources += " /Font << " + fonts + ">>";
        }
        if (!m_alphas.empty()) {
            resources += " /ExtGState <<";
            for (const auto& [name, alpha] : m_alphas) {
                resources += " " + name + " << /ca ";
                // Back from steps to a fraction: 128 of 255 is written as 0.502. ca is for filling
                // and CA for stroking.
                AppendNumber(resources, alpha.first / 255.0, 4);
                resources += " /CA ";
                AppendNumber(resources, alpha.second / 255.0, 4);
                resources += " >>";
            }
            resources += " >>";
        }
        if (!m_images.empty()) {
            resources += " /XObject <<";
            for (const auto& [name, object] : m_images) {
                resources += " " + name + " " + std::to_string(object) + " 0 R";
            }
            resources += " >>";
        }
        resources += " >>";
        // Written once under the number every page already names, so fonts, images and opacity
        // states are shared by all pages.
        Object(m_resources, resources);
        std::string kids;
        for (const int page : m_pageObjects) {
            kids += std::to_string(page) + " 0 R ";
        }
        Object(m_pages,
               "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(m_pageObjects.size()) + " >>");
        const int info = Reserve();
        Object(
            info,
            "<< /Title " + TextString(m_settings.title) +
                (m_settings.author.isEmpty() ? std::string() : " /Author " + TextString(m_settings.author)) +
                " /Creator " + TextString(m_settings.creator) + " /Producer " +
                TextString(m_settings.creator) + " /CreationDate (D:" +
                QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString() +
                "Z) >>");
        Object(m_catalog, "<< /Type /Catalog /Pages " + std::to_string(m_pages) + " 0 R >>");
        // Taken before the table is written, because the end of the file must tell a reader where
        // the table begins.
        const std::uint64_t table = m_offset;
        // The extra entry is object 0, which PDF reserves as the head of the list of free numbers.
        std::string xref = "xref\n0 " + std::to_string(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
        for (const std::uint64_t offset : m_offsets) {
            std::array<char, 24> entry{};
            // An entry must be exactly 20 bytes, space and newline included, because a reader
            // finds an object by multiplying. The array has room for that and the closing zero.
            std::snprintf(entry.data(), entry.size(), "%010llu 00000 n \n",
                          static_cast<unsigned long long>(offset));
            xref += entry.data();
        }
        Raw(xref);
        Raw("trailer\n<< /Size " + std::to_string(m_offsets.size() + 1) + " /Root " +
            std::to_string(m_catalog) + " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" +
            std::to_string(table) + "\n%%EOF\n");
    }

    QIODevice& m_device;
    const PdfStream::Settings& m_settings;
    bool m_begun = false;
    bool m_ended = false;
    // Once set it stays set, and the file is not to be used.
    bool m_failed = false;
    std::uint64_t m_offset = 0;
    std::vector<std::uint64_t> m_offsets; // of each object, numbered from 1
    int m_catalog = 0;
    int m_pages = 0;
    int m_resources = 0;
    std::vector<int> m_pageObjects;

    // The page under way: its drawing gathers in m_content and goes on through deflate.
    bool m_page = false;
    int m_contentObject = 0;
    int m_lengthObject = 0;
    std::uint64_t m_streamStart = 0;
    z_stream m_zip{};
    bool m_deflating = false;
    std::string m_content;
    // Kept between calls to Deflate so that its memory is used again.
    std::vector<char> m_deflated;

    // The painter's state, and what the page's drawing has set so far.
    QTransform m_matrix;
    QPen m_pen;
    QBrush m_brush;
    double m_opacity = 1;
    bool m_clipEnabled = false;
    std::vector<QPainterPath> m_clips; // in device pixels
    bool m_clipDirty = true;
    bool m_inClip = false;
    bool m_local = false;  // the shape under way is drawn under its own transform
    bool m_mapped = false; // its points are mapped to the device as they are written
    int m_decimals = 2;    // of the points written
    std::optional<QRgb> m_fillColor;
    std::optional<QRgb> m_strokeColor;
    double m_lineWidth = -1;
    int m_cap = -1;
    int m_join = -1;
    double m_miter = -1;
    std::string m_dash;
    std::optional<std::string> m_alpha; // the ExtGState in force; nothing when not known

    std::map<QString, std::unique_ptr<Font>> m_fonts;
    std::vector<std::pair<QFont, Face>> m_recentFonts;
    std::map<std::string, std::pair<int, int>> m_alphas;
    std::vector<PendingImage> m_pageImages;
    std::vector<std::pair<std::string, int>> m_images;
};

// ---- The device ----

PdfStream::PdfStream(QIODevice& device, const Settings& settings)
    : m_settings(settings), m_engine(std::make_unique<PdfEngine>(device, m_settings)) {}

// Defined here, where PdfEngine is a complete type, as the unique_ptr needs in order to delete it.
PdfStream::~PdfStream() = default;

bool PdfStream::NewPage() {
    return m_engine->NewPage();
}

QPaintEngine* PdfStream::paintEngine() const {
    return m_engine.get();
}

int PdfStream::metric(PaintDeviceMetric metric) const {
    // Metrics that the page does not set go on to Qt's own answer.
    const std::optional<int> page = PageAreaMetric(m_settings.layout, m_settings.dotsPerInch, metric);
    return page ? *page : QPaintDevice::metric(metric);
}
