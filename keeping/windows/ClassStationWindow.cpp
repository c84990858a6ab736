/*
 * Shows a teacher the class as it stands: a sortable table of trainees beside a map of their
 * tracks, with buttons to send out a plan, open a debrief and collect exercises. The station holds
 * the roster, and its OnChanged calls Refresh, which rebuilds the table and the status line from
 * that roster and repaints the map. The plan last sent from here is kept in the Impl and, through
 * PlanOf, decides both the table's tolerances and the debrief. Debrief computes the table anew for
 * the window, the CSV and the PDF alike, so a saved file tells the state at the moment of saving.
 */
#include "ClassStationWindow.h"

#include "ClassDebrief.h"
#include "ClassStation.h"
#include "CommandBinding.h"
#include "CsvText.h"
#include "Exception.h"
#include "PlanFile.h"
#include "Saving.h"
#include "ScreenFit.h"
#include "TablePdf.h"

#include <QColor>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIODevice>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

using namespace Classroom;

namespace {

// A colour a trainee, told apart at a glance and the same for the same place in the table.
QColor TraineeColour(std::size_t index) {
    // Ten colours, taken round again: the eleventh trainee, index 10, gets the first one. The
    // table and the map both count the roster in its own order, which is what makes their colours
    // agree.
    static const QColor colours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                                     QColor(0x2c, 0xa0, 0x2c), QColor(0x94, 0x67, 0xbd),
                                     QColor(0xff, 0x7f, 0x0e), QColor(0x8c, 0x56, 0x4b),
                                     QColor(0xe3, 0x77, 0xc2), QColor(0x17, 0xbe, 0xcf),
                                     QColor(0x7f, 0x7f, 0x7f), QColor(0xbc, 0xbd, 0x22)};
    return colours[index % std::size(colours)];
}

// Every trainee's track, fixes and vessel, scaled together to fit.
class ClassMap final : public QWidget {
public:
    // The roster is read anew at each painting and is not copied, so it must outlive the map;
    // whoever changes it has to call update().
    explicit ClassMap(const ClassRoster& roster) : m_roster(roster) { setMinimumSize(320, 240); }

    // The trainee whose track the map fits, the others drawn as they fall; empty for the whole class.
    void Follow(const std::string& name) {
        m_followed = name;
        update();
    }
    const std::string& Followed() const { return m_followed; }

