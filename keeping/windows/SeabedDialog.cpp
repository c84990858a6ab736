#include "SeabedDialog.h"

#include "CommandBinding.h"
#include "NativeWidget.h"
#include "ScreenFit.h"
#include "TForm.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

struct TSeabedDialog::Impl {
    Impl(TForm& owner, std::function<void(std::optional<std::uint64_t>)> choose,
         std::function<void(const std::string&, double)> chooseGrid,
         std::function<std::optional<std::string>()> pick)
        : owner(owner), choose(std::move(choose)), chooseGrid(std::move(chooseGrid)), pick(std::move(pick)) {}

    TForm& owner;
    std::function<void(std::optional<std::uint64_t>)> choose;
    std::function<void(const std::string&, double)> chooseGrid;
    std::function<std::optional<std::string>()> pick;
    QRadioButton* grid = nullptr;
    QLineEdit* gridPath = nullptr;
    QDoubleSpinBox* gridError = nullptr;
    std::unique_ptr<QDialog> window;
    QRadioButton* random = nullptr;
    QRadioButton* bed = nullptr;
    QSpinBox* seed = nullptr;

    void Make() {
        window = std::make_unique<QDialog>(NativeWidget(&owner));
        window->setWindowTitle(QStringLiteral("Дно"));
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(new QLabel(QStringLiteral("Откуда берутся глубины нового упражнения:")));
        random = new QRadioButton(QStringLiteral("&Случайная цифра каждого промера"));
        random->setObjectName(QStringLiteral("random"));
        bed = new QRadioButton(QStringLiteral("&Морское дно из числа (отмели, склон, канал):"));
        bed->setObjectName(QStringLiteral("bed"));
        seed = new QSpinBox;
        seed->setObjectName(QStringLiteral("seed"));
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
        gridError = new QDoubleSpinBox;
        gridError->setObjectName(QStringLiteral("gridError"));
        gridError->setRange(0, 5);
        gridError->setDecimals(2);
        gridError->setSingleStep(0.05);
        errorLabel->setBuddy(gridError);
        error->addWidget(errorLabel);
        error->addWidget(gridError);
        layout->addLayout(error);
        ConnectCommand(browse, &QPushButton::clicked, browse, [this] {
            if (const std::optional<std::string> path = pick(); path && !path->empty()) {
                gridPath->setText(QString::fromStdString(*path));
                grid->setChecked(true);
            }
        });
        auto* buttons = new QHBoxLayout;
        auto* apply = new QPushButton(QStringLiteral("&Применить"));
        apply->setObjectName(QStringLiteral("apply"));
        auto* close = new QPushButton(QStringLiteral("Закрыть"));
        buttons->addStretch();
        buttons->addWidget(apply);
        buttons->addWidget(close);
        layout->addLayout(buttons);
        ConnectCommand(apply, &QPushButton::clicked, apply, [this] {
            if (grid->isChecked()) {
                chooseGrid(gridPath->text().toStdString(), gridError->value());
                window->hide();
                return;
            }
            choose(bed->isChecked() ? std::optional<std::uint64_t>(std::uint64_t(seed->value()))
                                    : std::nullopt);
            window->hide();
        });
        ConnectCommand(close, &QPushButton::clicked, close, [this] { window->hide(); });
    }
};

TSeabedDialog::TSeabedDialog(TForm& owner, std::function<void(std::optional<std::uint64_t>)> choose,
                             std::function<void(const std::string&, double)> chooseGrid,
                             std::function<std::optional<std::string>()> pickGrid)
    : m_impl(std::make_unique<Impl>(owner, std::move(choose), std::move(chooseGrid), std::move(pickGrid))) {}

TSeabedDialog::~TSeabedDialog() = default;

void TSeabedDialog::Show(std::optional<std::uint64_t> current, const std::string& grid) {
    Impl& d = *m_impl;
    if (!d.window) {
        d.Make();
    }
    d.random->setChecked(!current && grid.empty());
    d.bed->setChecked(current.has_value());
    d.grid->setChecked(!grid.empty());
    if (!grid.empty()) {
        d.gridPath->setText(QString::fromStdString(grid));
    }
    if (current) {
        d.seed->setValue(int(*current));
    }
    FitOnScreen(d.window.get());
    d.window->show();
    d.window->raise();
    d.window->activateWindow();
}
