#pragma once

// Inputs for the file readers' fuzzers: a seed file's bytes changed, or a piece of its JSON structure
// replaced by a value of the wrong type, out of range, deeply nested or very long.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// One input made from one of the seeds.
std::string Mutated(std::mt19937_64& random, const std::vector<std::string>& seeds);
