/*
 * Turns the program's arguments into one CommandLineAnswer and does nothing else: no printing, no
 * exit, no file or network access, so main can act on the answer before any display exists.
 * ReadCommandLine settles the plain cases itself and hands over to ReadClassOptions when the first
 * argument is one of the three that start a class. Refusals found on either path are built by
 * Refuse, which puts the problem and the whole help text into the error text with status 2. Texts
 * and status travel in the answer, and main prints them and returns.
 */
#include "CommandLine.h"

#include <cstdlib>

#ifndef LOVREMINA_VERSION
#error "the build sets LOVREMINA_VERSION"
#endif

// The text is kept by hand and nothing ties it to the parsing below, so a new option or a changed
// limit has to be entered here as well. It goes to standard output for --help and to standard
// error after each refusal.
std::string HelpText() {
    return "Usage: lovremina [OPTION | FILE]\n"
           "Training simulator for hydrographic survey work: steer a survey vessel across a plotting\n"
           "sheet, take position fixes along numbered survey lines and lay depth soundings on a\n"
           "tracing.\n"
           "\n"
           "Options:\n"
           "  -h, --help       display this help and exit\n"
           "  -v, --version    output version information and exit\n"
           "\n"
           "In a class (the broker's address as mqtt://HOST[:PORT]/CLASS, or mqtts:// over TLS):\n"
           "  --class URL --trainee NAME [--password-file FILE]\n"
           "                   open the window joined to the class as the trainee NAME\n"
           "  --instructor URL [--user NAME] [--password-file FILE]\n"
           "                   open the instructor's station of the class (user instructor)\n"
           "  --headless --replay FILE --class URL --trainee NAME [--password-file FILE]\n"
           "             [--speed N]\n"
           "                   run the exercise FILE without a window, N ticks a second (1),\n"
           "                   sending it to the class as a trainee would; exit 0 once the\n"
           "                   broker has every event, 3 when it refuses the password\n"
           "The password is read from the first line of FILE, or asked for; never from the\n"
           "command line.\n"
           "\n"
           "FILE is an exercise saved with Ctrl+Shift+S (*.lovremina): the window opens with it\n"
           "replayed, the vessel stopped. A file that cannot be opened is named in a message box and\n"
           "the window starts empty.\n"
           "\n"
           "Keys:\n"
           "  Tab, Shift+Tab               move between Ход, ОМС, Скорость and Галс\n"
           "  Space                        turn Ход on or off (it has the focus at start)\n"
           "  Enter                        press the focused button (keypad Enter too)\n"
           "  Up, Down                     step Скорость by 1, within 1 to 10\n"
           "  Page Up, Page Down           step Скорость by 10, within 1 to 10\n"
           "  Ctrl+Right, Ctrl+Left        turn the course 1 degree clockwise or counter-clockwise\n"
           "  Ctrl+Shift+Right, Ctrl+Shift+Left\n"
           "                               turn the course 10 degrees\n"
           "  Ctrl+Tab, Ctrl+Page Down, Ctrl+Shift+Tab, Ctrl+Page Up\n"
           "                               switch between the chart and the depth tracing, and in\n"
           "                               the log between Журнал and Разбор\n"
           "  Ctrl+S, Ctrl+P               save the sheet, print it\n"
           "  Ctrl+L                       open the log (Журнал)\n"
           "  Ctrl+Shift+O                 open the plan of the survey lines (Открыть план)\n"
           "  Ctrl+Shift+S, Ctrl+O         save the exercise to a file, open one\n"
           "  Ctrl+M                       open the overview of the whole exercise (Обзор)\n"
           "  Ctrl+J                       join a class, or leave it (Подключиться к занятию)\n"
           "  Home                         in the overview: fit the whole exercise again (Всё)\n"
           "  Escape                       close the log or the overview\n"
           "  Ctrl+C                       in the terminal that started the trainer: end it; its\n"
           "                               exercise is offered back at the next start\n"
           "\n"
           "Without options the trainer opens its window. It needs a display: an X server (DISPLAY)\n"
           "or a Wayland desktop (WAYLAND_DISPLAY). Without one it says so and exits with status 1.\n"
           "\n"
           "Exit status: 0 when the window is closed and after --help or --version, 1 when no\n"
           "display can be opened, 2 for an unknown option or argument.\n";
}