    // The part of the chart the map shows now; nothing while there is no track to show.
    std::optional<TChartArea> Shown() const {
        const std::optional<View> view = Fit();
        if (!view) {
            return std::nullopt;
        }
        // The inverse of the mapping in paintEvent, taken at the widget's edges, so the margins
        // count as shown. On a map of 320 by 240 with tracks from 0 to 100 both ways the scale is
        // 2, and the area runs from -10 to 150 across and from -10 to 110 down.
        return TChartArea{view->left - kMargin / view->scale, view->top - kMargin / view->scale,
                          view->left + (width() - kMargin) / view->scale,
                          view->top + (height() - kMargin) / view->scale};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setRenderHint(QPainter::Antialiasing);
        const std::optional<View> view = Fit();
        if (!view) {
            return;
        }
        // From chart units to pixels: the view's left top corner falls on the margin, and y grows
        // downwards in both.
        const auto at = [&](const SurveyRules::PointD& p) {
            return QPointF(kMargin + (p.x - view->left) * view->scale,
                           kMargin + (p.y - view->top) * view->scale);
        };
        std::size_t index = 0;
        for (const auto& [name, trainee] : m_roster.Trainees()) {
            // The index moves on even for a trainee without a track, who is skipped next;
            // otherwise those after it would lose the colour they have in the table.
            const QColor colour = TraineeColour(index++);
            if (trainee->track.empty()) {
                continue;
            }
            QPainterPath path(at(trainee->track.front()));
            for (const SurveyRules::PointD& p : trainee->track) {
                path.lineTo(at(p));
            }
            painter.setPen(QPen(colour, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
            painter.setBrush(colour);
            // Each fix is a square 6 pixels wide whatever the scale, centred on its point.
            for (const SurveyRules::PointD& fix : trainee->fixes) {
                painter.drawRect(QRectF(at(fix) - QPointF(3, 3), QSizeF(6, 6)));
            }
            // The vessel stands at the last point of its track, which is there because empty
            // tracks were skipped above.
            const QPointF vessel = at(trainee->track.back());
            painter.drawEllipse(vessel, 5, 5);
            // Only the name turns grey for a trainee who is offline; the track, the fixes and the
            // vessel keep their colour.
            painter.setPen(trainee->online ? colour : Qt::gray);
            painter.drawText(vessel + QPointF(8, -8), QString::fromStdString(name));
        }
    }

private:
    static constexpr double kMargin = 20;

    // The chart point that falls on the inner corner of the margins, and the pixels to a chart
    // unit, the same both ways so that shapes are not stretched.
    struct View {
        double left = 0;
        double top = 0;
        double scale = 1;
    };

    // The tracks of the trainee followed, or of the whole class, scaled to fit and centred.
    std::optional<View> Fit() const {
        // Bounds turned inside out, so that the first point sets all four. If they are still so
        // after the loop, no point was seen: the class has no tracks, or the one followed has none
        // or is not in the roster.
        double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
        for (const auto& [name, trainee] : m_roster.Trainees()) {
            if (!m_followed.empty() && name != m_followed) {
                continue;
            }
            for (const SurveyRules::PointD& p : trainee->track) {
                left = std::min(left, p.x);
                right = std::max(right, p.x);
                top = std::min(top, p.y);
                bottom = std::max(bottom, p.y);
            }
        }
        if (left > right) {
            return std::nullopt;
        }
        // The longer side of the bounds, but at least 100 chart units: a vessel that has not moved
        // would otherwise give a span of 0 to divide by, and small movements would fill the map.
        const double span = std::max({right - left, bottom - top, 100.0});
        View view;
        // The shorter side of the widget decides, so the square span fits both ways. At the least
        // size, 320 by 240, that leaves 200 pixels, or 2 to a unit for a span of 100.
        view.scale = std::min(width() - 2 * kMargin, height() - 2 * kMargin) / span;
        // Tracks narrower than the span stand in the middle of it.
        view.left = (left + right) / 2 - span / 2;
        // For tracks from 40 to 60 the middle is 50 and the span 100, so the view starts at 0 and
        // leaves 40 units free on either side.
        view.top = (top + bottom) / 2 - span / 2;
        return view;
    }

    const ClassRoster& m_roster;
    std::string m_followed;
};

// A cell that sorts by a number of its own rather than by its text, so that 10 fixes come after 9.
class NumberItem final : public QTableWidgetItem {
public:
    NumberItem(const QString& text, double key) : QTableWidgetItem(text) { setData(kKeyRole, key); }
    // The table's sort calls this. Both items are read by the key role, and one without a key
    // would count as 0, so a column sorted this way should hold only such items.
    bool operator<(const QTableWidgetItem& other) const override {
        return data(kKeyRole).toDouble() < other.data(kKeyRole).toDouble();
    }

private:
    static constexpr int kKeyRole = Qt::UserRole + 1;
};

// The places of the columns must agree with the header labels in the constructor and with the
// numbers Refresh writes to; columns 0 to 5 are given there as plain numbers.
constexpr int kColumns = 9;
constexpr int kCrossTrack = 6;
constexpr int kTolerance = 7;
constexpr int kHeard = 8;

// Rows to look at: out of the planned line's tolerance, and on a line the plan does not have.
const QColor kOutsideRow(0xff, 0xd6, 0xd6);
const QColor kUnplannedRow(0xff, 0xf2, 0xc0);

} // namespace

// The order of the members matters, since they are destroyed from the last to the first: the
// debrief window goes before its parent window, which would otherwise delete it a second time, and
// both go before the station, whose roster the map refers to.
struct TClassStationWindow::Impl {
    Impl(const ClassAddress& address, const std::string& user, const std::string& password)
        : station(address, user, password) {}

    TClassStation station;
    // The plan given to the class from here, which every trainee takes; until one is, each trainee is
    // held against the plan its exercise brought.
    std::optional<SurveyRules::SurveyPlan> pushed;
    ClassDebriefer debriefer;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QWidget> debriefWindow; // made when first opened
    // The plain pointers belong to the windows' widget trees. The three of the debrief stay null
    // until ShowDebrief has built its window.
    QTableWidget* debriefTable = nullptr;
    QLabel* debriefRule = nullptr;
    QPlainTextEdit* debriefNotes = nullptr; // the survey's checks, as the log's debrief shows them
    QTableWidget* table = nullptr;
    ClassMap* map = nullptr;
    QLabel* status = nullptr;
    // What the last action from here came to, shown at the end of the status line. Sending a plan
    // writes it as well as collecting, each replacing the other's words.
    std::string collected;

