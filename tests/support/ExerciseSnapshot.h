#pragma once

// An exercise in a window as lines of text, floats as their bits, for comparing two windows item by
// item.

#include "TestWindow.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::string Bits(float v);
std::string Bits(double v);

// The items laid on a panel, in the order they were laid.
ItemList ItemsOn(const TControl* panel);

// Everything of an exercise that a replay must rebuild, one line of text per fact.
std::vector<std::string> Snapshot(TForm1& f);

// Fails the running Qt test at the first line that differs.
void CompareSnapshots(const std::vector<std::string>& live, const std::vector<std::string>& replayed,
                      std::size_t events);
