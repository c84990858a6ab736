/*
 * Lets the user choose where a new exercise's depths come from (random digits, a seabed made from
 * a number, or a grid file) and whether a tide applies. The window is built at the first Show and
 * then reused; every Show loads the current choice into the fields. Nothing is reported while the
 * user edits. Apply first turns the tide fields into a value, then calls one of the two depth
 * callbacks, then the tide callback, and hides the window. Closing without applying calls none of
 * them.
 */
#include "SeabedDialog.h"

#include "CommandBinding.h"
#include "NativeWidget.h"
#include "ScreenFit.h"
#include "TForm.h"

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>
#include <vector>

// Holds the callbacks and the widgets. The handlers capture this, which stays valid because the
// object lives on the heap and is not moved.
struct TSeabedDialog::Impl {
    Impl(TForm& owner, std::function<void(std::optional<std::uint64_t>)> choose,
         std::function<void(const std::string&, double)> chooseGrid,
         std::function<std::optional<std::string>()> pick, Tides tides)
        : owner(owner), choose(std::move(choose)), chooseGrid(std::move(chooseGrid)), pick(std::move(pick)),
          tides(std::move(tides)) {}

    TForm& owner;
    // Called with a number for the seabed made from it, or with nothing for random digits.
    std::function<void(std::optional<std::uint64_t>)> choose;
    std::function<void(const std::string&, double)> chooseGrid;
    std::function<std::optional<std::string>()> pick;
    Tides tides;
    QRadioButton* grid = nullptr;
    QLineEdit* gridPath = nullptr;
    QDoubleSpinBox* gridError = nullptr;
    // Null until Make runs, which is how Show knows the window is still to be built. The raw
    // widget pointers around it point into its tree and are usable only after that. Being declared
    // after the callbacks, it is destroyed before them.
    std::unique_ptr<QDialog> window;
    QRadioButton* random = nullptr;
    QRadioButton* bed = nullptr;
    QSpinBox* seed = nullptr;
    QCheckBox* tideOn = nullptr;
    QRadioButton* tideHarmonic = nullptr;
    QRadioButton* tideCurve = nullptr;
    QDoubleSpinBox* tideMean = nullptr;
    QDoubleSpinBox* tideStart = nullptr;
    // These three arrays run in parallel: one index is one wave, in the order of Tide's
    // constituents.
    QDoubleSpinBox* amplitude[SurveyRules::Tide::kConstituents] = {};
    QDoubleSpinBox* period[SurveyRules::Tide::kConstituents] = {};
    QDoubleSpinBox* phase[SurveyRules::Tide::kConstituents] = {};
    QLineEdit* tideCurvePath = nullptr;
    // The curve in force when the dialog was shown: an opened exercise keeps its points, not its file.
    std::vector<SurveyRules::TidePoint> keptCurve;

    // Creates the box without a parent; the layout it is added to provides one. Range and decimals
    // come before the value because the value is clamped and rounded to them, and the default
    // range ends at 99.99.
    static QDoubleSpinBox* Number(const QString& name, double low, double high, int decimals, double value) {
        auto* box = new QDoubleSpinBox;
        box->setObjectName(name);
        box->setRange(low, high);
        box->setDecimals(decimals);
        box->setValue(value);
        return box;
    }

