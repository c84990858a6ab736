#include "LogWindow.h"

#include "CommandBinding.h"
#include "CsvText.h"
#include "Dispatch.h"
#include "NativeWidget.h"
#include "NumberTexts.h"
#include "QtBridge.h"
#include "SaveFiles.h"
#include "Saving.h"
#include "ScreenFit.h"
#include "SurveyRecord.h"
#include "TForm.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIODevice>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <utility>

namespace {

// How a spreadsheet is to read each of the record's columns (SurveyRecord::Columns): the event and
// the line's name are texts, the rest numbers.
constexpr std::array kColumnKinds{TCsvColumn::Text,   TCsvColumn::Text,   TCsvColumn::Number,
                                  TCsvColumn::Number, TCsvColumn::Number, TCsvColumn::Number,
                                  TCsvColumn::Number, TCsvColumn::Number, TCsvColumn::Number};

TCsvColumn ColumnKind(size_t column) {
    return column < kColumnKinds.size() ? kColumnKinds[column] : TCsvColumn::Text;
}

// A line's name is whatever the line field held, a long paste too; the view lays out every text it
// shows on every paint, so a cell shows the name's start and the CSV keeps it whole.
constexpr qsizetype kLongestCell = 64;

QString Shown(const std::string& text) {
    QString shown = ToQt(text);
    if (shown.size() > kLongestCell) {
        shown.truncate(kLongestCell - 1);
        shown += QChar(0x2026);
    }
    return shown;
}

// A row as wide as the log's rows get, to size the columns by: the longest event name, a line name of
// a few characters, and places in metres to the centimetre, with the sign, as far as a georeferenced
// origin takes them.
const std::array<const char*, 9> kWidestRow{
    "глубина", "Галс 88", "8888", "88888.8", "88888888.88", "88888888.88", "88888888.88", "88888888.88", "8"};

// The record as a table model. It keeps no rows: a cell is worked out from the record when the view
// asks for it, and the view asks only for the rows in sight.
class RecordModel : public QAbstractTableModel {
public:
    explicit RecordModel(const SurveyRecord& record) : m_record(record), m_columns(SurveyRecord::Columns()) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_announced; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_announced) {
            return {};
        }
        if (role == Qt::TextAlignmentRole) {
            return ColumnKind(size_t(index.column())) == TCsvColumn::Number
                       ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        }
        if (role == Qt::ForegroundRole) {
            return m_upTo >= 0 && index.row() >= m_upTo ? QVariant(QColor(Qt::gray)) : QVariant();
        }
        if (role != Qt::DisplayRole) {
            return {};
        }
        // The view asks for a row cell by cell; the row's texts are made once for all its cells.
        if (index.row() != m_cachedRow) {
            m_cached = m_record.Row(m_record.Events()[size_t(index.row())]);
            m_cachedRow = index.row();
        }
        return size_t(index.column()) < m_cached.size() ? Shown(m_cached[size_t(index.column())]) : QString();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) {
            return {};
        }
        if (orientation == Qt::Horizontal) {
            return size_t(section) < m_columns.size() ? ToQt(m_columns[size_t(section)]) : QString();
        }
        return section + 1;
    }

    // Announces the rows the record gained since the last call, as one insertion at the end.
    void AnnounceNewRows() {
        const int total = int(m_record.Events().size());
        if (total <= m_announced) {
            return;
        }
        beginInsertRows(QModelIndex(), m_announced, total - 1);
        m_announced = total;
        endInsertRows();
    }

    // Greys the rows from upTo on; -1 greys none.
    void GreyFrom(int upTo) {
        if (upTo == m_upTo) {
            return;
        }
        m_upTo = upTo;
        if (m_announced > 0) {
            emit dataChanged(index(0, 0), index(m_announced - 1, columnCount(QModelIndex()) - 1),
                             {Qt::ForegroundRole});
        }
    }

private:
    const SurveyRecord& m_record;
    int m_upTo = -1;
    std::vector<std::string> m_columns;
    int m_announced = 0;
    mutable int m_cachedRow = -1;
    mutable std::vector<std::string> m_cached;
};

