/*
 * The text is held by the native widget alone, so both accessors go straight to it.
 */
#pragma once

#include "TControl.h"

#include <string>

// A one-line free-text field.
class TEdit : public TControl {
public:
    explicit TEdit(TComponent* AOwner);

    std::string Text() const;
    void SetText(const std::string& text);
};
