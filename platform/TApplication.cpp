#include "TApplication.h"

#include "Exception.h"
#include "NumberTexts.h"
#include "QtBridge.h"
#include "Random.h"
#include "TForm.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QMessageBox>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

TApplication* Application = nullptr;

namespace {

void ShowErrorBox(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    const std::string message = own ? own->Message() : std::string(error.what());
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), ToQt(MessageWithFullStop(message)),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

// One look on every desktop: the light default style with dark text, whatever colour scheme or font
// the desktop sets. A dark scheme would otherwise give the labels light text on the window's fixed light
// panels. Every role is set explicitly, so a later change of the desktop's theme finds nothing left to
// fill in. The font comes from a Debian package the trainer depends on, at a size at which every fixed
// caption fits its box on one line.
void ApplyLook() {
    QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
    const QPalette standard = style->standardPalette();
    QApplication::setStyle(style);
    QPalette palette;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = QPalette::ColorGroup(group);
            const auto r = QPalette::ColorRole(role);
            palette.setBrush(g, r, standard.brush(g, r));
        }
    }
    QApplication::setPalette(palette);

    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    QApplication::setFont(font);
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr) {
    if (!QApplication::instance()) {
        m_ownApplication = std::make_unique<QApplication>(argc, argv);
    }
    ApplyLook();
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
