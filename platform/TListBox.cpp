/*
 * Mirrors a string list into a native list widget through a change callback.
 */
#include "TListBox.h"

#include "NativeWidget.h"

#include "QtBridge.h"

#include <QListWidget>

TListBox::TListBox(TComponent* AOwner) : TNativeControl(AOwner) {
    auto* list = new QListWidget;
    SetNativeWidget(*this, list);
    SetSize(120, 200);
    m_items.OnChange = [this, list](int addedIndex) {
        // A negative index empties the widget; otherwise that string becomes the last row.
        if (addedIndex < 0) {
            list->clear();
        } else {
            list->addItem(ToQt(m_items[addedIndex]));
        }
    };
}
