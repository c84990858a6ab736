#include "TApplication.h"

#include "Exception.h"
#include "NumberTexts.h"
#include "QtBridge.h"
#include "Random.h"
#include "TForm.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QWidget>

TApplication* Application = nullptr;

namespace {

// A quotation longer than this many characters or this many pixels shows its head and tail only, and
// so does a whole message longer than the third limit. They keep the box well inside any screen: the
// box wraps words, but a quotation without blanks is one word, and a word wider than the screen makes
// the box wider than the screen.
constexpr qsizetype kMaxShownQuotation = 40;
constexpr int kMaxQuotationWidth = 400;
constexpr qsizetype kMaxShownMessage = 320;

const char* const kUnknownErrorMessage = "Unexpected error";

QString ElidedInTheMiddle(const QString& text, qsizetype limit) {
    if (text.size() <= limit) {
        return text;
    }
    qsizetype head = (limit - 1) / 2;
    qsizetype tail = text.size() - (limit - 1 - head);
    // Never split a surrogate pair.
    if (head > 0 && text[head - 1].isHighSurrogate()) {
        --head;
    }
    if (tail < text.size() && text[tail].isLowSurrogate()) {
        ++tail;
    }
    return text.left(head) + QChar(0x2026) + text.mid(tail);
}

// The message as the box shows it. Messages quote what the user typed between the first and the last
// apostrophe, and a paste can be thousands of characters long.
QString ShownMessage(const QString& message, const QFontMetrics& metrics) {
    QString shown = message;
    const qsizetype open = message.indexOf(u'\'');
    const qsizetype close = message.lastIndexOf(u'\'');
    if (open >= 0 && close > open) {
        const QString quotation =
            ElidedInTheMiddle(message.mid(open + 1, close - open - 1), kMaxShownQuotation);
        shown = message.left(open + 1) + metrics.elidedText(quotation, Qt::ElideMiddle, kMaxQuotationWidth) +
                message.mid(close);
    }
    return ElidedInTheMiddle(shown, kMaxShownMessage);
}

void ShowErrorBox(const std::exception& error) {
    const QString message = ToQt(MessageWithFullStop(error.what()));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString(), QMessageBox::Ok,
                    QApplication::activeWindow());
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    // The message quotes the user's text, which must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(ShownMessage(message, label ? label->fontMetrics() : box.fontMetrics()));
    // What the box shows may be shortened; a screen reader still reads the whole message.
    if (label) {
        label->setAccessibleName(message);
    }
    box.setAccessibleDescription(message);
    box.exec();
}

// Whether an error box is open. Timers keep ticking under it, and a tick that fails every time would
// otherwise open a box over the box on every tick; such errors are dropped while the user has not yet
// answered the one before.
bool g_errorBoxOpen = false;

void ReportError(const std::exception& error) {
    if (g_errorBoxOpen) {
        return;
    }
    g_errorBoxOpen = true;
    struct Closed {
        ~Closed() { g_errorBoxOpen = false; }
    } closed;
    if (Application) {
        Application->HandleException(error);
    } else {
        ShowErrorBox(error);
    }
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
        ReportError(error);
    } catch (...) {
        ReportError(Exception(kUnknownErrorMessage));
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
