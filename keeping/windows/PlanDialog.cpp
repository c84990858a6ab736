/*
 * Builds the plan window once, in the constructor, and afterwards only shows, refreshes and hides
 * it. Each command reads the fields at the moment of the click, makes or reads a complete plan,
 * and ends either in OnPlan or in a file being written. Failures leave a handler before that last
 * step, so the plan in use stays as it was. The window learns of a new plan only through
 * PlanChanged, which asks Current for it. Current has to be set before Show or PlanChanged is
 * called, and OnPlan before a button is pressed, as an empty std::function throws when called.
 */
#include "PlanDialog.h"

#include "Crossings.h"

#include "CommandBinding.h"
#include "Dispatch.h"
#include "Exception.h"
#include "NativeWidget.h"
#include "PlanFile.h"
#include "QtBridge.h"
#include "SaveFiles.h"
#include "Saving.h"
#include "ScreenFit.h"
#include "TForm.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIODevice>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <string>

using SurveyRules::PlanPattern;
using SurveyRules::PlanSide;
using SurveyRules::SurveyPlan;

namespace {

const char* const kPlanFilter = "План галсов (*.json)";

// The range is set before the value because a spin box clamps what it is given: with the default
// upper bound of 99.99, a start of 120 would become 99.99.
QDoubleSpinBox* CoordinateBox(QWidget* parent, const char* name, double value, double lo, double hi) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(lo, hi);
    box->setDecimals(1);
    box->setValue(value);
    return box;
}

// Picks the Russian noun form that agrees with the number: 1 and 21 take "галс", 3 and 22 take
// "галса", 0, 5 and 11 take "галсов".
std::string LinesText(std::size_t count) {
    const std::size_t lastTwo = count % 100;
    const std::size_t last = count % 10;
    const char* noun = "галсов";
    // Numbers ending in 11 to 14 keep the default form whatever their last digit: 112 has lastTwo
    // 12, so its final 2 is not looked at.
    if (lastTwo < 11 || lastTwo > 14) {
        if (last == 1) {
            noun = "галс";
        } else if (last >= 2 && last <= 4) {
            noun = "галса";
        }
    }
    return std::to_string(count) + " " + noun;
}

} // namespace

// The widgets belong to Qt's parent tree under window and go with it, so the pointers here own
// nothing. The file dialogs are borrowed and must outlive their use here.
struct TPlanDialog::Impl {
    TFileDialogs* dialogs = nullptr;
    QDialog* window = nullptr;
    QLabel* state = nullptr;
    QPushButton* remove = nullptr;
    QDoubleSpinBox* startX = nullptr;
    QDoubleSpinBox* startY = nullptr;
    QDoubleSpinBox* endX = nullptr;
    QDoubleSpinBox* endY = nullptr;
    QDoubleSpinBox* spacing = nullptr;
    QSpinBox* count = nullptr;
    QSpinBox* first = nullptr;
    QComboBox* side = nullptr;
    QDoubleSpinBox* tolerance = nullptr;
    QSpinBox* interval = nullptr;
    QSpinBox* crossCount = nullptr;
    QDoubleSpinBox* crossAngle = nullptr;
    QDoubleSpinBox* crossSpacing = nullptr;
    QComboBox* order = nullptr; // none first, then the orders of S-44 strictest first
    QDoubleSpinBox* crossRadius = nullptr;

    // Takes the fields as they stand, with no check of how they go together; Generated judges the
    // result.
    PlanPattern Pattern() const {
        PlanPattern pattern;
        pattern.start = {startX->value(), startY->value()};
        pattern.end = {endX->value(), endY->value()};
        pattern.spacing = spacing->value();
        pattern.count = count->value();
        pattern.first = first->value();
        pattern.side = side->currentIndex() == 0 ? PlanSide::Left : PlanSide::Right;
        pattern.tolerance = tolerance->value();
        // Zero is the box's "нет", so the pattern's interval is left at its default instead of
        // being set to 0.
        if (interval->value() > 0) {
            pattern.interval = interval->value();
        }
        pattern.crossCount = crossCount->value();
        pattern.crossAngle = crossAngle->value();
        pattern.crossSpacing = crossSpacing->value();
        return pattern;
    }