namespace {

std::string VersionText() {
    // The version is joined by literal concatenation, so LOVREMINA_VERSION has to be defined as a
    // quoted string, not a bare number.
    return "lovremina " LOVREMINA_VERSION "\n"
           "Copyright (C) 2026 The Lovremina developers.\n"
           "License: MIT <https://opensource.org/licenses/MIT>.\n";
}

// Callers return this result directly, which drops whatever they had half filled in, so a refused
// line never carries a class role or a file.
CommandLineAnswer Refuse(const std::string& problem) {
    CommandLineAnswer answer;
    answer.next = CommandLineAnswer::Next::Exit;
    answer.exitCode = 2;
    answer.err = "lovremina: " + problem + "\n" + HelpText();
    return answer;
}

// The classroom's options, in any order after the first; each but --headless takes a value.
CommandLineAnswer ReadClassOptions(int argc, const char* const* argv) {
    CommandLineAnswer answer;
    bool headless = false;
    // Held apart from classUrl until the loop ends, so that --class and --instructor given
    // together can still be told apart, in whichever order they came.
    std::string instructor;
    // Starts at 1 again, so the option that led here is read like the others and needs no case of
    // its own.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--headless") {
            headless = true;
            continue;
        }
        // Has to come before the value is fetched, as it keeps argv[++i] below argc. --headless is
        // dealt with above because it may rightly stand last.
        if (i + 1 >= argc) {
            return Refuse(option.starts_with("--") ? "option '" + option + "' needs a value"
                                                   : "unexpected argument '" + option + "'");
        }
        // The extra step of i skips the value on the next turn. An option given twice keeps its
        // last value.
        const std::string value = argv[++i];
        if (option == "--class") {
            answer.classUrl = value;
        } else if (option == "--instructor") {
            instructor = value;
        } else if (option == "--trainee") {
            answer.trainee = value;
        } else if (option == "--user") {
            answer.user = value;
        } else if (option == "--password-file") {
            answer.passwordFile = value;
        } else if (option == "--replay") {
            answer.replay = value;
        } else if (option == "--speed") {
            char* end = nullptr;
            answer.speed = std::strtod(value.c_str(), &end);
            // The whole value must be a number: "5x" stops at the x and is refused. The range is
            // tested as a negated "inside" so that "nan", which fails both comparisons, is refused
            // too.
            if (value.empty() || *end != '\0' || !(answer.speed >= 0.1 && answer.speed <= 10000)) {
                return Refuse("the speed is a number of ticks a second from 0.1 to 10000");
            }
        } else if (option.starts_with("-")) {
            return Refuse("unknown option '" + option + "'");
        } else {
            return Refuse("unexpected argument '" + option + "'");
        }
    }
    // The combinations are checked only after the loop, since the options may come in any order.
    if (!instructor.empty()) {
        if (headless || !answer.classUrl.empty() || !answer.trainee.empty() || !answer.replay.empty()) {
            return Refuse("--instructor takes --user and --password-file only");
        }
        answer.classRole = CommandLineAnswer::Class::Instructor;
        // The address ends up in the same field for each role, so main reads it from one place.
        answer.classUrl = instructor;
        if (answer.user.empty()) {
            answer.user = "instructor";
        }
        return answer;
    }
    // This holds for the headless trainee as well as the one with a window.
    if (answer.classUrl.empty() || answer.trainee.empty()) {
        return Refuse("a trainee joins with --class URL and --trainee NAME");
    }
    if (!answer.user.empty()) {
        return Refuse("--user is the instructor's; a trainee's user is its --trainee NAME");
    }
    // Refuses when just one of the two is given: --headless without a file gives true != false,
    // and --replay without --headless gives false != true.
    if (headless != !answer.replay.empty()) {
        return Refuse("--headless runs the exercise of --replay FILE, and only it");
    }
    answer.classRole = headless ? CommandLineAnswer::Class::Headless : CommandLineAnswer::Class::Trainee;
    return answer;
}

} // namespace

CommandLineAnswer ReadCommandLine(int argc, const char* const* argv) {
    if (argc <= 1) {
        // The defaults stand for a plain start: open the window, no file, no class.
        return {};
    }
    // One option or one file is all the program takes; a second argument of any kind is refused, but
    // for the classroom's options.
    const std::string first = argv[1];
    // Only the first position is looked at. "--trainee anna --class URL" therefore falls through
    // to the count check below and is refused over 'anna'.
    if (first == "--class" || first == "--instructor" || first == "--headless") {
        return ReadClassOptions(argc, argv);
    }
    if (argc > 2) {
        return Refuse("unexpected argument '" + std::string(argv[2]) + "'");
    }
    CommandLineAnswer answer;
    // Exit with status 0 is the starting point, and only the file branch turns it into opening the
    // window.
    answer.next = CommandLineAnswer::Next::Exit;
    if (first == "-h" || first == "--help") {
        answer.out = HelpText();
    } else if (first == "-v" || first == "--version") {
        // Any other leading dash counts as an option, so a file named "-x" has to be given as
        // "./-x".
        answer.out = VersionText();
    } else if (!first.empty() && first[0] == '-') {
        return Refuse("unknown option '" + first + "'");
    } else if (first.empty()) {
        // An empty name let through would look to main like no file at all, and it would offer the
        // recovered exercise instead.
        return Refuse("empty file name");
    } else {
        answer.next = CommandLineAnswer::Next::OpenWindow;
        answer.file = first;
    }
    return answer;
}
