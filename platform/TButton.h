#pragma once

#include "TControl.h"

#include <string>

// A push button; OnClick once per click.
class TButton : public TControl {
public:
    explicit TButton(TComponent* AOwner);
    ~TButton() override;

    std::string Text() const;
    void SetText(const std::string& text);

    TNotifyEvent OnClick;
};
