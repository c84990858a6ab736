/*
 * Keeps a growing table of text rows in a window of its own and saves it as CSV. AddRow puts a row
 * into the model, which tells the view, and then the title is recounted. SaveCsv takes the header
 * and rows from that same model, so the view and the file share one source. The view only displays
 * the model and does not own it.
 */
#include "LogWindow.h"

#include "CsvText.h"
#include "NativeWidget.h"
#include "QtBridge.h"
#include "SaveFiles.h"
#include "TForm.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIODevice>
#include <QKeySequence>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Holds the rows as plain strings and offers them to the view read-only. Rows are only ever added
// at the end, so a row's index never changes.
class RowsModel : public QAbstractTableModel {
public:
    explicit RowsModel(std::vector<std::string> columns) : m_columns(std::move(columns)) {}

    int rowCount(const QModelIndex& parent) const override {
        // A valid parent asks for the children of a cell, and a flat table has none.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) {
            return {};
        }
        const auto& row = m_rows[size_t(index.row())];
        // A row may be shorter than the header: its missing cells show empty. Cells beyond the
        // last column are not shown, though Table still returns them.
        return size_t(index.column()) < row.size() ? ToQt(row[size_t(index.column())]) : QString();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) {
            return {};
        }
        if (orientation == Qt::Horizontal) {
            return size_t(section) < m_columns.size() ? ToQt(m_columns[size_t(section)]) : QString();
        }
        // Row numbers start at 1 for the reader, while sections start at 0.
        return section + 1;
    }

    void Append(std::vector<std::string> row) {
        const int at = int(m_rows.size());
        // Both ends of the range are inclusive, so one new row is (at, at). The push must stand
        // between the begin and end calls, or the view would lose step with the model.
        beginInsertRows(QModelIndex(), at, at);
        m_rows.push_back(std::move(row));
        endInsertRows();
    }

    std::vector<std::vector<std::string>> Table() const {
        // The braces make a table of one row, the header, so the column names become the first CSV
        // record.
        std::vector<std::vector<std::string>> table{m_columns};
        table.insert(table.end(), m_rows.begin(), m_rows.end());
        return table;
    }

private:
    std::vector<std::string> m_columns;
    std::vector<std::vector<std::string>> m_rows;
};

} // namespace

std::string RecordCountText(int count) {
    const int lastTwo = count % 100;
    const int last = count % 10;
    const char* noun = "записей";
    // Numbers ending in 11 to 14 keep the default noun whatever their last digit: 1 and 21 give
    // «запись», 3 and 22 «записи», but 11 and 112 «записей».
    if (lastTwo < 11 || lastTwo > 14) {
        if (last == 1) {
            noun = "запись";
        } else if (last >= 2 && last <= 4) {
            noun = "записи";
        }
    }
    return std::to_string(count) + " " + noun;
}

struct TLogWindow::Impl {
    explicit Impl(std::vector<std::string> columns) : model(std::move(columns)) {}

    void UpdateTitle() {
        window->setWindowTitle(ToQt("Журнал — " + RecordCountText(model.rowCount(QModelIndex()))));
    }

    RowsModel model;
    QWidget* window = nullptr;
    QTableView* view = nullptr;
};

TLogWindow::TLogWindow(TForm& owner, std::vector<std::string> columns)
    : m_impl(std::make_unique<Impl>(std::move(columns))) {
    // A window of its own that belongs to the main one: it goes when the main window goes, and never
    // keeps the program running.
    auto* window = new QWidget(NativeWidget(&owner), Qt::Window);
    window->setObjectName(QStringLiteral("LogWindow"));
    window->resize(720, 360);
    auto* view = new QTableView(window);
    view->setModel(&m_impl->model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(true);
    view->horizontalHeader()->setStretchLastSection(true);
    auto* save = new QPushButton(QStringLiteral("Сохранить CSV…"), window);
    QObject::connect(save, &QPushButton::clicked, window, [this] { SaveCsv(); });
    // A window shortcut, so Ctrl+S saves the log only while this window is the active one.
    auto* keys = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), window);
    QObject::connect(keys, &QShortcut::activated, window, [this] { SaveCsv(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(view);
    layout->addLayout(buttons);
    m_impl->window = window;
    m_impl->view = view;
    m_impl->UpdateTitle();
}

TLogWindow::~TLogWindow() {
    delete m_impl->window;
}

void TLogWindow::AddRow(std::vector<std::string> row) {
    QScrollBar* bar = m_impl->view->verticalScrollBar();
    // Read before the row goes in, because the new row can raise the maximum. With too few rows to
    // scroll both values are 0, which counts as being at the end.
    const bool atEnd = bar->value() == bar->maximum();
    m_impl->model.Append(std::move(row));
    m_impl->UpdateTitle();
    // The newest row stays in sight unless the user scrolled up to read older ones.
    if (atEnd) {
        m_impl->view->scrollToBottom();
    }
}

int TLogWindow::RowCount() const {
    return m_impl->model.rowCount(QModelIndex());
}

void TLogWindow::Show() {
    m_impl->window->show();
    // show() alone does nothing for a window already visible behind others, so it is raised and
    // activated as well.
    m_impl->window->raise();
    m_impl->window->activateWindow();
}

void TLogWindow::SaveCsv() {
    TFileRequest request;
    request.Title = "Сохранить журнал";
    request.Filters = {"Таблица CSV (*.csv)"};
    request.FileName = "журнал.csv";
    const std::optional<TFileChoice> choice = ChooseFileToSave(m_impl->window, request);
    if (!choice) {
        return;
    }
    // Built after the dialog closes, so rows that arrived while it was open are saved too.
    const std::string text = CsvText(m_impl->model.Table());
    WriteWhole(WithSuffix(choice->Path, "csv", {"csv"}), "журнал", [&text](QIODevice& device) {
        // The size is in UTF-8 bytes, the unit write() reports; anything less than all of them is
        // a failure.
        return device.write(text.data(), qint64(text.size())) == qint64(text.size());
    });
}
