#pragma once

#include "SheetContent.h"

struct TSheetTitle;
#include <functional>
#include <memory>
#include <string>
#include <utility>

class QObject;
class TFileDialogs;
class TForm;

// Saves and prints the chart and the depth tracing with everything plotted so far. A PDF or a print-out
// lays the survey sheet whole on the first page at a stated scale, with a grid, a scale bar, a north
// arrow, a legend and a title block (the program, the date and time, the trainee's name when given,
// the summary); the tracing at the same scale on a page of its own or over the chart; an overview of
// whatever lies beyond the map's frame; the debrief table. PDF and SVG keep shapes and texts as
// vectors; a PNG or SVG picture holds the same pages one under the other, PNG at 150 dots an inch.
// The trainee's name is asked before the file or the printer, and offered again until the program
// ends.
//
// The sheet is copied at the command and drawn on a thread of its own, so the window answers and the
// exercise goes on meanwhile; what is plotted after the command is not in the file. A job that runs
// longer than half a second shows its progress with a button to cancel it. One job runs at a time;
// closing the window cancels it, and a cancelled save leaves the old file as it was.
class TSheetExport {
public:
    TSheetExport(TForm& form, TSheetContent content);
    ~TSheetExport();
    TSheetExport(const TSheetExport&) = delete;
    TSheetExport& operator=(const TSheetExport&) = delete;

    // Asks for a file and a format, then writes it.
    void Save();
    // Asks for a printer, then prints the pages a PDF file holds with the tracing on a page of its own.
    void Print();
    // Starts writing the sheet; a failure is reported in a box when the job ends. Throws when another
    // job runs or the picture is too large for its format.
    void Write(const std::string& path, TSheetFormat format, TTracingPlacement placement);
    // Whether a save or print runs.
    bool Busy() const { return m_job != nullptr; }
    // Stops the job under way, if any, as closing the window does: its file is left as it was.
    void Cancel();

    // The trainee's name the title block prints, as given last; an opened exercise brings its own.
    const std::string& Trainee() const { return m_trainee; }
    void SetTrainee(std::string name) { m_trainee = std::move(name); }

    // The dialogs Save and Print ask through; the system's until others are handed in.
    void SetDialogs(TFileDialogs& dialogs) { m_dialogs = &dialogs; }

private:
    struct Job;

    TSheetTitle Title() const;
    // Asks for the trainee's name, which the title block prints; false when the user cancels.
    bool AskTrainee();
    void RefuseWhileBusy() const;
    void Start(std::unique_ptr<Job> job, const std::string& doing);
    void Copied();
    void Finished();
    // Stops a running job and waits for its thread; nothing is reported.

    TForm& m_form;
    TSheetContent m_content;
    TFileDialogs* m_dialogs;
    std::string m_trainee; // the name given last, offered again until the program ends
    std::unique_ptr<Job> m_job;
    std::unique_ptr<QObject> m_closeWatch; // cancels the job when the window closes
};

// Runs fault on the thread of every sheet job, before its work, as a fault deep in a writer would:
// tests throw from there. None by default; set only while no job runs.
void SetSheetJobFaultForTesting(std::function<void()> fault);
