#pragma once

// "Дно…": where a new exercise's soundings take their depths. A random digit each, as the trainer has
// always drawn them, a sea bed made from a number (the same number, the same bed), or a bathymetric
// grid from a file (GeoTIFF, ASCII grid) with a stated random error; the depth under each sounding is
// read to the whole metre. Folded under it, a tide over the bed: a mean level and up to two harmonic
// constituents, or a curve from a file, and the exercise's start on the tide's clock.

#include "Tide.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TForm;

class TSeabedDialog {
public:
    // choose takes the tide to read on top of the bed chosen just before (nothing: none) and throws
    // Exception as the others do; readCurve gives a curve's points from its file, or throws Exception;
    // pick asks which file, nothing when the user cancels.
    struct Tides {
        std::function<void(std::optional<SurveyRules::Tide>)> choose;
        std::function<std::vector<SurveyRules::TidePoint>(const std::string&)> readCurve;
        std::function<std::optional<std::string>()> pick;
    };

    // choose takes the choice: a seed for a sea bed, or nothing for the random digit. It throws
    // Exception when the exercise can no longer change its source.
    // chooseGrid takes a grid's file and the error in metres, and throws Exception likewise; pickGrid
    // asks which file, nothing when the user cancels.
    TSeabedDialog(TForm& owner, std::function<void(std::optional<std::uint64_t>)> choose,
                  std::function<void(const std::string&, double)> chooseGrid,
                  std::function<std::optional<std::string>()> pickGrid, Tides tides);
    ~TSeabedDialog();
    TSeabedDialog(const TSeabedDialog&) = delete;
    TSeabedDialog& operator=(const TSeabedDialog&) = delete;

    // Shows the choice in force: a seed, or a grid's path (empty when none), and the tide.
    void Show(std::optional<std::uint64_t> current, const std::string& grid,
              const std::optional<SurveyRules::Tide>& tide);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
