#pragma once

// "Дно…": where a new exercise's soundings take their depths. A random digit each, as the trainer has
// always drawn them, or a sea bed made from a number (the same number, the same bed), whose depth under
// each sounding is read to the whole metre.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TForm;

class TSeabedDialog {
public:
    // choose takes the choice: a seed for a sea bed, or nothing for the random digit. It throws
    // Exception when the exercise can no longer change its source.
    TSeabedDialog(TForm& owner, std::function<void(std::optional<std::uint64_t>)> choose);
    ~TSeabedDialog();
    TSeabedDialog(const TSeabedDialog&) = delete;
    TSeabedDialog& operator=(const TSeabedDialog&) = delete;

    // Shows the choice in force.
    void Show(std::optional<std::uint64_t> current);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
