#include "CsvText.h"

const char* const kUtf8ByteOrderMark = "\xEF\xBB\xBF";

namespace {

// One character of UTF-8 text: its code point and how many bytes it takes. A byte that starts no
// whole sequence stands alone, as U+FFFD, which it becomes: the file says it is UTF-8.
struct Utf8Char {
    char32_t code;
    size_t size;
    bool valid = true;
};

Utf8Char CharAt(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    const size_t size = lead < 0x80           ? 1
                        : (lead >> 5) == 0x6  ? 2
                        : (lead >> 4) == 0xE  ? 3
                        : (lead >> 3) == 0x1E ? 4
                                              : 0;
    if (size == 0 || at + size > text.size()) {
        return {0xFFFD, 1, false};
    }
    char32_t code = size == 1 ? lead : lead & (0x7F >> size);
    for (size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return {0xFFFD, 1, false};
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    return {code, size};
}

// C0 and C1 controls and DEL. A spreadsheet shows none of them, and a terminal that prints the file
// runs some (an escape sequence).
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// What a spreadsheet trims or shows as nothing before a cell's first visible character: the spaces
// of Unicode, the no-break ones included, and the zero-width ones.
bool IsBlank(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200D) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}

// What starts a formula, in ASCII and in the full-width forms that East Asian input gives and that
// spreadsheets read the same way.
bool StartsFormula(char32_t c) {
    switch (c) {
    case U'=':
    case U'+':
    case U'-':
    case U'@':
    case 0xFF1D: // ＝
    case 0xFF0B: // ＋
    case 0xFF0D: // －
    case 0xFF20: // ＠
        return true;
    default:
        return false;
    }
}

} // namespace

std::string CsvRecord(const std::vector<std::string>& fields) {
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        const std::string& field = fields[i];
        if (field.find_first_of(",\"\r\n") == std::string::npos) {
            text += field;
            continue;
        }
        text += '"';
        for (const char c : field) {
            text += c;
            if (c == '"') {
                text += '"';
            }
        }
        text += '"';
    }
    text += "\r\n";
    return text;
}

std::string CsvText(const std::vector<std::vector<std::string>>& records) {
    std::string text;
    for (const auto& record : records) {
        text += CsvRecord(record);
    }
    return text;
}

std::string SpreadsheetCell(const std::string& text, TCsvColumn column, const std::string& decimalSeparator) {
    if (column == TCsvColumn::Number) {
        const size_t at = decimalSeparator.empty() ? std::string::npos : text.find(decimalSeparator);
        if (at == std::string::npos) {
            return text;
        }
        std::string cell;
        cell.append(text, 0, at);
        cell += '.';
        cell.append(text, at + decimalSeparator.size(), std::string::npos);
        return cell;
    }
    // A control character is replaced rather than dropped: dropping one would join what stood on either
    // side of it into a text the trainee never typed, where the mark shows that something was there.
    std::string cell;
    cell.reserve(text.size() + 1);
    bool formula = !text.empty() && (text.front() == '\t' || text.front() == '\r');
    bool visibleYet = false;
    for (size_t at = 0; at < text.size();) {
        const Utf8Char c = CharAt(text, at);
        if (!visibleYet && !IsBlank(c.code) && !IsControl(c.code)) {
            visibleYet = true;
            formula = formula || StartsFormula(c.code);
        }
        if (!c.valid || (IsControl(c.code) && c.code != '\t' && c.code != '\r' && c.code != '\n')) {
            cell += "\xEF\xBF\xBD"; // U+FFFD
        } else {
            cell.append(text, at, c.size);
        }
        at += c.size;
    }
    return formula ? "'" + cell : cell;
}

std::string DebriefCsvText(const std::vector<std::string>& columns,
                           const std::vector<std::vector<std::string>>& rows,
                           const std::vector<std::string>& totals) {
    std::string text = kUtf8ByteOrderMark;
    text += CsvRecord(columns);
    const auto put = [&](const std::vector<std::string>& texts) {
        std::vector<std::string> row;
        row.reserve(texts.size());
        for (std::size_t c = 0; c < texts.size(); ++c) {
            const bool isText = c >= columns.size() || columns[c] == "Галс" || columns[c] == "Зачёт" ||
                                columns[c] == "Курсант";
            row.push_back(SpreadsheetCell(texts[c], isText ? TCsvColumn::Text : TCsvColumn::Number, "."));
        }
        text += CsvRecord(row);
    };
    for (const std::vector<std::string>& row : rows) {
        put(row);
    }
    if (!totals.empty()) {
        put(totals);
    }
    return text;
}
