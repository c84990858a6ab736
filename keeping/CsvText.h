#pragma once

#include <string>
#include <vector>

// A table as RFC 4180 text: each record ends with CR LF; a field is put in double quotes when it holds a
// comma, a double quote, a CR or an LF, and a double quote inside it is written twice. The texts are
// UTF-8 and stay so.
std::string CsvText(const std::vector<std::vector<std::string>>& records);