    // The pattern's plan; an exception when it makes none, or more lines than a plan file holds.
    SurveyPlan Generated() const {
        SurveyPlan plan = SurveyRules::GeneratePlan(Pattern());
        // Item 0 is "нет", so the enumerators are shifted by one: index 3 is cast from 2 and has
        // to mean Order1a. This holds while they are numbered from 0 in the order the constructor
        // lists them.
        if (order->currentIndex() > 0) {
            plan.order = static_cast<SurveyRules::S44Order>(order->currentIndex() - 1);
        }
        plan.crossRadius = crossRadius->value();
        // An empty plan must not get through, because OnPlan would take it as a request to remove
        // the plan.
        if (plan.lines.empty()) {
            throw Exception("Не удалось построить план: начало и конец базового галса совпадают");
        }
        // The count box stops at this same limit, but the check is on the lines really generated,
        // which is what a file has to hold.
        if (plan.lines.size() > kPlanLinesLimit) {
            throw Exception("Не удалось построить план: в нём " + std::to_string(plan.lines.size()) +
                            " галсов, а план вмещает не больше " + std::to_string(kPlanLinesLimit));
        }
        return plan;
    }
};

// Creates all the widgets and connects them, but shows nothing and calls neither OnPlan nor
// Current, which the owner can set only after construction.
TPlanDialog::TPlanDialog(TForm& owner, TFileDialogs& dialogs) : m_impl(std::make_unique<Impl>()) {
    Impl& d = *m_impl;
    d.dialogs = &dialogs;
    // A window of its own that belongs to the main one: it goes when the main window goes.
    d.window = new QDialog(NativeWidget(&owner));
    d.window->setObjectName(QStringLiteral("PlanDialog"));
    d.window->setWindowTitle(QStringLiteral("План галсов"));
    d.window->setModal(false);

    d.state = new QLabel(d.window);
    d.state->setObjectName(QStringLiteral("PlanState"));
    auto* open = new QPushButton(QStringLiteral("Открыть файл…"), d.window);
    d.remove = new QPushButton(QStringLiteral("Убрать план"), d.window);
    auto* top = new QHBoxLayout;
    top->addWidget(open);
    top->addWidget(d.remove);
    top->addStretch();

    auto* pattern = new QGroupBox(QStringLiteral("Построить от базового галса"), d.window);
    constexpr double kLimit = kPlanCoordinateLimit;
    d.startX = CoordinateBox(pattern, "PlanStartX", 120, -kLimit, kLimit);
    d.startY = CoordinateBox(pattern, "PlanStartY", 400, -kLimit, kLimit);
    d.endX = CoordinateBox(pattern, "PlanEndX", 420, -kLimit, kLimit);
    d.endY = CoordinateBox(pattern, "PlanEndY", 400, -kLimit, kLimit);
    d.spacing = CoordinateBox(pattern, "PlanSpacing", 50, 0, kLimit);
    d.tolerance = CoordinateBox(pattern, "PlanTolerance", SurveyRules::PlannedLine::kDefaultTolerance, 0,
                                kPlanToleranceLimit);
    d.count = new QSpinBox(pattern);
    d.count->setObjectName(QStringLiteral("PlanCount"));
    d.count->setRange(1, static_cast<int>(kPlanLinesLimit));
    d.count->setValue(5);
    d.first = new QSpinBox(pattern);
    d.first->setObjectName(QStringLiteral("PlanFirst"));
    d.first->setRange(-1000000, 1000000);
    d.first->setValue(1);
    d.side = new QComboBox(pattern);
    d.side->setObjectName(QStringLiteral("PlanSide"));
    // Pattern reads index 0 as the left side, so the order of these two items matters.
    d.side->addItems({QStringLiteral("слева"), QStringLiteral("справа")});
    d.interval = new QSpinBox(pattern);
    d.interval->setObjectName(QStringLiteral("PlanInterval"));
    d.interval->setRange(0, kPlanIntervalLimit);
    // The special text replaces the number at the box's minimum, which is why the range has to
    // start at 0.
    d.interval->setSpecialValueText(QStringLiteral("нет"));
    d.interval->setValue(0);
    d.crossCount = new QSpinBox(pattern);
    d.crossCount->setObjectName(QStringLiteral("PlanCrossCount"));
    d.crossCount->setRange(0, 100);
    d.crossCount->setSpecialValueText(QStringLiteral("нет"));
    d.crossCount->setValue(0);
    d.crossAngle = new QDoubleSpinBox(pattern);
    d.crossAngle->setObjectName(QStringLiteral("PlanCrossAngle"));
    // The ends stop short of 0 and 180 degrees, where a cross line would run parallel to the base
    // line.
    d.crossAngle->setRange(1, 179);
    d.crossAngle->setDecimals(1);
    d.crossAngle->setValue(90);
    d.crossSpacing = CoordinateBox(pattern, "PlanCrossSpacing", 100, 0, kLimit);
    d.order = new QComboBox(pattern);
    d.order->setObjectName(QStringLiteral("PlanS44Order"));
    d.order->addItem(QStringLiteral("нет"));
    // Generated turns an item's index back into an enumerator, so this list must follow the
    // enumeration's own order, with none left out.
    for (const auto order :
         {SurveyRules::S44Order::Exclusive, SurveyRules::S44Order::Special, SurveyRules::S44Order::Order1a,
          SurveyRules::S44Order::Order1b, SurveyRules::S44Order::Order2}) {
        d.order->addItem(ToQt(SurveyRules::S44OrderName(order)));
    }
    // This distance is in metres, unlike the map units of the other boxes made this way, so it has
    // a bound of its own.
    d.crossRadius = CoordinateBox(pattern, "PlanCrossRadius", SurveyPlan::kDefaultCrossRadius, 0, 1e6);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Начало x, y, ед. карты:"), pattern), 0, 0);
    grid->addWidget(d.startX, 0, 1);
    grid->addWidget(d.startY, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Конец x, y, ед. карты:"), pattern), 1, 0);
    grid->addWidget(d.endX, 1, 1);
    grid->addWidget(d.endY, 1, 2);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Межгалсовое расстояние, ед. карты:"), d.spacing);
    form->addRow(QStringLiteral("Число галсов:"), d.count);
    form->addRow(QStringLiteral("Номер первого галса:"), d.first);
    form->addRow(QStringLiteral("Сторона от базового галса:"), d.side);
    form->addRow(QStringLiteral("Допуск, ед. карты:"), d.tolerance);
    form->addRow(QStringLiteral("Интервал между ОМС, с:"), d.interval);
    // Cross lines and the depths' check fold away under a button of their own: shown, they would not
    // leave the dialog room on a classroom's small screens, and most plans have neither.
    auto* crossFields = new QWidget(pattern);
    crossFields->setObjectName(QStringLiteral("PlanCrossFields"));
    auto* crossForm = new QFormLayout(crossFields);
    crossForm->setContentsMargins(0, 0, 0, 0);
    crossForm->addRow(QStringLiteral("Секущих галсов:"), d.crossCount);
    crossForm->addRow(QStringLiteral("Угол к базовому, °:"), d.crossAngle);
    crossForm->addRow(QStringLiteral("Шаг секущих, ед. карты:"), d.crossSpacing);
    crossForm->addRow(QStringLiteral("Порядок IHO S-44:"), d.order);
    crossForm->addRow(QStringLiteral("Радиус пересечения, м:"), d.crossRadius);
    // Hidden explicitly, since showing a parent shows every child that was not hidden this way.
    crossFields->hide();
    auto* crossToggle = new QToolButton(pattern);
    crossToggle->setObjectName(QStringLiteral("PlanCrossToggle"));
    crossToggle->setText(QStringLiteral("Секущие галсы и глубины на пересечениях"));
    crossToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    crossToggle->setArrowType(Qt::RightArrow);
    crossToggle->setCheckable(true);
    crossToggle->setAutoRaise(true);
    // The window keeps its size when the fields unfold; the scroll area around them takes up the
    // extra height.
    ConnectCommand(crossToggle, &QToolButton::toggled, d.window, [crossToggle, crossFields] {
        crossFields->setVisible(crossToggle->isChecked());
        crossToggle->setArrowType(crossToggle->isChecked() ? Qt::DownArrow : Qt::RightArrow);
    });
    auto* make = new QPushButton(QStringLiteral("Построить"), pattern);
    auto* save = new QPushButton(QStringLiteral("Сохранить в файл…"), pattern);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(make);
    buttons->addWidget(save);
    auto* patternLayout = new QVBoxLayout(pattern);
    patternLayout->addLayout(grid);
    patternLayout->addLayout(form);
    patternLayout->addWidget(crossToggle);
    patternLayout->addWidget(crossFields);
    patternLayout->addLayout(buttons);

    auto* close = new QPushButton(QStringLiteral("Закрыть"), d.window);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    // Made without a parent because setWidget hands it to the scroll area. The widgets created
    // under the window move under this one when its layout takes them in.
    auto* fields = new QWidget;
    auto* fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->addWidget(d.state);
    fieldsLayout->addLayout(top);
    fieldsLayout->addWidget(pattern);
    fieldsLayout->addStretch();
    auto* area = new TFieldsArea(d.window, QStringLiteral("PlanFields"));
    area->setWidget(fields);
    auto* layout = new QVBoxLayout(d.window);
    // Only the scroll area stretches, so the row with the close button keeps its height below it.
    layout->addWidget(area, 1);
    layout->addLayout(bottom);

    // The file dialogs are looked up through m_impl at each click, so a change made by SetDialogs
    // takes effect without reconnecting.
    ConnectCommand(open, &QPushButton::clicked, d.window, [this] {
        TFileRequest request;
        request.Title = "Открыть план";
        request.Filters = {kPlanFilter, "Все файлы (*)"};
        const std::optional<std::string> path = ChooseFileToOpen(*m_impl->dialogs, m_impl->window, request);
        // No path means the user cancelled, which is no error and is passed over silently.
        if (!path || path->empty()) {
            return;
        }
        // Nothing changes until the whole file has been read and checked.
        const PlanReading reading = ReadPlanFile(*path);
        if (!reading.Plan) {
            ReportError(Exception("Не удалось открыть план «" + *path + "»: " + reading.Problem));
            return;
        }
        // A readable file with no lines is refused here, since handing it on would silently remove
        // the plan in use.
        if (reading.Plan->lines.empty()) {
            ReportError(Exception("Не удалось открыть план «" + *path + "»: в нём нет ни одного галса"));
            return;
        }
        OnPlan(*reading.Plan);
    });
    // When Generated throws, OnPlan is not reached and the plan in use stays.
    ConnectCommand(make, &QPushButton::clicked, d.window, [this] { OnPlan(m_impl->Generated()); });
    // Saves what the fields describe, not the plan in use, and does not put it into use. The plan
    // is generated first, so a pattern that makes none is reported before the user is asked for a
    // file name.
    ConnectCommand(save, &QPushButton::clicked, d.window, [this] {
        const SurveyPlan plan = m_impl->Generated();
        TFileRequest request;
        request.Title = "Сохранить план";
        request.Filters = {kPlanFilter};
        request.FileName = "план.json";
        const std::optional<TFileChoice> choice = ChooseFileToSave(*m_impl->dialogs, m_impl->window, request);
        if (!choice || choice->Path.empty()) {
            return;
        }
        // The name is settled before MayReplace asks about it, so that the question concerns the
        // very file that will be written.
        const std::string path = WithSuffix(choice->Path, "json", {"json"});
        if (!MayReplace(*m_impl->dialogs, m_impl->window, path)) {
            return;
        }
        const std::string text = PlanFileText(plan);
        // The writer borrows text, so it has to run before this handler returns. Sizes are in
        // bytes, and both a failed write (-1) and a short one compare unequal and give false.
        SaveWhole(path, "план", [&text](QIODevice& device) {
            return device.write(text.data(), static_cast<qint64>(text.size())) ==
                   static_cast<qint64>(text.size());
        });
    });
    // An empty plan is how removal is asked for.
    ConnectCommand(d.remove, &QPushButton::clicked, d.window, [this] { OnPlan({}); });
    // Closing only hides the dialog, so the fields keep their values for the next Show.
    QObject::connect(close, &QPushButton::clicked, d.window, &QDialog::close);
}

// Deleting the window takes its child widgets and the connections tied to it along, so no handler
// can run with a dead this. It has to come before the owner's native window is destroyed, because
// a Qt parent deletes its children itself.
TPlanDialog::~TPlanDialog() {
    delete m_impl->window;
}

void TPlanDialog::SetDialogs(TFileDialogs& dialogs) {
    m_impl->dialogs = &dialogs;
}

// Works on a hidden window too, so it may be called at any time once Current is set.
void TPlanDialog::PlanChanged() {
    const SurveyPlan& plan = Current();
    m_impl->state->setText(plan.lines.empty() ? QStringLiteral("План не задан.")
                                              : ToQt("План: " + LinesText(plan.lines.size()) + "."));
    m_impl->remove->setEnabled(!plan.lines.empty());
}

void TPlanDialog::Show() {
    PlanChanged();
    // Taken before show(), which would make it true. A window already open is not fitted again, so
    // it stays where the user put it.
    const bool wasVisible = m_impl->window->isVisible();
    if (!wasVisible) {
        FitOnScreen(m_impl->window);
    }
    m_impl->window->show();
    // The first fitting bounds the size before the window appears; this one can also use its real
    // frame and position, known only once it is visible.
    if (!wasVisible) {
        FitOnScreen(m_impl->window);
    }
    // A non-modal window may be open behind others, so asking for it again has to bring it to the
    // front.
    m_impl->window->raise();
    m_impl->window->activateWindow();
}
