#include "TEdit.h"

#include "QtBridge.h"

#include <QLineEdit>

TEdit::TEdit(TComponent* AOwner) : TControl(AOwner) {
    SetNativeWidget(new QLineEdit);
    SetSize(100, 22);
}

std::string TEdit::Text() const {
    return FromQt(static_cast<QLineEdit*>(NativeWidget())->text());
}

void TEdit::SetText(const std::string& text) {
    static_cast<QLineEdit*>(NativeWidget())->setText(ToQt(text));
}
