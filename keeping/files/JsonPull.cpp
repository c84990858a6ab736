/*
 * Reads JSON straight from a byte buffer, one value at a time and without building a tree, and
 * writes strings back in JSON form. The caller begins the document, opens the root container,
 * steps through its elements or members, and ends the document. Each step that returns true leaves
 * the cursor on the first byte of a value, which must be read, skipped or entered before the next
 * step. The cursor, the nesting depth and one first-item flag are shared by all levels, so an
 * inner container has to be run to its closing bracket before the outer one goes on. A syntax
 * error leaves by an exception that carries a byte offset.
 */
#include "JsonPull.h"

#include <charconv>

namespace {

// As deep as QJsonDocument reads.
constexpr int kNestingLimit = 1024;

// The quote counts as structural because NextMember takes the start of a key as a token.
bool IsStructural(char ch) {
    return ch == '[' || ch == '{' || ch == ':' || ch == ',' || ch == ']' || ch == '}' || ch == '"';
}

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    return -1;
}

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// U+0416 falls in the two-byte branch: 0x416 >> 6 is 0x10, giving 0xD0, and the low six bits 0x16
// give 0x96.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 to UTF-8 as QString::toStdString converts: a surrogate without its partner becomes '?'.
void AppendUtf16(std::string& out, const std::u16string& units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
            // increment keeps the low half from being read again as a lone one.
            AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            out += '?';
        } else {
            AppendUtf8(out, unit);
        }
    }
}

// The inverse of the joining in AppendUtf16: 0x1F600 less 0x10000 is 0xF600, whose top bits 0x3D
// and low ten bits 0x200 give D83D DE00.
void AppendUnits(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

} // namespace

// Does not return. Callers rely on this and go on as if the check had passed.
void JsonPull::Fail(std::size_t offset) const {
    throw SyntaxError{offset};
}

// Returns whether a byte is left. A true result is what lets later code read m_data[m_pos] with no
// bounds check of its own.
bool JsonPull::EatSpace() {
    while (m_pos < m_size) {
        const char ch = m_data[m_pos];
        if (ch != ' ' && ch != '\t' && ch != '\n' && ch != '\r') {
            break;
        }
        ++m_pos;
    }
    return m_pos < m_size;
}

// Qt's tokens: a byte that is none of the structural ones is consumed all the same, and its error is
// named after it.
char JsonPull::NextToken() {
    if (!EatSpace()) {
        // Zero stands both for the end of the data, where the cursor stays, and for an unknown
        // byte, which is passed over.
        return 0;
    }
    const char token = m_data[m_pos++];
    return IsStructural(token) ? token : 0;
}

// Bounds the recursion of ReadValue as well as the caller's own nesting: 1024 open containers pass
// and the next one fails. NextElement and NextMember take the level off when they meet the closing
// bracket.
void JsonPull::Nest() {
    if (++m_nesting > kNestingLimit) {
        Fail();
    }
}

char JsonPull::BeginDocument() {
    if (m_size > 3 && static_cast<unsigned char>(m_data[0]) == 0xEF &&
        static_cast<unsigned char>(m_data[1]) == 0xBB && static_cast<unsigned char>(m_data[2]) == 0xBF) {
        m_pos = 3;
    }
    const char token = NextToken();
    // The root bracket is already consumed here, so the caller goes on with OpenArray or
    // OpenObject. EnterArray and EnterObject would step over one more byte.
    if (token != '{' && token != '[') {
        Fail();
    }
    return token;
}

void JsonPull::EndDocument() {
    if (EatSpace()) {
        Fail();
    }
}

// Expects the '[' to be behind the cursor. Blanks are skipped now because NextElement looks at the
// first byte directly, to tell an empty array from a value.
void JsonPull::OpenArray() {
    Nest();
    if (!EatSpace()) {
        Fail();
    }
    m_first = true;
}

bool JsonPull::NextElement() {
    if (m_first) {
        m_first = false;
        // A closing bracket without a token before it is accepted only here. In "[1,]" the comma
        // makes NextElement return true, and ReadValue then fails on the ']'.
        if (m_data[m_pos] == ']') {
            ++m_pos;
            --m_nesting;
            return false;
        }
        return true;
    }
    const char token = NextToken();
    if (token == ']') {
        --m_nesting;
        return false;
    }
    if (token != ',') {
        EatSpace();
        Fail();
    }
    if (!EatSpace()) {
        Fail();
    }
    return true;
}

void JsonPull::OpenObject() {
    Nest();
    m_first = true;
}

