#pragma once

#include <string>

// What the command line asks of the process, decided before anything needs a display.
struct CommandLineAnswer {
    enum class Next { OpenWindow, Exit };
    Next next = Next::OpenWindow;
    int exitCode = 0;
    std::string out;  // for standard output
    std::string err;  // for standard error
    std::string file; // an exercise file to open in the window, if one was named

    // A class, when one was named: joined by the window or a headless trainee, or watched from the
    // instructor's station.
    enum class Class { None, Trainee, Headless, Instructor };
    Class classRole = Class::None;
    std::string classUrl;
    std::string trainee;      // the trainee's name, which is its user name at the broker
    std::string user;         // the station's user name at the broker
    std::string passwordFile; // empty: asked for
    std::string replay;       // the exercise a headless trainee runs
    double speed = 1;         // its pace, in ticks a second
};

// Reads the arguments after the program name. No arguments open the window, and so does one that names
// a file, which the window then opens; --help and --version print and exit 0; a first argument of
// --class, --instructor or --headless starts the classroom's options; anything else (an unknown
// option, a second argument) is refused with the usage and exit status 2.
CommandLineAnswer ReadCommandLine(int argc, const char* const* argv);

// The help text, as --help prints it.
std::string HelpText();
