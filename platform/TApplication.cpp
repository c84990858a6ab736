#include "TApplication.h"

#include "Exception.h"
#include "NumberTexts.h"
#include "QtBridge.h"
#include "Random.h"
#include "TForm.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QWidget>

TApplication* Application = nullptr;

namespace {

void ShowErrorBox(const std::exception& error) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), ToQt(MessageWithFullStop(error.what())),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr) {
    if (!QApplication::instance()) {
        m_ownApplication = std::make_unique<QApplication>(argc, argv);
    }
    Application = this;
}

TApplication::~TApplication() {
    DestroyComponents();
    if (Application == this) {
        Application = nullptr;
    }
}

void TApplication::Initialize() {
    Randomize();
    SetDecimalSeparator(FromQt(QLocale::system().decimalPoint()));
}

int TApplication::Run() {
    if (!m_mainForm) {
        return 0;
    }
    m_mainForm->Show();
    return QApplication::exec();
}

void TApplication::HandleException(const std::exception& error) {
    ShowErrorBox(error);
}

void DispatchEvent(const TNotifyEvent& handler, TObject* sender) {
    if (!handler) {
        return;
    }
    // Qt does not let exceptions cross its event loop, so every event stops them here.
    try {
        handler(sender);
    } catch (const std::exception& error) {
        if (Application) {
            Application->HandleException(error);
        } else {
            ShowErrorBox(error);
        }
    }
}

std::string MessageWithFullStop(const std::string& message) {
    if (message.empty()) {
        return message;
    }
    // Compare the last character, not the last byte: a UTF-8 text may end in a multi-byte one,
    // which always sorts above ".".
    const QString text = ToQt(message);
    const QChar last = text.back();
    if (last.isLowSurrogate() || last.unicode() > u'.') {
        return message + ".";
    }
    return message;
}
