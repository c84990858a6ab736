#include "TButton.h"

#include "QtBridge.h"
#include "TApplication.h"

#include <QPushButton>

TButton::TButton(TComponent* AOwner) : TControl(AOwner) {
    auto* button = new QPushButton;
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
