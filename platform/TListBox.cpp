#include "TListBox.h"

#include "QtBridge.h"

#include <QListWidget>

TListBox::TListBox(TComponent* AOwner) : TControl(AOwner) {
    auto* list = new QListWidget;
    SetNativeWidget(list);
    SetSize(120, 200);
    m_items.OnChange = [this, list](int addedIndex) {
        if (addedIndex < 0) {
            list->clear();
        } else {
            list->addItem(ToQt(m_items[addedIndex]));
        }
    };
}