// Escape closes the window. The table passes the key on when it has no use for it, so the window sees
// it whichever of its widgets has the focus.
class ClosesOnEscape : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            static_cast<QWidget*>(watched)->close();
            return true;
        }
        return false;
    }
};

// The log as a spreadsheet reads it the same in every locale, written a row at a time from the record.
bool WriteLogCsv(QIODevice& device, const SurveyRecord& record) {
    const auto put = [&device](const std::string& text) {
        return device.write(text.data(), qint64(text.size())) == qint64(text.size());
    };
    const auto cells = [](const std::vector<std::string>& texts) {
        std::vector<std::string> row;
        row.reserve(texts.size());
        for (size_t c = 0; c < texts.size(); ++c) {
            row.push_back(SpreadsheetCell(texts[c], ColumnKind(c), DecimalSeparator()));
        }
        return row;
    };
    if (!put(kUtf8ByteOrderMark) || !put(CsvRecord(SurveyRecord::Columns()))) {
        return false;
    }
    for (const SurveyEvent& event : record.Events()) {
        if (!put(CsvRecord(cells(record.Row(event))))) {
            return false;
        }
    }
    return true;
}

// The debrief as a table model over a copy of its texts: a row per line run, a few hundred at most.
class DebriefModel : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(m_table.rows.size() + (m_table.totals.empty() ? 0 : 1));
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(m_table.columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount(QModelIndex())) {
            return {};
        }
        const bool totals = size_t(index.row()) == m_table.rows.size();
        const std::vector<std::string>& row = totals ? m_table.totals : m_table.rows[size_t(index.row())];
        if (role == Qt::FontRole && totals) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role == Qt::TextAlignmentRole) {
            return index.column() == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                       : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        }
        if (role != Qt::DisplayRole) {
            return {};
        }
        return size_t(index.column()) < row.size() ? Shown(row[size_t(index.column())]) : QString();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) {
            return {};
        }
        if (orientation == Qt::Horizontal) {
            return size_t(section) < m_table.columns.size() ? ToQt(m_table.columns[size_t(section)])
                                                            : QString();
        }
        return size_t(section) < m_table.rows.size() ? QVariant(section + 1) : QVariant(QString());
    }

    // Takes a new table; the view hears of it only when something in it changed.
    void Take(TSheetTable table) {
        if (table.columns == m_table.columns && table.rows.size() == m_table.rows.size() &&
            table.totals.size() == m_table.totals.size()) {
            if (table.rows != m_table.rows || table.totals != m_table.totals) {
                m_table.rows = std::move(table.rows);
                m_table.totals = std::move(table.totals);
                emit dataChanged(index(0, 0),
                                 index(rowCount(QModelIndex()) - 1, columnCount(QModelIndex()) - 1));
            }
            return;
        }
        beginResetModel();
        m_table = std::move(table);
        endResetModel();
    }

    const TSheetTable& Table() const { return m_table; }

private:
    TSheetTable m_table;
};

bool WriteDebriefCsv(QIODevice& device, const TSheetTable& table) {
    const std::string text = DebriefCsvText(table.columns, table.rows, table.totals);
    return device.write(text.data(), qint64(text.size())) == qint64(text.size());
}

} // namespace

std::string RecordCountText(int count) {
    const int lastTwo = count % 100;
    const int last = count % 10;
    const char* noun = "записей";
    if (lastTwo < 11 || lastTwo > 14) {
        if (last == 1) {
            noun = "запись";
        } else if (last >= 2 && last <= 4) {
            noun = "записи";
        }
    }
    return std::to_string(count) + " " + noun;
}

// Any change of the row count makes QTableView repaint all the rows in sight, about a millisecond,
// twenty times what a tick costs. So the window follows the record at most five times a second: a row
// that comes after a quiet spell shows at once (at the trainer's one tick a second, every row does),
// rows that come faster are gathered and shown together within 0.2 s.
constexpr int kRefreshMs = 200;

