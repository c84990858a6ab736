#include "TEdit.h"

#include "NativeWidget.h"

#include "QtBridge.h"

#include <QLineEdit>

TEdit::TEdit(TComponent* AOwner) : TNativeControl(AOwner) {
    auto* edit = new QLineEdit;
    // Qt's default, set here so that what reads a field's text back from a file can hold to it.
    edit->setMaxLength(int(MaxLength));
    SetNativeWidget(*this, edit);
    SetSize(100, 22);
}

std::string TEdit::Text() const {
    return FromQt(static_cast<QLineEdit*>(NativeWidget(this))->text());
}

void TEdit::SetText(const std::string& text) {
    static_cast<QLineEdit*>(NativeWidget(this))->setText(ToQt(text));
}
