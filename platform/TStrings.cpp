/*
 * Keeps an ordered list of strings and calls OnChange, when set, with the new item's index after
 * an add or -1 after a clear.
 */
#include "TStrings.h"

#include "Exception.h"

void TStrings::Add(const std::string& text) {
    m_items.push_back(text);
    if (OnChange) {
        OnChange(Count() - 1);
    }
}

void TStrings::Clear() {
    m_items.clear();
    if (OnChange) {
        OnChange(-1);
    }
}

const std::string& TStrings::operator[](int index) const {
    if (index < 0 || index >= Count()) {
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    }
    return m_items[static_cast<size_t>(index)];
}