struct TLogWindow::Impl {
    explicit Impl(const SurveyRecord& r) : record(r), model(r), dialogs(&SystemFileDialogs()) {
        refreshLater.setSingleShot(true);
        // Timers enter the program through the dispatch too, so whatever they meet goes to the box.
        ConnectCommand(&refreshLater, &QTimer::timeout, &refreshLater, [this] {
            if (window->isVisible()) {
                Refresh();
            }
        });
        debriefLater.setSingleShot(true);
        ConnectCommand(&debriefLater, &QTimer::timeout, &debriefLater, [this] { RefreshDebrief(); });
    }

    bool DebriefInSight() const { return window->isVisible() && tabs->currentIndex() == 1; }

    void RefreshDebrief() {
        debriefLater.stop();
        if (debrief) {
            TSheetTable table = debrief();
            QString notes;
            for (const std::string& note : table.notes) {
                notes += ToQt(note) + QLatin1Char('\n');
            }
            notes.chop(1);
            if (debriefNotes->toPlainText() != notes) {
                debriefNotes->setPlainText(notes);
            }
            debriefNotes->setVisible(!notes.isEmpty());
            debriefModel.Take(std::move(table));
        }
    }

    // The debrief has more columns than the log: the window widens to show them all when there is room
    // on the screen, and never narrows, so the log's columns stay in sight too.
    void WidenForDebrief() const {
        debriefView->resizeColumnsToContents();
        int width = debriefView->verticalHeader()->sizeHint().width() + 2 * debriefView->frameWidth() +
                    debriefView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, debriefView);
        for (int c = 0; c < debriefModel.columnCount(QModelIndex()); ++c) {
            width += debriefView->horizontalHeader()->sectionSize(c);
        }
        const QMargins margins = window->layout()->contentsMargins();
        width += margins.left() + margins.right();
        if (const QScreen* screen = window->screen()) {
            width = std::min(width, screen->availableGeometry().width());
        }
        if (width > window->width()) {
            window->resize(width, window->height());
            FitOnScreen(window);
        }
    }

    // Shows the rows the record gained, now or, when the window showed some less than kRefreshMs ago,
    // once that time is up.
    void RefreshSoon() {
        if (refreshLater.isActive()) {
            return;
        }
        const qint64 since = lastRefresh.isValid() ? lastRefresh.elapsed() : kRefreshMs;
        if (since >= kRefreshMs) {
            Refresh();
        } else {
            refreshLater.start(int(kRefreshMs - since));
        }
    }

    void Refresh() {
        refreshLater.stop();
        lastRefresh.start();
        QScrollBar* bar = view->verticalScrollBar();
        const bool atEnd = bar->value() == bar->maximum();
        model.AnnounceNewRows();
        UpdateTitle();
        // The newest row stays in sight unless the user scrolled up to read older ones.
        if (atEnd) {
            view->scrollToBottom();
        }
    }

    void UpdateTitle() const {
        window->setWindowTitle(ToQt("Журнал — " + RecordCountText(model.rowCount(QModelIndex()))));
    }

    // Each column as wide as its header or the widest row's cell, whichever is wider, and the window as
    // wide as all of them: every column shows at the opening size and no number is cut or wrapped.
    void SizeColumns() const {
        QHeaderView* header = view->horizontalHeader();
        const QFontMetrics cells(view->font());
        const QFontMetrics headers(header->font());
        const int padding = 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
        int width = 0;
        for (int c = 0; c < model.columnCount(QModelIndex()); ++c) {
            const QString title = model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            const int section = std::max(headers.horizontalAdvance(title),
                                         cells.horizontalAdvance(QString::fromUtf8(kWidestRow[size_t(c)]))) +
                                padding;
            header->resizeSection(c, section);
            width += section;
        }
        // Room for row numbers up to a million, so that a long run does not push columns out of sight.
        view->verticalHeader()->setMinimumWidth(headers.horizontalAdvance(QStringLiteral("8888888")) +
                                                padding);
        const int frame = 2 * view->frameWidth();
        const int scrollBar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        const QMargins margins = window->layout()->contentsMargins();
        window->resize(width + view->verticalHeader()->minimumWidth() + frame + scrollBar + margins.left() +
                           margins.right(),
                       360);
    }

    const SurveyRecord& record;
    RecordModel model;
    DebriefModel debriefModel;
    std::function<TSheetTable()> debrief;
    QTimer debriefLater;
    TFileDialogs* dialogs;
    QWidget* window = nullptr;
    QTabBar* tabs = nullptr;
    QWidget* debriefPage = nullptr;
    QTableView* debriefView = nullptr;
    QPlainTextEdit* debriefNotes = nullptr;
    QTableView* view = nullptr;
    QTimer refreshLater;
    QElapsedTimer lastRefresh;
};

