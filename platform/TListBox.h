#pragma once

#include "TControl.h"
#include "TStrings.h"

// A list of texts shown one per row.
class TListBox : public TControl {
public:
    explicit TListBox(TComponent* AOwner);

    TStrings& Items() { return m_items; }
    const TStrings& Items() const { return m_items; }

private:
    TStrings m_items;
};
