#pragma once

#include <string>
#include <vector>

// A table as RFC 4180 text: each record ends with CR LF; a field is put in double quotes when it holds a
// comma, a double quote, a CR or an LF, and a double quote inside it is written twice. The texts are
// UTF-8 and stay so.
std::string CsvText(const std::vector<std::vector<std::string>>& records);
// One record of it, with its CR LF.
std::string CsvRecord(const std::vector<std::string>& fields);

// What a column holds, which decides how a spreadsheet is to read its cells.
enum class TCsvColumn { Text, Number };

// A cell as a spreadsheet reads it the same in every locale. A number's decimal separator (the one the
// texts were written with) becomes a point. A text that a spreadsheet would take for a formula gets a
// leading apostrophe, so that it shows as typed and runs nothing: one that begins with a tab or a CR,
// or whose first character other than a space (of any kind, the no-break and zero-width ones too) or a
// control character is =, +, -, @ or one of their full-width forms (＝ ＋ － ＠). Control characters
// other than tab, CR and LF, and bytes that are no UTF-8, become U+FFFD. A number keeps its sign,
// since it is no text.
std::string SpreadsheetCell(const std::string& text, TCsvColumn column, const std::string& decimalSeparator);

// The byte-order mark that tells spreadsheets a CSV file is UTF-8.
extern const char* const kUtf8ByteOrderMark;

// A debrief (the log's of one exercise, the station's of a class) as a CSV file: the byte-order mark,
// the titles, the rows and the totals when there are any. Every column holds a number written with a
// point, but the line's name, whether it passed and the trainee's name, which are texts.
std::string DebriefCsvText(const std::vector<std::string>& columns,
                           const std::vector<std::vector<std::string>>& rows,
                           const std::vector<std::string>& totals);