TLogWindow::TLogWindow(TForm& owner, const SurveyRecord& record) : m_impl(std::make_unique<Impl>(record)) {
    // A window of its own that belongs to the main one: it goes when the main window goes, and never
    // keeps the program running.
    auto* window = new QWidget(NativeWidget(&owner), Qt::Window);
    window->setObjectName(QStringLiteral("LogWindow"));
    auto* view = new QTableView(window);
    view->setModel(&m_impl->model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideNone);
    view->horizontalHeader()->setStretchLastSection(true);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* save = new QPushButton(QStringLiteral("Сохранить CSV…"), window);
    ConnectCommand(save, &QPushButton::clicked, window, [this] { SaveCsv(); });
    AddCommandKeys(window, QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveCsv(); });
    window->installEventFilter(new ClosesOnEscape(window));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    // The debrief's widgets come after the log's, so that the log's table and button stay the
    // window's first; a tab bar shows one set or the other.
    auto* tabs = new QTabBar(window);
    tabs->addTab(QStringLiteral("Журнал"));
    tabs->addTab(QStringLiteral("Разбор"));
    tabs->setExpanding(false);
    tabs->setDrawBase(false);

    auto* debriefPage = new QWidget(window);
    debriefPage->setObjectName(QStringLiteral("DebriefPage"));
    auto* debriefView = new QTableView(debriefPage);
    debriefView->setObjectName(QStringLiteral("DebriefView"));
    debriefView->setModel(&m_impl->debriefModel);
    debriefView->setSelectionBehavior(QAbstractItemView::SelectRows);
    debriefView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    debriefView->setWordWrap(false);
    debriefView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* saveDebrief = new QPushButton(QStringLiteral("Сохранить разбор CSV…"), debriefPage);
    saveDebrief->setObjectName(QStringLiteral("SaveDebriefCsv"));
    ConnectCommand(saveDebrief, &QPushButton::clicked, window, [this] { SaveDebriefCsv(); });
    auto* debriefButtons = new QHBoxLayout;
    debriefButtons->addStretch();
    debriefButtons->addWidget(saveDebrief);
    auto* debriefLayout = new QVBoxLayout(debriefPage);
    debriefLayout->setContentsMargins(0, 0, 0, 0);
    debriefLayout->addWidget(debriefView);
    // The survey's checks, when the plan asks for them: read-only text that can be selected and read
    // by a screen reader, a crossing a line.
    auto* notes = new QPlainTextEdit(debriefPage);
    notes->setObjectName(QStringLiteral("DebriefNotes"));
    notes->setAccessibleName(QStringLiteral("Пересечения и покрытие"));
    notes->setReadOnly(true);
    notes->setMaximumHeight(notes->fontMetrics().lineSpacing() * 7);
    notes->hide();
    debriefLayout->addWidget(notes);
    debriefLayout->addLayout(debriefButtons);
    debriefPage->hide();

    auto* layout = new QVBoxLayout(window);
    layout->addWidget(tabs);
    layout->addWidget(view);
    layout->addLayout(buttons);
    layout->addWidget(debriefPage);
    // The debrief is worked out when its tab is chosen, and what that meets goes to the box.
    QObject::connect(tabs, &QTabBar::currentChanged, window, [this, view, save, debriefPage](int index) {
        DispatchCommand([this, view, save, debriefPage, index] {
            view->setVisible(index == 0);
            save->setVisible(index == 0);
            debriefPage->setVisible(index == 1);
            if (m_impl->DebriefInSight()) {
                m_impl->RefreshDebrief();
                m_impl->WidenForDebrief();
            }
        });
    });
    // The keys that switch the main window's tabs switch these too, from whichever widget has the
    // focus, round from the last to the first; the tab bar then shows the tab as a click on it would.
    const auto step = [tabs](int direction) {
        return [tabs, direction] {
            tabs->setCurrentIndex((tabs->currentIndex() + direction + tabs->count()) % tabs->count());
        };
    };
    AddCommandKeys(window, QKeySequence(Qt::CTRL | Qt::Key_Tab), step(+1));
    AddCommandKeys(window, QKeySequence(Qt::CTRL | Qt::Key_PageDown), step(+1));
    AddCommandKeys(window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), step(-1));
    AddCommandKeys(window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), step(-1));
    AddCommandKeys(window, QKeySequence(Qt::CTRL | Qt::Key_PageUp), step(-1));
    m_impl->window = window;
    m_impl->tabs = tabs;
    m_impl->debriefPage = debriefPage;
    m_impl->debriefView = debriefView;
    m_impl->debriefNotes = notes;
    m_impl->view = view;
    m_impl->SizeColumns();
    m_impl->model.AnnounceNewRows();
    m_impl->UpdateTitle();
}