    // The plan a trainee is held against: the one given to the class from here, else the one its
    // exercise brought; null for none.
    const SurveyRules::SurveyPlan* PlanOf(const TraineeRecord& trainee) const {
        // The pointer given out leads into this object or into the trainee's header, so it is for
        // use at once and not to be kept over a change of either.
        if (pushed) {
            return &*pushed;
        }
        return trainee.header && trainee.header->header.Plan ? &*trainee.header->header.Plan : nullptr;
    }
};

TClassStationWindow::TClassStationWindow(const ClassAddress& address, const std::string& user,
                                         const std::string& password)
    : m_impl(std::make_unique<Impl>(address, user, password)) {
    Impl& d = *m_impl;
    d.window = std::make_unique<QWidget>();
    d.window->setWindowTitle(
        QString::fromStdString("Пост руководителя — занятие «" + address.className + "»"));
    auto* layout = new QVBoxLayout(d.window.get());
    auto* splitter = new QSplitter(Qt::Horizontal);
    d.table = new QTableWidget(0, kColumns);
    d.table->setHorizontalHeaderLabels({"Курсант", "В сети", "Галс", "ОМС", "Курс, °", "Скорость",
                                        "От галса, ед. карты", "Допуск", "Слышен, с назад"});
    d.table->horizontalHeaderItem(kCrossTrack)
        ->setToolTip("Расстояние судна от планового галса сейчас, в единицах карты плана; "
                     "плюс — справа от галса, если смотреть от его начала к концу");
    d.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    d.table->setSortingEnabled(true);
    d.table->sortByColumn(0, Qt::AscendingOrder);
    d.table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    splitter->addWidget(d.table);
    // A double click on a trainee makes the map follow it, and a second one on the same trainee
    // goes back to the whole class. The name is read from column 0, whichever cell was clicked,
    // because the sort parts the row number from the roster's order.
    ConnectCommand(d.table, &QTableWidget::cellDoubleClicked, d.window.get(), [this] {
        const QTableWidgetItem* current = m_impl->table->currentItem();
        if (current != nullptr) {
            const std::string name = m_impl->table->item(current->row(), 0)->text().toStdString();
            Follow(name == Followed() ? std::string() : name);
        }
    });
    d.map = new ClassMap(d.station.Roster());
    splitter->addWidget(d.map);
    layout->addWidget(splitter, 1);
    auto* bar = new QHBoxLayout;
    d.status = new QLabel;
    bar->addWidget(d.status, 1);
    auto* plan = new QPushButton("Разослать план…");
    bar->addWidget(plan);
    ConnectCommand(plan, &QPushButton::clicked, d.window.get(), [this] { PushPlan(); });
    auto* debrief = new QPushButton("Разбор занятия…");
    bar->addWidget(debrief);
    ConnectCommand(debrief, &QPushButton::clicked, d.window.get(), [this] { ShowDebrief(); });
    auto* collect = new QPushButton("Собрать упражнения");
    bar->addWidget(collect);
    layout->addLayout(bar);
    ConnectCommand(collect, &QPushButton::clicked, d.window.get(), [this] { CollectExercises(); });
    // Set only when the table, the map and the status label exist, since Refresh uses all three
    // without asking. The call below fills the window before the first change comes.
    d.station.OnChanged = [this] { Refresh(); };
    d.window->resize(1000, 600);
    Refresh();
}

TClassStationWindow::~TClassStationWindow() = default;

void TClassStationWindow::Show() {
    FitOnScreen(m_impl->window.get());
    m_impl->window->show();
}

QWidget* TClassStationWindow::Window() const {
    return m_impl->window.get();
}

const TClassStation& TClassStationWindow::Station() const {
    return m_impl->station;
}

// The map repaints by itself; Refresh is for the status line, which names the trainee followed.
void TClassStationWindow::Follow(const std::string& trainee) {
    m_impl->map->Follow(trainee);
    Refresh();
}

const std::string& TClassStationWindow::Followed() const {
    return m_impl->map->Followed();
}

std::optional<TChartArea> TClassStationWindow::MapShows() const {
    return m_impl->map->Shown();
}

// Fills the table from the roster anew, every cell with a new item, so no colour or sort key of an
// earlier state is left behind. The trainee's name in column 0 is what ties a row to the roster.
void TClassStationWindow::Refresh() {
    Impl& d = *m_impl;
    const ClassRoster& roster = d.station.Roster();
    const std::int64_t now = StationClockMs();
    // The current cell is remembered by name and column, because its row number may mean another
    // trainee once the table is filled and sorted.
    std::optional<std::pair<QString, int>> current;
    if (const QTableWidgetItem* item = d.table->currentItem()) {
        current = std::pair(d.table->item(item->row(), 0)->text(), item->column());
    }
    // With sorting on, setting a cell in the sorted column could move the row at once, and the
    // cells after it would land in another trainee's row.
    d.table->setSortingEnabled(false);
    d.table->setRowCount(int(roster.Trainees().size()));
    int row = 0;
    for (const auto& [name, trainee] : roster.Trainees()) {
        const SurveyRules::SurveyPlan* plan = d.PlanOf(*trainee);
        // Without a plan the standing is the default one.
        const PlanStanding standing = plan ? StandingAgainst(*trainee, *plan) : PlanStanding();
        // A plan with no lines at all marks nobody as unplanned; the mark needs lines in the plan
        // and none of them found for this trainee.
        const bool unplanned = plan && !plan->lines.empty() && standing.line == nullptr;
        const QColor background = standing.outside ? kOutsideRow : unplanned ? kUnplannedRow : QColor();
        // The table takes over the item and deletes the one that stood there. An invalid colour,
        // the default, leaves the item's own look untouched.
        const auto put = [&](int column, QTableWidgetItem* item, const QColor& colour = QColor()) {
            if (colour.isValid()) {
                item->setForeground(colour);
            }
            if (background.isValid()) {
                item->setBackground(background);
            }
            d.table->setItem(row, column, item);
        };
        const auto text = [&](int column, const QString& shown, const QColor& colour = QColor()) {
            put(column, new QTableWidgetItem(shown), colour);
        };
        const auto number = [&](int column, const QString& shown, double key) {
            put(column, new NumberItem(shown, key));
        };
        const SurveyRules::ExerciseModel& model = trainee->model;
        // Brought into 0 to 360 for both the text and the sort: fmod keeps the sign, so -450 gives
        // -90 and then 270, while 725 gives 5.
        double course = std::fmod(double(model.markerRotation), 360.0);
        course = course < 0 ? course + 360 : course;
        text(0, QString::fromStdString(name), TraineeColour(std::size_t(row)));
        text(1, trainee->online ? "да" : "нет");
        text(2, QString::fromStdString(model.line));
        number(3, QString::number(trainee->fixCount), double(trainee->fixCount));
        number(4, QString::number(course, 'f', 0), course);
        number(5, QString::number(trainee->speed, 'g', 3), trainee->speed);
        // Sorted by how far off, whichever side; a trainee with no line to be off comes first.
        number(kCrossTrack, standing.measured ? QString::number(standing.crossTrack, 'f', 1) : QString(),
               standing.measured ? std::abs(standing.crossTrack) : -1);
        text(kTolerance, standing.outside    ? "вне допуска"
                         : standing.measured ? "в допуске"
                         : unplanned         ? "галса нет в плане"
                                             : QString());
        // A negative time means not heard yet: the cell is empty, and the huge key puts it after
        // everyone heard when sorting upwards. For the others the text is in whole seconds and the
        // key in milliseconds, so 4600 shows as 5 but still sorts before 4900.
        const bool heard = trainee->lastHeardMs >= 0;
        number(kHeard, heard ? QString::number(double(now - trainee->lastHeardMs) / 1000, 'f', 0) : QString(),
               heard ? double(now - trainee->lastHeardMs) : 1e300);
        ++row;
    }
    // Sorts at once by the column chosen in the header, so rows must be looked up by name from
    // here on.
    d.table->setSortingEnabled(true);
    // The row under the keyboard and a double click stays its trainee's wherever the sort moves it.
    for (int r = 0; r < d.table->rowCount() && current.has_value(); ++r) {
        if (d.table->item(r, 0)->text() == current->first) {
            d.table->setCurrentCell(r, current->second);
        }
    }
    std::string status = d.station.Connected() ? "Брокер: на связи" : "Брокер: нет связи";
    if (!d.station.Refusal().empty()) {
        status += " (отказ: " + d.station.Refusal() + ")";
    }
    status += " · принято " + std::to_string(roster.Taken()) + ", отброшено " +
              std::to_string(roster.DroppedTotal());
    if (!d.map->Followed().empty()) {
        status += " · на карте: " + d.map->Followed();
    }
    if (!d.collected.empty()) {
        status += " · " + d.collected;
    }
    d.status->setText(QString::fromStdString(status));
    d.map->update();
    // Only while it can be seen, to spare the work; ShowDebrief fills the window again whenever it
    // is opened.
    if (d.debriefWindow && d.debriefWindow->isVisible()) {
        ShowDebriefTable();
    }
}

TSheetTable TClassStationWindow::Debrief() {
    Impl& d = *m_impl;
    // PlanOf is handed over, so each trainee is judged in the debrief by the same plan as in the
    // main table.
    return d.debriefer.Table(d.station.Roster(),
                             [&d](const TraineeRecord& trainee) { return d.PlanOf(trainee); });
}

// Fills the debrief window from a table computed now. Its widgets must exist, so it is called only
// after ShowDebrief has made them.
void TClassStationWindow::ShowDebriefTable() {
    Impl& d = *m_impl;
    const TSheetTable table = Debrief();
    d.debriefTable->setColumnCount(int(table.columns.size()));
    QStringList titles;
    for (const std::string& title : table.columns) {
        titles << QString::fromStdString(title);
    }
    d.debriefTable->setHorizontalHeaderLabels(titles);
    d.debriefTable->setRowCount(int(table.rows.size()));
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(table.rows[r][c]));
            // The first column stays left-aligned and the others go to the right, so that figures
            // line up.
            if (c > 0) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            d.debriefTable->setItem(int(r), int(c), item);
        }
    }
    d.debriefRule->setText(QString::fromStdString(table.rule));
    d.debriefRule->setVisible(!table.rule.empty());
    QString notes;
    for (const std::string& note : table.notes) {
        notes += QString::fromStdString(note) + QLatin1Char('\n');
    }
    // Takes off the newline after the last note; with no notes there is nothing to cut and the
    // text stays empty.
    notes.chop(1);
    // Setting the text would throw away the reader's scroll position and selection, and this runs
    // at each change in the class, so it is done only when the notes differ.
    if (d.debriefNotes->toPlainText() != notes) {
        d.debriefNotes->setPlainText(notes);
    }
    d.debriefNotes->setVisible(!notes.isEmpty());
}

