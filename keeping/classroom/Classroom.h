#pragma once

// The classroom as the program starts it: a window joined to a class, a headless trainee, the
// instructor's station. No Qt in this header, so the program's start can call it.

#include "ClassMessages.h"
#include "ExerciseFile.h"
#include "ExerciseModel.h"
#include "SurveyJournal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TClassTrainee;
class TClassStationWindow;

// The password of a class's user: the first line of file, or, without a file, asked for on the
// terminal without showing it. Never an argument. Either the password or, in English, why there is none.
struct PasswordReading {
    std::string password;
    std::string problem;
};
PasswordReading ReadClassPassword(const std::string& file);

// The window joined to a class. Everything is read through these, whenever needed.
struct TWindowInClass {
    std::function<const SurveyJournal&()> journal;
    // Changes when the window takes another exercise (an opened file, a restored one).
    std::function<std::uint64_t()> generation;
    std::function<const SurveyRules::ExerciseModel&()> model;
    std::function<ExerciseHeader()> header;
    // The mark outside the window's specified parts that says whether it is joined: a suffix of its
    // title, empty when not in a class.
    std::function<void(const std::string&)> mark;
    std::function<void(const SurveyRules::SurveyPlan&)> plan;
};

class TClassJoin {
public:
    TClassJoin(const Classroom::ClassAddress& address, const std::string& trainee,
               const std::string& password, const TWindowInClass& window);
    ~TClassJoin();
    TClassJoin(const TClassJoin&) = delete;
    TClassJoin& operator=(const TClassJoin&) = delete;

private:
    std::unique_ptr<TClassTrainee> m_trainee;
};

// Runs an exercise file through the engine without a window at speed ticks a second, sending it to
// the class as a trainee would, until the broker has every event; the process's exit status (0 sent,
// 1 the file or the address could not be used, 3 the broker refused). Makes its own event loop.
int RunHeadlessTrainee(const std::string& file, const Classroom::ClassAddress& address,
                       const std::string& trainee, const std::string& password, double speed);

// The instructor's station, a window of its own, shown while this lives.
class TClassStationHandle {
public:
    TClassStationHandle(const Classroom::ClassAddress& address, const std::string& user,
                        const std::string& password);
    ~TClassStationHandle();
    TClassStationHandle(const TClassStationHandle&) = delete;
    TClassStationHandle& operator=(const TClassStationHandle&) = delete;

private:
    std::unique_ptr<TClassStationWindow> m_window;
};