    // The tide's fields fold away under a button of their own, as the plan dialog's cross lines do:
    // most exercises have no tide, and the dialog must keep room on a classroom's small screen.
    void MakeTide(QVBoxLayout* layout) {
        auto* fields = new QWidget;
        fields->setObjectName(QStringLiteral("SeabedTideFields"));
        auto* toggle = new QToolButton;
        toggle->setObjectName(QStringLiteral("SeabedTideToggle"));
        toggle->setText(QStringLiteral("Прилив"));
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setArrowType(Qt::RightArrow);
        toggle->setCheckable(true);
        toggle->setAutoRaise(true);
        auto* column = new QVBoxLayout(fields);
        column->setContentsMargins(0, 0, 0, 0);
        tideOn = new QCheckBox(QStringLiteral("Уч&итывать прилив"));
        tideOn->setObjectName(QStringLiteral("tideOn"));
        column->addWidget(tideOn);
        // Radio buttons exclude one another among the children of one parent. These two sit in the
        // tide's own widget, so choosing between them leaves the choice of depths above alone.
        tideHarmonic = new QRadioButton(QStringLiteral("&Гармоники, до двух волн:"));
        tideHarmonic->setObjectName(QStringLiteral("tideHarmonic"));
        tideHarmonic->setChecked(true);
        column->addWidget(tideHarmonic);
        auto* mean = new QFormLayout;
        tideMean = Number(QStringLiteral("tideMean"), -20, 20, 2, 0);
        mean->addRow(QStringLiteral("Средний уровень, м:"), tideMean);
        column->addLayout(mean);
        auto* waves = new QGridLayout;
        waves->addWidget(new QLabel(QStringLiteral("Амплитуда, м")), 0, 1);
        waves->addWidget(new QLabel(QStringLiteral("Период, ч")), 0, 2);
        waves->addWidget(new QLabel(QStringLiteral("Фаза, °")), 0, 3);
        // A lunar and a solar semidiurnal wave's periods to start from; an amplitude of 0 leaves one out.
        const double periods[] = {12.42, 12};
        // The periods table needs an entry for every constituent, as it is indexed by the same i.
        for (std::size_t i = 0; i < SurveyRules::Tide::kConstituents; ++i) {
            const QString n = QString::number(i + 1);
            amplitude[i] = Number(QStringLiteral("tideAmplitude") + n, 0, 20, 2, 0);
            // The lower bound keeps a period above zero, so a wave that never completes a cycle in
            // any time cannot be entered.
            period[i] = Number(QStringLiteral("tidePeriod") + n, 0.01, 1000, 2, periods[i]);
            phase[i] = Number(QStringLiteral("tidePhase") + n, -360, 360, 1, 0);
            // The column headings are not tied to the boxes, so each box carries its own name for
            // screen readers.
            amplitude[i]->setAccessibleName(QStringLiteral("Амплитуда волны ") + n);
            period[i]->setAccessibleName(QStringLiteral("Период волны ") + n);
            phase[i]->setAccessibleName(QStringLiteral("Фаза волны ") + n);
            // Row 0 holds the headings, so wave 0 goes to row 1.
            const int row = int(i) + 1;
            waves->addWidget(new QLabel(QStringLiteral("Волна ") + n + QStringLiteral(":")), row, 0);
            waves->addWidget(amplitude[i], row, 1);
            waves->addWidget(period[i], row, 2);
            waves->addWidget(phase[i], row, 3);
        }
        column->addLayout(waves);
        tideCurve = new QRadioButton(QStringLiteral("&Кривая из файла (часы,высота):"));
        tideCurve->setObjectName(QStringLiteral("tideCurve"));
        column->addWidget(tideCurve);
        auto* file = new QHBoxLayout;
        tideCurvePath = new QLineEdit;
        tideCurvePath->setObjectName(QStringLiteral("tideCurvePath"));
        tideCurvePath->setAccessibleName(QStringLiteral("Файл кривой прилива"));
        // Has the same caption as the grid's button but a different mnemonic letter, because one
        // shortcut shared by two buttons in a window would be ambiguous.
        auto* browse = new QPushButton(QStringLiteral("В&ыбрать…"));
        browse->setObjectName(QStringLiteral("tideBrowse"));
        file->addWidget(tideCurvePath);
        file->addWidget(browse);
        column->addLayout(file);
        auto* form = new QFormLayout;
        tideStart = Number(QStringLiteral("tideStart"), -1e6, 1e6, 2, 0);
        form->addRow(QStringLiteral("Начало по часам прилива, ч:"), tideStart);
        column->addLayout(form);
        // Without an explicit hide the fields would appear together with the window.
        fields->hide();
        layout->addWidget(toggle);
        layout->addWidget(fields);
        ConnectCommand(toggle, &QToolButton::toggled, toggle, [this, toggle, fields] {
            fields->setVisible(toggle->isChecked());
            toggle->setArrowType(toggle->isChecked() ? Qt::DownArrow : Qt::RightArrow);
            // The order matters: the layout is brought up to date so that adjustSize sees the new
            // height, and the fitting comes last because the adjusted size may exceed the screen.
            window->layout()->activate();
            window->adjustSize();
            FitOnScreen(window.get());
        });
        // Picking a file also selects the curve and switches the tide on, since TideAsked ignores
        // the path unless both are set. A cancelled choice changes nothing.
        ConnectCommand(browse, &QPushButton::clicked, browse, [this] {
            if (const std::optional<std::string> path = tides.pick(); path && !path->empty()) {
                tideCurvePath->setText(QString::fromStdString(*path));
                tideCurve->setChecked(true);
                tideOn->setChecked(true);
            }
        });
    }

