#pragma once

#include "TNativeControl.h"
#include "TStrings.h"

// A list of texts shown one per row.
class TListBox : public TNativeControl {
public:
    explicit TListBox(TComponent* AOwner);

    TStrings& Items() { return m_items; }
    const TStrings& Items() const { return m_items; }

private:
    TStrings m_items;
};
