#pragma once

#include "TNativeControl.h"

#include <string>

// A push button; OnClick once per click.
class TButton : public TNativeControl {
public:
    explicit TButton(TComponent* AOwner);

    const std::string& Text() const { return m_text; }
    void SetText(const std::string& text);

    TNotifyEvent OnClick;

private:
    std::string m_text;
};
