#include "ErrorBox.h"

#include "Exception.h"
#include "QtBridge.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>

namespace {

// A quotation longer than this many characters or this many pixels shows its head and tail only, and
// so does a whole message longer than the third limit. They keep the box well inside any screen: the
// box wraps words, but a quotation without blanks is one word, and a word wider than the screen makes
// the box wider than the screen.
constexpr qsizetype kMaxShownQuotation = 40;
constexpr int kMaxQuotationWidth = 400;
constexpr qsizetype kMaxShownMessage = 320;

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

} // namespace

void ShowErrorBox(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    const QString message = ToQt(MessageWithFullStop(own ? own->Message() : std::string(error.what())));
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