    // The tide as the fields set it; a curve's file is read now, and Exception says why it cannot be.
    std::optional<SurveyRules::Tide> TideAsked() const {
        // No value means no tide, which differs from a tide whose level happens to be zero.
        if (!tideOn->isChecked()) {
            return std::nullopt;
        }
        SurveyRules::Tide tide;
        tide.startHours = tideStart->value();
        if (tideCurve->isChecked()) {
            const std::string path = tideCurvePath->text().toStdString();
            // An empty path stands for the exercise's own curve when there is one, so applying the
            // dialog untouched keeps it. A path that was entered wins over the kept points. For a
            // curve the mean level and the waves stay at their defaults.
            tide.curve = path.empty() && !keptCurve.empty() ? keptCurve : tides.readCurve(path);
            return tide;
        }
        tide.meanLevel = tideMean->value();
        for (std::size_t i = 0; i < SurveyRules::Tide::kConstituents; ++i) {
            // Waves left out close up the list: with amplitudes 0 and 1.5, the tide holds a single
            // wave, and Show would put it in the first row. With both at 0 the tide is just its
            // mean level.
            if (amplitude[i]->value() > 0) {
                tide.constituents.push_back({amplitude[i]->value(), period[i]->value(), phase[i]->value()});
            }
        }
        return tide;
    }

    // Runs once, from Show. The fields go into a widget of their own so that they can scroll,
    // while the apply and close buttons stay outside it.
    void Make() {
        window = std::make_unique<QDialog>(NativeWidget(&owner));
        window->setWindowTitle(QStringLiteral("Дно"));
        window->setObjectName(QStringLiteral("SeabedDialog"));
        auto* fields = new QWidget;
        auto* layout = new QVBoxLayout(fields);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel(QStringLiteral("Откуда берутся глубины нового упражнения:")));
        random = new QRadioButton(QStringLiteral("&Случайная цифра каждого промера"));
        random->setObjectName(QStringLiteral("random"));
        bed = new QRadioButton(QStringLiteral("&Морское дно из числа (отмели, склон, канал):"));
        bed->setObjectName(QStringLiteral("bed"));
        seed = new QSpinBox;
        seed->setObjectName(QStringLiteral("seed"));
        // The range has no negative numbers, so the conversion to an unsigned number in the apply
        // handler keeps the value.
        seed->setRange(0, 999999);
        seed->setValue(1);
        layout->addWidget(random);
        auto* row = new QHBoxLayout;
        row->addWidget(bed);
        row->addWidget(seed);
        layout->addLayout(row);
        grid = new QRadioButton(QStringLiteral("Се&тка глубин из файла (GeoTIFF, ASCII grid), в метрах:"));
        grid->setObjectName(QStringLiteral("grid"));
        layout->addWidget(grid);
        auto* file = new QHBoxLayout;
        gridPath = new QLineEdit;
        gridPath->setObjectName(QStringLiteral("gridPath"));
        gridPath->setAccessibleName(QStringLiteral("Файл сетки глубин"));
        auto* browse = new QPushButton(QStringLiteral("&Выбрать…"));
        browse->setObjectName(QStringLiteral("browse"));
        file->addWidget(gridPath);
        file->addWidget(browse);
        layout->addLayout(file);
        auto* error = new QHBoxLayout;
        auto* errorLabel = new QLabel(QStringLiteral("Случайная ошибка промера (СКО), м:"));
        // Show does not set this box, so it starts at 0 and later keeps what the user last
        // entered.
        gridError = new QDoubleSpinBox;
        gridError->setObjectName(QStringLiteral("gridError"));
        gridError->setRange(0, 5);
        gridError->setDecimals(2);
        gridError->setSingleStep(0.05);
        errorLabel->setBuddy(gridError);
        error->addWidget(errorLabel);
        error->addWidget(gridError);
        layout->addLayout(error);
        MakeTide(layout);
        // Choosing a file selects the grid as well, because the path counts only while that button
        // is checked.
        ConnectCommand(browse, &QPushButton::clicked, browse, [this] {
            if (const std::optional<std::string> path = pick(); path && !path->empty()) {
                gridPath->setText(QString::fromStdString(*path));
                grid->setChecked(true);
            }
        });
        // Takes up spare height, so the rows stay together at the top when the window is taller
        // than they need.
        layout->addStretch();
        auto* area = new TFieldsArea(window.get(), QStringLiteral("SeabedFields"));
        area->setWidget(fields);
        auto* outer = new QVBoxLayout(window.get());
        outer->addWidget(area, 1);
        auto* buttons = new QHBoxLayout;
        auto* apply = new QPushButton(QStringLiteral("&Применить"));
        apply->setObjectName(QStringLiteral("apply"));
        auto* close = new QPushButton(QStringLiteral("Закрыть"));
        buttons->addStretch();
        buttons->addWidget(apply);
        buttons->addWidget(close);
        outer->addLayout(buttons);
        // An exception from any step skips the rest, so the window stays open with the user's
        // entries still in it.
        ConnectCommand(apply, &QPushButton::clicked, apply, [this] {
            // The curve's file is read before anything changes, so that a bad one leaves the choice as
            // it was.
            std::optional<SurveyRules::Tide> tide = TideAsked();
            if (grid->isChecked()) {
                chooseGrid(gridPath->text().toStdString(), gridError->value());
            } else {
                // The grid is already ruled out here, so a seabed button that is not checked means
                // random digits.
                choose(bed->isChecked() ? std::optional<std::uint64_t>(std::uint64_t(seed->value()))
                                        : std::nullopt);
            }
            // Called on every apply, also with no value, which is how a tide set earlier gets
            // switched off.
            tides.choose(std::move(tide));
            window->hide();
        });
        // Hiding keeps the widgets, and the next Show loads the current choice over abandoned
        // edits to it.
        ConnectCommand(close, &QPushButton::clicked, close, [this] { window->hide(); });
    }
};

