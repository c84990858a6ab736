#pragma once

// An exercise in a window as lines of text, floats as their bits, for comparing two windows item by
// item; and a seeded run of random inputs through the real window that makes one.

#include "TestWindow.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

std::string Bits(float v);
std::string Bits(double v);

// The items laid on a panel, in the order they were laid.
std::vector<TControl*> ItemsOn(const TControl* panel);

// Everything of an exercise that a replay must rebuild, one line of text per fact.
std::vector<std::string> Snapshot(TForm1& f);

// Fails the running Qt test at the first line that differs.
void CompareSnapshots(const std::vector<std::string>& live, const std::vector<std::string>& replayed,
                      std::size_t events);

// The line texts the random inputs type, numbers and others.
const std::vector<const char*>& LineTexts();

struct RandomRun {
    int boxes = 0;       // error boxes answered
    int failingEnds = 0; // ends of line whose line text was no number
};

// Sends inputs seeded random inputs to the window: clicks, drags, typing and the same inputs from code.
// The timer must never tick on its own; ticks come from the run. afterInput runs after each input with
// its number (from 1).
RandomRun RunRandomInputs(TestWindow& w, std::uint64_t seed, long inputs,
                          const std::function<void(long input)>& afterInput = {});
