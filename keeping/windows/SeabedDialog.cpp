#include "SeabedDialog.h"

#include "CommandBinding.h"
#include "NativeWidget.h"
#include "ScreenFit.h"
#include "TForm.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

struct TSeabedDialog::Impl {
    Impl(TForm& owner, std::function<void(std::optional<std::uint64_t>)> choose)
        : owner(owner), choose(std::move(choose)) {}

    TForm& owner;
    std::function<void(std::optional<std::uint64_t>)> choose;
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
        auto* buttons = new QHBoxLayout;
        auto* apply = new QPushButton(QStringLiteral("&Применить"));
        apply->setObjectName(QStringLiteral("apply"));
        auto* close = new QPushButton(QStringLiteral("Закрыть"));
        buttons->addStretch();
        buttons->addWidget(apply);
        buttons->addWidget(close);
        layout->addLayout(buttons);
        ConnectCommand(apply, &QPushButton::clicked, apply, [this] {
            choose(bed->isChecked() ? std::optional<std::uint64_t>(std::uint64_t(seed->value()))
                                    : std::nullopt);
            window->hide();
        });
        ConnectCommand(close, &QPushButton::clicked, close, [this] { window->hide(); });
    }
};

TSeabedDialog::TSeabedDialog(TForm& owner, std::function<void(std::optional<std::uint64_t>)> choose)
    : m_impl(std::make_unique<Impl>(owner, std::move(choose))) {}

TSeabedDialog::~TSeabedDialog() = default;

void TSeabedDialog::Show(std::optional<std::uint64_t> current) {
    Impl& d = *m_impl;
    if (!d.window) {
        d.Make();
    }
    d.random->setChecked(!current);
    d.bed->setChecked(current.has_value());
    if (current) {
        d.seed->setValue(int(*current));
    }
    FitOnScreen(d.window.get());
    d.window->show();
    d.window->raise();
    d.window->activateWindow();
}