// Only stores the callbacks; no widget is made until the window is first asked for.
TSeabedDialog::TSeabedDialog(TForm& owner, std::function<void(std::optional<std::uint64_t>)> choose,
                             std::function<void(const std::string&, double)> chooseGrid,
                             std::function<std::optional<std::string>()> pickGrid, Tides tides)
    : m_impl(std::make_unique<Impl>(owner, std::move(choose), std::move(chooseGrid), std::move(pickGrid),
                                    std::move(tides))) {}

// Defined here because deleting Impl needs its full definition.
TSeabedDialog::~TSeabedDialog() = default;

// Takes the state in force: a number for the seabed, a path for the grid, neither for random
// digits.
void TSeabedDialog::Show(std::optional<std::uint64_t> current, const std::string& grid,
                         const std::optional<SurveyRules::Tide>& tide) {
    Impl& d = *m_impl;
    if (!d.window) {
        d.Make();
    }
    // A checked button in an exclusive group ignores setChecked(false); it is the call with true
    // that moves the mark. Going from random to number 7, the first call does nothing and the
    // second clears random.
    d.random->setChecked(!current && grid.empty());
    d.bed->setChecked(current.has_value());
    d.grid->setChecked(!grid.empty());
    // With no grid in use the earlier path stays in the field, ready to be chosen again; the seed
    // box likewise keeps its number.
    if (!grid.empty()) {
        d.gridPath->setText(QString::fromStdString(grid));
    }
    if (current) {
        d.seed->setValue(int(*current));
    }
    d.tideOn->setChecked(tide.has_value());
    // Copied, because the points are needed at apply time, after the argument may be gone. It is
    // emptied when there is no tide, so a curve from an earlier showing cannot come back.
    d.keptCurve = tide ? tide->curve : std::vector<SurveyRules::TidePoint>();
    // The path must start empty, as that is what makes TideAsked use the kept curve. The
    // placeholder tells the user such a curve exists by giving its number of points.
    d.tideCurvePath->clear();
    d.tideCurvePath->setPlaceholderText(
        d.keptCurve.empty()
            ? QString()
            : QStringLiteral("кривая упражнения, точек: %1").arg(qsizetype(d.keptCurve.size())));
    // Without a tide only the check box changes, and the other fields keep their last values.
    if (tide) {
        d.tideStart->setValue(tide->startHours);
        d.tideCurve->setChecked(!tide->curve.empty());
        d.tideHarmonic->setChecked(tide->curve.empty());
        d.tideMean->setValue(tide->meanLevel);
        for (std::size_t i = 0; i < SurveyRules::Tide::kConstituents; ++i) {
            const bool has = i < tide->constituents.size();
            // Rows beyond the tide's waves get amplitude 0, which leaves them out on apply. Given
            // one wave of 1.2 m, row 1 shows it, while row 2 is zeroed but keeps its period and
            // phase.
            d.amplitude[i]->setValue(has ? tide->constituents[i].amplitude : 0);
            if (has) {
                d.period[i]->setValue(tide->constituents[i].periodHours);
                d.phase[i]->setValue(tide->constituents[i].phaseDegrees);
            }
        }
    }
    // Done before show(), so that a window larger than the screen allows is reduced before it
    // appears.
    FitOnScreen(d.window.get());
    d.window->show();
    d.window->raise();
    d.window->activateWindow();
}