void TClassStationWindow::ShowDebrief() {
    Impl& d = *m_impl;
    if (!d.debriefWindow) {
        // A child of the main window, but a window by itself because of the flag: it stays above
        // its parent and closes out of sight rather than being destroyed.
        d.debriefWindow = std::make_unique<QWidget>(d.window.get(), Qt::Window);
        d.debriefWindow->setObjectName("classDebrief");
        d.debriefWindow->setWindowTitle(
            QString::fromStdString("Разбор занятия «" + d.station.Roster().ClassName() + "»"));
        auto* layout = new QVBoxLayout(d.debriefWindow.get());
        d.debriefRule = new QLabel;
        d.debriefRule->setTextFormat(Qt::PlainText);
        d.debriefRule->setWordWrap(true);
        layout->addWidget(d.debriefRule);
        d.debriefTable = new QTableWidget;
        d.debriefTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
        d.debriefTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        layout->addWidget(d.debriefTable, 1);
        d.debriefNotes = new QPlainTextEdit;
        d.debriefNotes->setObjectName(QStringLiteral("DebriefNotes"));
        d.debriefNotes->setAccessibleName(QStringLiteral("Пересечения и покрытие"));
        d.debriefNotes->setReadOnly(true);
        // At most about seven lines, so that the notes leave the height to the table; longer ones
        // scroll.
        d.debriefNotes->setMaximumHeight(d.debriefNotes->fontMetrics().lineSpacing() * 7);
        d.debriefNotes->hide();
        layout->addWidget(d.debriefNotes);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* csv = new QPushButton("Сохранить CSV…");
        auto* pdf = new QPushButton("Сохранить PDF…");
        buttons->addWidget(csv);
        buttons->addWidget(pdf);
        layout->addLayout(buttons);
        ConnectCommand(csv, &QPushButton::clicked, d.debriefWindow.get(), [this] {
            const QString path =
                QFileDialog::getSaveFileName(m_impl->debriefWindow.get(), "Сохранить разбор занятия",
                                             "разбор занятия.csv", "Таблица CSV (*.csv)");
            // A cancelled dialog gives an empty path, and then nothing is computed or saved.
            if (!path.isEmpty()) {
                SaveDebriefCsv(path.toStdString());
            }
        });
        ConnectCommand(pdf, &QPushButton::clicked, d.debriefWindow.get(), [this] {
            const QString path =
                QFileDialog::getSaveFileName(m_impl->debriefWindow.get(), "Сохранить разбор занятия",
                                             "разбор занятия.pdf", "Документ PDF (*.pdf)");
            if (!path.isEmpty()) {
                SaveDebriefPdf(path.toStdString());
            }
        });
        d.debriefWindow->resize(900, 400);
    }
    // Filled before the fitting and the showing, so that the window first appears with its
    // contents in place.
    ShowDebriefTable();
    FitOnScreen(d.debriefWindow.get());
    d.debriefWindow->show();
    d.debriefWindow->raise();
}

