#pragma once

// The plan file: the instructor's planned lines as JSON (docs/PLAN-FORMAT.md). Writing and reading are
// functions of bytes alone, and a file is read and checked whole before the plan in use changes.

#include "SurveyPlan.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Either the plan or, in Russian, the first problem found.
struct PlanReading {
    std::optional<SurveyRules::SurveyPlan> Plan;
    std::string Problem;
};

constexpr int kPlanFormatVersion = 1;
constexpr std::int64_t kPlanFileLimit = std::int64_t(1) << 20;
constexpr std::size_t kPlanLinesLimit = 1000;
// Coordinates, tolerances and intervals beyond these are no plan for a chart of some thousand units.
constexpr double kPlanCoordinateLimit = 1e6;
constexpr double kPlanToleranceLimit = 1e4;
constexpr std::int32_t kPlanIntervalLimit = 1000000;

// Ground frames beyond these are no survey on one sheet.
constexpr double kGroundUnitLimit = 10000;
constexpr double kGroundOriginLimit = 1e8;
constexpr std::size_t kCrsTextLimit = 10000;

std::string PlanFileText(const SurveyRules::SurveyPlan& plan);
// A ground frame as the plan and exercise files write it: {"unit": 1, "origin": [e, n], "crs": "…"}.
std::string GroundText(const SurveyRules::GroundFrame& ground);
// Reads one written so (any JSON object's text); the frame, or in Russian the problem, with what.
struct GroundReading {
    std::optional<SurveyRules::GroundFrame> Ground;
    std::string Problem;
};
GroundReading ReadGround(std::string_view bytes);

// Parses and checks every line.
PlanReading ReadPlan(std::string_view bytes);

// Reads a file: only a regular one, at most kPlanFileLimit bytes, then ReadPlan.
PlanReading ReadPlanFile(const std::string& path);
