#pragma once

#include "ExerciseFile.h"

#include <string_view>

// What QJsonDocument made of an exercise file: the journal, or the first problem in Russian.
ExerciseReading ReadExerciseWhole(std::string_view bytes);
