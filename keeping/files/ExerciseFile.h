#pragma once

// The exercise file: a short header and the journal, as JSON (docs/EXERCISE-FORMAT.md). Writing and
// reading are functions of bytes alone, so they need no window, and a file is read and checked whole
// before anything of the exercise changes.

#include "Seabed.h"
#include "SurveyJournal.h"
#include "SurveyPlan.h"
#include "TEdit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ExerciseHeader {
    std::string Program; // "lovremina 1.0.0"
    std::string Saved;   // the date and time, ISO 8601 with the offset
    int ClientWidth = 0;
    int ClientHeight = 0;
    // What travels with the exercise since the second version: the trainee's name (empty when none
    // was given) and the plan in force when it was saved (no lines when none was). A file of the first
    // version says neither, and reads as nothing here.
    std::optional<std::string> Trainee;
    std::optional<SurveyRules::SurveyPlan> Plan;
    // Where the chart lies on the ground: a chart unit in metres and, when georeferenced, the origin
    // in a reference system. A file of the first version says nothing: 1 m a unit, a local grid.
    std::optional<SurveyRules::GroundFrame> Ground;
    // The sea bed its soundings were taken from; nothing for the random digit, which is the default
    // and is not written, so a file of an exercise without a bed is as it always was.
    std::optional<SurveyRules::SeabedChoice> Seabed;
};

// Either the journal or, in Russian, the first problem found.
struct ExerciseReading {
    std::optional<SurveyJournal> Journal;
    ExerciseHeader Header;
    std::string Problem;
};

constexpr int kExerciseFormatVersion = 2;
// A name is one line of a title block; this is far more than any name and keeps a hostile file small.
constexpr std::size_t kTraineeTextLimit = 1000;
// The largest file read. A long exercise takes some 20 bytes an event: this is three million events.
constexpr std::int64_t kExerciseFileLimit = std::int64_t(64) << 20;
// A line text is at most what the line field holds, counted as the field counts: in UTF-16 units, of
// which an emoji takes two. A longer one would come back cut, and the next fix would read another.
constexpr std::size_t kLineTextLimit = TEdit::MaxLength;

std::string ExerciseFileText(const SurveyJournal& journal, const ExerciseHeader& header);

// One event as the file writes it: a JSON array, ["tick",10].
void AppendEventText(std::string& out, const SurveyJournal& journal, const JournalEvent& event);
// Reads one event written so into the journal; the problem in Russian, or nothing when it was read.
// index is the event's place, for the problem's text.
std::string ReadEventText(SurveyJournal& journal, std::string_view text, std::size_t index);
// Whether the events could have happened in their order: the problem in Russian, or nothing.
std::string JournalFaultText(const SurveyJournal& journal);

// Parses and checks: the header, every event's values and their order.
ExerciseReading ReadExercise(std::string_view bytes);

// Reads a file: only a regular one, at most kExerciseFileLimit bytes, then ReadExercise.
ExerciseReading ReadExerciseFile(const std::string& path);
