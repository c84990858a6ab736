#include "TButton.h"

#include "QtBridge.h"
#include "TApplication.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

// Enter, on the main keys or the keypad, presses a focused button as Space does. Qt keeps Enter for a
// dialog's default button, and this window has none.
class ButtonWidget : public QPushButton {
protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

} // namespace

TButton::TButton(TComponent* AOwner) : TControl(AOwner) {
    auto* button = new ButtonWidget;
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [this] { DispatchEvent(OnClick, this); });
    SetNativeWidget(button);
    SetSize(80, 22);
}

TButton::~TButton() {
    ReleaseNativeWidget();
}

std::string TButton::Text() const {
    return FromQt(static_cast<QPushButton*>(NativeWidget())->text());
}

void TButton::SetText(const std::string& text) {
    static_cast<QPushButton*>(NativeWidget())->setText(ToQt(text));
}
