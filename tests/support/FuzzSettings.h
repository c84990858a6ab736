#pragma once

// What the fuzzers share: LOVREMINA_FUZZ_SEED picks the seed (else the clock, printed by each fuzzer so
// that a failing run can be repeated), LOVREMINA_FUZZ_INPUTS the number of inputs.

#include <chrono>
#include <cstdint>
#include <cstdlib>

inline long FuzzEnvNumber(const char* name, long otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : otherwise;
}

inline std::uint64_t FuzzSeed() {
    static const std::uint64_t seed = std::uint64_t(
        FuzzEnvNumber("LOVREMINA_FUZZ_SEED",
                      long(std::chrono::system_clock::now().time_since_epoch().count() % 1000000007)));
    return seed;
}

// The number of inputs: the variable's, or the fuzzer's own default.
inline long FuzzInputs(long otherwise) {
    return FuzzEnvNumber("LOVREMINA_FUZZ_INPUTS", otherwise);
}
