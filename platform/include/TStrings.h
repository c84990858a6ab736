#pragma once

#include <functional>
#include <string>
#include <vector>

// An ordered list of texts.
class TStrings {
public:
    void Add(const std::string& text);
    void Clear();
    int Count() const { return static_cast<int>(m_items.size()); }
    const std::string& operator[](int index) const;

    // Tells the owner what changed, so it can show it: an added text, or -1 after Clear.
    std::function<void(int addedIndex)> OnChange;

private:
    std::vector<std::string> m_items;
};