// Null until the debrief has been opened once.
QWidget* TClassStationWindow::DebriefWindow() const {
    return m_impl->debriefWindow.get();
}

void TClassStationWindow::SaveDebriefCsv(const std::string& path) {
    const TSheetTable table = Debrief();
    const std::string text = DebriefCsvText(table.columns, table.rows, table.totals);
    // The callback answers whether the whole text was taken: a short write, or -1 for an error,
    // does not equal the size and counts as failed.
    SaveWhole(path, "разбор занятия", [&text](QIODevice& device) {
        return device.write(text.data(), qint64(text.size())) == qint64(text.size());
    });
}

void TClassStationWindow::SaveDebriefPdf(const std::string& path) {
    const TSheetTable table = Debrief();
    const std::string title = "Разбор занятия «" + m_impl->station.Roster().ClassName() + "»";
    // The answer of WriteTablePdf is passed straight on, so a page that could not be opened fails
    // the saving too.
    SaveWhole(path, "разбор занятия", [&](QIODevice& device) { return WriteTablePdf(device, title, table); });
}

void TClassStationWindow::PushPlan() {
    const QString path = QFileDialog::getOpenFileName(m_impl->window.get(), "Разослать план", QString(),
                                                      "План галсов (*.json)");
    if (!path.isEmpty()) {
        PushPlanFrom(path.toStdString());
    }
}