TLogWindow::~TLogWindow() {
    delete m_impl->window;
}

void TLogWindow::SetDialogs(TFileDialogs& dialogs) {
    m_impl->dialogs = &dialogs;
}

void TLogWindow::RecordGrew() {
    // A hidden log costs a tick nothing: it catches up when it shows again.
    if (m_impl->window->isVisible()) {
        m_impl->RefreshSoon();
    }
}

void TLogWindow::SetDebrief(std::function<TSheetTable()> debrief) {
    m_impl->debrief = std::move(debrief);
    if (m_impl->DebriefInSight()) {
        m_impl->RefreshDebrief();
    }
}

void TLogWindow::ExerciseChanged() {
    // An exercise runs a tick a second, or far faster in a replay: the debrief follows within 0.2 s.
    if (m_impl->DebriefInSight() && !m_impl->debriefLater.isActive()) {
        m_impl->debriefLater.start(kRefreshMs);
    }
}

void TLogWindow::SaveDebriefCsv() {
    m_impl->RefreshDebrief();
    TFileRequest request;
    request.Title = "Сохранить разбор";
    request.Filters = {"Таблица CSV (*.csv)"};
    request.FileName = "разбор.csv";
    const std::optional<TFileChoice> choice = ChooseFileToSave(*m_impl->dialogs, m_impl->window, request);
    if (!choice) {
        return;
    }
    const std::string path = WithSuffix(choice->Path, "csv", {"csv"});
    if (MayReplace(*m_impl->dialogs, m_impl->window, path)) {
        const TSheetTable table = m_impl->debriefModel.Table();
        SaveWhole(path, "разбор", [&table](QIODevice& device) { return WriteDebriefCsv(device, table); });
    }
}

void TLogWindow::ShowUpTo(int rows) {
    m_impl->model.GreyFrom(rows);
}

int TLogWindow::RowCount() const {
    return m_impl->model.rowCount(QModelIndex());
}

void TLogWindow::Show() {
    const bool wasVisible = m_impl->window->isVisible();
    if (!wasVisible) {
        FitOnScreen(m_impl->window);
    }
    m_impl->window->show();
    if (!wasVisible) {
        FitOnScreen(m_impl->window);
        m_impl->Refresh();
        if (m_impl->DebriefInSight()) {
            m_impl->RefreshDebrief();
        }
    }
    m_impl->window->raise();
    m_impl->window->activateWindow();
}

void TLogWindow::SaveCsv() {
    TFileRequest request;
    request.Title = "Сохранить журнал";
    request.Filters = {"Таблица CSV (*.csv)"};
    request.FileName = "журнал.csv";
    const std::optional<TFileChoice> choice = ChooseFileToSave(*m_impl->dialogs, m_impl->window, request);
    if (!choice) {
        return;
    }
    const std::string path = WithSuffix(choice->Path, "csv", {"csv"});
    if (MayReplace(*m_impl->dialogs, m_impl->window, path)) {
        SaveWhole(path, "журнал", [this](QIODevice& device) { return WriteLogCsv(device, m_impl->record); });
    }
}
