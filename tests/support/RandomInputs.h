#pragma once

// Seeded random inputs to the real window, as a trainee and code give them: clicks, drags, typing, and
// the same inputs from code, with lines that are now and then no number; and the exercise in the rules'
// terms, to compare a window with a replay.

#include "ExerciseModel.h"
#include "TestWindow.h"

#include <QTimer>

#include <cstdint>
#include <random>
#include <vector>

class RandomInputs {
public:
    // Ticks come from the inputs only: the window's timer is set never to fire by itself.
    RandomInputs(TestWindow& window, std::uint64_t seed);

    // Gives one input.
    void Next();
    // The error boxes answered, and the ends of line whose line text was no number.
    int Boxes() const { return m_boxes; }
    int FailingEnds() const { return m_failingEnds; }

private:
    long Pick(long n) { return long(m_random() % std::uint64_t(n)); }
    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_random); }

    TestWindow& w;
    std::mt19937_64 m_random;
    QTimer m_answer; // answers the error box from inside its own loop as soon as it shows
    int m_boxes = 0;
    int m_failingEnds = 0;
};

// The seed from the named variable when it is set, else from the clock.
std::uint64_t SeedFrom(const char* variable);

// A chart's or tracing's items as the rules describe them.
std::vector<SurveyRules::ModelItem> RulesItems(const TControl* panel);
