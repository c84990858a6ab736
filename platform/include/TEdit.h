#pragma once

#include "TNativeControl.h"

#include <string>

#include <cstddef>

// A one-line free-text field.
class TEdit : public TNativeControl {
public:
    // The most a field holds, in UTF-16 code units as Qt's line edit counts them: a character beyond
    // the Basic Multilingual Plane, such as an emoji, takes two. Text set beyond it is cut.
    static constexpr std::size_t MaxLength = 32767;

    explicit TEdit(TComponent* AOwner);

    std::string Text() const;
    void SetText(const std::string& text);
};