bool JsonPull::NextMember(std::string& key) {
    char token = NextToken();
    // The first token may be a quote or '}', which the checks below sort out. Later members need a
    // comma and then a quote, so a trailing comma is refused.
    if (m_first) {
        m_first = false;
    } else if (token == ',') {
        token = NextToken();
        if (token != '"') {
            Fail();
        }
    } else {
        // In {"a":1 "b":2} the token here is a quote. Turning it into zero stops it from passing
        // below as the start of a key.
        token = token == '}' ? '}' : char(0);
    }
    if (token != '"') {
        if (token != '}') {
            Fail();
        }
        --m_nesting;
        return false;
    }
    std::size_t units = 0;
    key.clear();
    ReadString(key, units);
    // The value's first byte must exist, since ReadValue and the Enter methods use it unchecked.
    if (NextToken() != ':' || !EatSpace()) {
        Fail();
    }
    return true;
}

// For a value that NextElement or NextMember has just reached: the cursor must stand on its '[',
// which is stepped over without being looked at.
void JsonPull::EnterArray() {
    ++m_pos;
    OpenArray();
}

void JsonPull::EnterObject() {
    ++m_pos;
    OpenObject();
}

// The value is still parsed in full, so a syntax error inside it is found. The scalar is kept per
// thread to reuse its text buffer; nested values go into ReadValue's own locals, so recursion does
// not touch it.
void JsonPull::SkipValue() {
    static thread_local Scalar skipped;
    ReadValue(skipped);
}

// For an array or object only the kind is reported: the contents are checked for syntax and
// dropped. A caller that wants them must use EnterArray or EnterObject instead.
void JsonPull::ReadValue(Scalar& out) {
    out.text.clear();
    out.utf16 = 0;
    switch (m_data[m_pos++]) {
    case 'n':
        out.kind = Kind::Null;
        ReadLiteral("ull");
        return;
    case 't':
        out.kind = Kind::Bool;
        out.boolean = true;
        ReadLiteral("rue");
        return;
    case 'f':
        out.kind = Kind::Bool;
        out.boolean = false;
        ReadLiteral("alse");
        return;
    case '"':
        out.kind = Kind::String;
        ReadString(out.text, out.utf16);
        return;
    case '[': {
        out.kind = Kind::Array;
        OpenArray();
        Scalar element;
        while (NextElement()) {
            ReadValue(element);
        }
        out.kind = Kind::Array;
        return;
    }
    case '{': {
        OpenObject();
        std::string key;
        Scalar member;
        while (NextMember(key)) {
            ReadValue(member);
        }
        out.kind = Kind::Object;
        return;
    }
    case ',':
    case ']':
    case '}':
        Fail();
    default:
        // The byte is given back because it may be the number's first digit or sign. Any other
        // stray byte comes here too, and ReadNumber refuses it as an empty number.
        --m_pos;
        out.kind = Kind::Number;
        ReadNumber(out.number);
        return;
    }
}

// Qt wants the literal's letters and at least one byte after them, else names the byte after its first
// letter; the bytes ending within a literal that they begin rightly is a cut file.
void JsonPull::ReadLiteral(std::string_view rest) {
    // The first letter is already consumed. "[tru" ends inside a literal and fails at the end of
    // the data, while "[trx" is reported as a wrong literal.
    const std::size_t left = m_size - m_pos;
    if (left < rest.size() + 1) {
        if (left <= rest.size() && std::string_view(m_data + m_pos, left) == rest.substr(0, left)) {
            Fail(m_size);
        }
        Fail();
    }
    for (const char ch : rest) {
        if (m_data[m_pos++] != ch) {
            Fail();
        }
    }
}

void JsonPull::ReadNumber(double& out) {
    const std::size_t start = m_pos;
    if (m_pos < m_size && m_data[m_pos] == '-') {
        ++m_pos;
    }
    // A leading zero stands alone: in "012" the number is 0, and the 1 left behind fails as a
    // missing comma.
    if (m_pos < m_size && m_data[m_pos] == '0') {
        ++m_pos;
    } else {
        while (m_pos < m_size && IsDigit(m_data[m_pos])) {
            ++m_pos;
        }
    }
    if (m_pos < m_size && m_data[m_pos] == '.') {
        ++m_pos;
        while (m_pos < m_size && IsDigit(m_data[m_pos])) {
            ++m_pos;
        }
    }
    if (m_pos < m_size && (m_data[m_pos] == 'e' || m_data[m_pos] == 'E')) {
        ++m_pos;
        if (m_pos < m_size && (m_data[m_pos] == '-' || m_data[m_pos] == '+')) {
            ++m_pos;
        }
        while (m_pos < m_size && IsDigit(m_data[m_pos])) {
            ++m_pos;
        }
    }
    // A number lies inside some container, so at least a closing bracket must follow it. Digits
    // that run to the end mean a cut file.
    if (m_pos >= m_size) {
        Fail(m_size);
    }
    // The shortest round-trip text a file is written with reads back to the same bits; Qt took what
    // from_chars takes here ("1.", ".5" too), and refused a number out of range as no number.
    const auto [end, error] = std::from_chars(m_data + start, m_data + m_pos, out);
    // The scan above is loose, and comparing the ends makes it strict: for "1e" it covers two
    // bytes but from_chars stops after the 1.
    if (error != std::errc() || end != m_data + m_pos) {
        Fail();
    }
    // Qt keeps a whole number as an integer, and an integer has no negative zero.
    if (out == 0) {
        // Negative zero compares equal to zero, so this assignment is what drops its sign.
        out = 0;
    }
}

