#pragma once

// A table on paper by itself, as a PDF drawn on the project's PdfStream: a title and the rule at the
// top of the first page, then the rows under the column titles, which every page repeats, the columns
// narrowed together to the page's width when they are wider, and the notes after them, a paragraph
// each. A4 across, in the sheet's font and size.

#include "SheetContent.h"

#include <string>

class QIODevice;

// Whether every byte was written.
bool WriteTablePdf(QIODevice& device, const std::string& title, const TSheetTable& table);
