#include "TButton.h"

#include "NativeWidget.h"

#include "Dispatch.h"
#include "QtBridge.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// The style draws the button's frame; the caption is centred over the whole face by hand, since the
// style's own margins do not leave room for it in the narrow fixed buttons. Enter, on the main keys or
// the keypad, presses a focused button as Space does: Qt keeps Enter for a dialog's default button,
// and this window has none.
class ButtonWidget : public QPushButton {
public:
    explicit ButtonWidget(TButton& control) : m_control(control) {
        setAutoDefault(false);
        connect(this, &QPushButton::clicked, this, [this] { DispatchEvent(m_control.OnClick, &m_control); });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString caption = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        painter.drawItemText(rect(), Qt::AlignCenter | Qt::TextSingleLine, option.palette, isEnabled(),
                             caption, QPalette::ButtonText);
    }

private:
    TButton& m_control;
};

} // namespace

TButton::TButton(TComponent* AOwner) : TNativeControl(AOwner) {
    SetNativeWidget(*this, new ButtonWidget(*this));
    SetSize(80, 22);
}

void TButton::SetText(const std::string& text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    static_cast<QPushButton*>(NativeWidget(this))->setText(ToQt(text));
}
