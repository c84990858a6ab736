#pragma once

#include "TNativeControl.h"

#include <string>

// A one-line free-text field.
class TEdit : public TNativeControl {
public:
    explicit TEdit(TComponent* AOwner);

    std::string Text() const;
    void SetText(const std::string& text);
};