// Reads the plan, sends it, and only then keeps it. A file that does not read or a broker out of
// reach throws before anything here is changed, so the trainees go on being held against the plan
// they had.
void TClassStationWindow::PushPlanFrom(const std::string& path) {
    const PlanReading reading = ReadPlanFile(path);
    if (!reading.Plan) {
        throw Exception("План «" + path + "» не открыт: " + reading.Problem);
    }
    if (!m_impl->station.PushPlan(*reading.Plan)) {
        throw Exception("План не разослан: нет связи с брокером");
    }
    // From now on PlanOf prefers this plan to the ones the exercises brought, and the Refresh
    // below measures every trainee against it.
    m_impl->pushed = *reading.Plan;
    m_impl->collected = "план разослан: галсов " + std::to_string(reading.Plan->lines.size());
    Refresh();
}

void TClassStationWindow::CollectExercises() {
    const QString folder =
        QFileDialog::getExistingDirectory(m_impl->window.get(), "Собрать упражнения в папку");
    if (!folder.isEmpty()) {
        CollectInto(folder.toStdString());
    }
}

void TClassStationWindow::CollectInto(const std::string& folder) {
    const TClassStation::Collected collected = m_impl->station.Collect(folder);
    m_impl->collected =
        "собрано упражнений: " + std::to_string(collected.files.size()) + " в «" + folder + "»";
    // Before the throw below, so that the status line tells how many exercises were collected even
    // when some were not.
    Refresh();
    // The problems are gathered into one message, a line each, since an exception can be thrown
    // only once; the files already collected are not touched here.
    if (!collected.problems.empty()) {
        std::string message = "Не все упражнения собраны:";
        for (const std::string& problem : collected.problems) {
            message += "\n" + problem;
        }
        throw Exception(message);
    }
}
