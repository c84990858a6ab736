/*
 * Builds and runs a small form from which a window joins or leaves a class, the joining and
 * leaving themselves being left to two callbacks. The dialog is made at the first Show and
 * afterwards only hidden, so the address and the name typed are still there when it opens again.
 * Show brings the state line and the leave button up to date through Update, which can also be
 * called by itself when the connection changes; before the first Show that call does nothing.
 */
#include "ClassJoinDialog.h"

#include "CommandBinding.h"
#include "NativeWidget.h"
#include "ScreenFit.h"
#include "TForm.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

struct TClassJoinDialog::Impl {
    Impl(TForm& owner, std::function<void(const Choice&)> join, std::function<void()> leave)
        : owner(owner), join(std::move(join)), leave(std::move(leave)) {}

    // Kept by reference and asked for the dialog's parent widget in Make, so the form must outlive
    // this object.
    TForm& owner;
    std::function<void(const Choice&)> join;
    std::function<void()> leave;
    std::unique_ptr<QDialog> window;
    // The widgets from here on belong to the dialog through Qt's parent links and are null until
    // Make has run.
    QLabel* state = nullptr;
    QLineEdit* address = nullptr;
    QLineEdit* trainee = nullptr;
    QLineEdit* password = nullptr;
    QPushButton* leaveButton = nullptr;

    void Make() {
        window = std::make_unique<QDialog>(NativeWidget(&owner));
        window->setObjectName(QStringLiteral("classJoin"));
        window->setWindowTitle(QStringLiteral("Подключиться к занятию"));
        auto* layout = new QVBoxLayout(window.get());
        state = new QLabel;
        state->setObjectName(QStringLiteral("state"));
        // Plain text, so that a class name with markup characters in it is shown letter for
        // letter.
        state->setTextFormat(Qt::PlainText);
        layout->addWidget(state);
        auto* form = new QFormLayout;
        address = new QLineEdit;
        address->setObjectName(QStringLiteral("address"));
        address->setPlaceholderText(QStringLiteral("mqtt://узел[:порт]/занятие"));
        // Room for a school network's address, port and class without scrolling.
        address->setMinimumWidth(
            address->fontMetrics().horizontalAdvance(QStringLiteral("mqtt://192.168.100.100:1883/гидро-10")) +
            16);
        trainee = new QLineEdit;
        trainee->setObjectName(QStringLiteral("trainee"));
        password = new QLineEdit;
        password->setObjectName(QStringLiteral("password"));
        password->setEchoMode(QLineEdit::Password);
        // The letter after each & becomes an Alt shortcut to the field, since addRow makes the
        // label its buddy.
        form->addRow(QStringLiteral("&Адрес занятия:"), address);
        form->addRow(QStringLiteral("&Курсант:"), trainee);
        form->addRow(QStringLiteral("&Пароль:"), password);
        layout->addLayout(form);
        auto* buttons = new QHBoxLayout;
        auto* joinButton = new QPushButton(QStringLiteral("Подключиться"));
        joinButton->setObjectName(QStringLiteral("join"));
        joinButton->setDefault(true);
        leaveButton = new QPushButton(QStringLiteral("Покинуть занятие"));
        leaveButton->setObjectName(QStringLiteral("leave"));
        auto* close = new QPushButton(QStringLiteral("Закрыть"));
        buttons->addStretch();
        buttons->addWidget(joinButton);
        buttons->addWidget(leaveButton);
        buttons->addWidget(close);
        layout->addLayout(buttons);
        // A refused choice throws before the dialog hides, so it stays open with what was typed.
        ConnectCommand(joinButton, &QPushButton::clicked, joinButton, [this] {
            // Spaces around the address and the name are dropped, but the password goes as typed,
            // since a space may belong to it.
            join({address->text().trimmed().toStdString(), trainee->text().trimmed().toStdString(),
                  password->text().toStdString()});
            // Reached only when join has returned, so a password that was taken leaves the field
            // and a refused one stays to be corrected.
            password->clear();
            window->hide();
        });
        ConnectCommand(leaveButton, &QPushButton::clicked, leaveButton, [this] {
            leave();
            window->hide();
        });
        ConnectCommand(close, &QPushButton::clicked, close, [this] { window->hide(); });
    }
};

TClassJoinDialog::TClassJoinDialog(TForm& owner, std::function<void(const Choice&)> join,
                                   std::function<void()> leave)
    : m_impl(std::make_unique<Impl>(owner, std::move(join), std::move(leave))) {}

TClassJoinDialog::~TClassJoinDialog() = default;

void TClassJoinDialog::Show(const std::string& joined) {
    Impl& d = *m_impl;
    if (!d.window) {
        d.Make();
    }
    // After Make, since Update needs the widgets, and before the fitting, since the state text
    // changes the size the dialog asks for.
    Update(joined);
    FitOnScreen(d.window.get());
    d.window->show();
    d.window->raise();
    d.window->activateWindow();
    d.address->setFocus();
}

void TClassJoinDialog::Update(const std::string& joined) {
    Impl& d = *m_impl;
    if (!d.window) {
        return;
    }
    d.state->setText(joined.empty() ? QStringLiteral("Окно не подключено к занятию.")
                                    : QString::fromStdString("Подключено: " + joined + "."));
    d.leaveButton->setEnabled(!joined.empty());
}
