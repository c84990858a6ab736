#pragma once

// Journals and message streams for the classroom's tests: a trainee's exercise as its events would be
// journaled, and the messages a trainee sends for it.

#include "ClassMessages.h"
#include "SurveyJournal.h"

#include <random>
#include <string>
#include <vector>

// A journal as a trainee's exercise writes it: the switch and the dial, ticks while the vessel runs,
// fixes and ends of line, each depth where the rules lay one.
SurveyJournal RandomTraineeJournal(std::mt19937_64& random, std::size_t events);

struct ClassMessage {
    std::string topic;
    std::string payload;
};

// What a trainee sends for a whole exercise: the header, then every event in order.
std::vector<ClassMessage> TraineeMessages(const std::string& className, const std::string& trainee,
                                          const std::string& run, const SurveyJournal& journal,
                                          const ExerciseHeader& header);