char32_t JsonPull::ReadUtf8() {
    const std::size_t start = m_pos;
    const auto lead = static_cast<unsigned char>(m_data[m_pos]);
    // Only the shortest form of a scalar value: no overlong forms, no surrogates, nothing past U+10FFFF.
    int more = 0;
    // These bounds apply to the first continuation byte only. After E0 a byte below A0 would be
    // overlong, after ED one above 9F a surrogate, and after F4 one above 8F past the last code
    // point.
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        cp = lead & 0x0F;
        lo = lead == 0xE0 ? 0xA0 : 0x80;
        hi = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        cp = lead & 0x07;
        lo = lead == 0xF0 ? 0x90 : 0x80;
        hi = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        Fail(start);
    }
    for (int i = 1; i <= more; ++i) {
        // Data that ends inside a sequence is reported at the end, as a cut file; a wrong byte is
        // reported at the sequence's start.
        if (start + i >= m_size) {
            Fail(m_size);
        }
        const auto next = static_cast<unsigned char>(m_data[start + i]);
        if (next < lo || next > hi) {
            Fail(start);
        }
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (next & 0x3F);
    }
    m_pos = start + 1 + more;
    return cp;
}

// Starts just after the opening quote and ends just after the closing one. The text comes out as
// UTF-8, with its length in UTF-16 units beside it, so a limit stated in those units can be
// checked without converting.
void JsonPull::ReadString(std::string& out, std::size_t& utf16) {
    const std::size_t start = m_pos;
    // Most strings have no escape: their bytes are their text.
    std::size_t units = 0;
    while (m_pos < m_size && m_data[m_pos] != '"' && m_data[m_pos] != '\\') {
        if (static_cast<unsigned char>(m_data[m_pos]) < 0x80) {
            ++m_pos;
            ++units;
        } else {
            units += ReadUtf8() >= 0x10000 ? 2 : 1;
        }
    }
    if (m_pos >= m_size) {
        Fail(m_size);
    }
    if (m_data[m_pos] == '"') {
        out.assign(m_data + start, m_pos - start);
        utf16 = units;
        if (++m_pos >= m_size) {
            Fail(m_size);
        }
        return;
    }
    // With escapes the text is built in UTF-16, as Qt builds it, so that a \u escape of one half of
    // a surrogate pair joins the other half, from an escape or not, and a lone half reads as Qt's does.
    m_pos = start;
    std::u16string text;
    while (m_pos < m_size && m_data[m_pos] != '"') {
        if (m_data[m_pos] != '\\') {
            if (static_cast<unsigned char>(m_data[m_pos]) < 0x80) {
                text += static_cast<char16_t>(m_data[m_pos++]);
            } else {
                AppendUnits(text, ReadUtf8());
            }
            continue;
        }
        if (++m_pos >= m_size) {
            Fail(m_size);
        }
        const char escaped = m_data[m_pos++];
        switch (escaped) {
        case 'b':
            text += u'\b';
            break;
        case 'f':
            text += u'\f';
            break;
        case 'n':
            text += u'\n';
            break;
        case 'r':
            text += u'\r';
            break;
        case 't':
            text += u'\t';
            break;
        case 'u': {
            if (m_size - m_pos < 4) {
                for (std::size_t i = m_pos; i < m_size; ++i) {
                    if (HexValue(m_data[i]) < 0) {
                        Fail();
                    }
                }
                Fail(m_size);
            }
            char16_t unit = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = HexValue(m_data[m_pos]);
                if (digit < 0) {
                    Fail();
                }
                unit = static_cast<char16_t>((unit << 4) | digit);
                ++m_pos;
            }
            text += unit;
            break;
        }
        default:
            // '"', '\\' and '/' stand for themselves, and so, as Qt reads, does any other byte.
            text += static_cast<char16_t>(static_cast<unsigned char>(escaped));
            break;
        }
    }
    // Covers both a missing closing quote and a quote that is the last byte, as a string too must
    // be followed by something.
    if (m_pos + 1 >= m_size) {
        Fail(m_size);
    }
    ++m_pos;
    out.clear();
    AppendUtf16(out, text);
    // A lone half counts as one unit here and becomes one '?' in the output, so the count fits the
    // converted text.
    utf16 = text.size();
}

void AppendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const char ch : text) {
        // Where char is signed, a UTF-8 byte such as 0xD0 is negative and would pass for a control
        // character below.
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (byte < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += ch;
        }
    }
    out += '"';
}
