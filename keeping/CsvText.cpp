/*
 * Turns rows of strings into CSV text with comma separators and CRLF after every record, and
 * separately adapts single values for spreadsheets, which CsvRecord does not do itself.
 */
#include "CsvText.h"

const char* const kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::string CsvRecord(const std::vector<std::string>& fields) {
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        const std::string& field = fields[i];
        // Only a field holding a comma, quote or line break gets quoted; a"b is written as "a""b".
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
        // Searching for an empty separator would match at 0 and put a dot before the number.
        const size_t at = decimalSeparator.empty() ? std::string::npos : text.find(decimalSeparator);
        if (at == std::string::npos) {
            return text;
        }
        // Only the first separator is replaced: with "," 3,5 becomes 3.5.
        std::string cell;
        cell.append(text, 0, at);
        cell += '.';
        cell.append(text, at + decimalSeparator.size(), std::string::npos);
        return cell;
    }
    // Spreadsheets can evaluate text starting with = as a formula, so =A1 becomes '=A1.
    if (!text.empty() && std::string("=+-@\t\r").find(text.front()) != std::string::npos) {
        std::string cell(1, '\'');
        cell += text;
        return cell;
    }
    return text;
}
