#include "TEdit.h"

#include "NativeWidget.h"

#include "QtBridge.h"

#include <QLineEdit>

TEdit::TEdit(TComponent* AOwner) : TNativeControl(AOwner) {
    SetNativeWidget(*this, new QLineEdit);
    SetSize(100, 22);
}

std::string TEdit::Text() const {
    return FromQt(static_cast<QLineEdit*>(NativeWidget(this))->text());
}

void TEdit::SetText(const std::string& text) {
    static_cast<QLineEdit*>(NativeWidget(this))->setText(ToQt(text));
}
