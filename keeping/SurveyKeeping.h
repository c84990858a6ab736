#pragma once

#include "Seabed.h"
#include "SheetContent.h"
#include "SurveyPlan.h"
#include "SurveyRecord.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;
class TClassJoin;
class TClassJoinDialog;
struct ExerciseHeader;
class Survey;
class SurveyJournal;
class TCommands;
class TControl;
class TFileDialogs;
class TForm;
class TGeographic;
struct TExchangePoint;
enum class TVectorFormat : std::uint8_t;
class THelmWindow;
class TSeabedDialog;
struct THelmReading;
class TLogWindow;
class TNmeaOutput;
class TOverviewWindow;
class TPanel;
class TPlanDialog;
class TSheetExport;
namespace SurveyRules {
class Debriefer;
}
namespace Classroom {
struct ClassAddress;
}

// The window's controls that keeping reads, by their roles.
struct TKeptControls {
    TPanel* Chart = nullptr;    // its items are the fix marks, numbers, captions and tracks
    TPanel* Tracing = nullptr;  // the depth tracing, whose items are the depths
    TPanel* Sheet = nullptr;    // the sheet on the chart, where the plan is drawn
    TControl* Vessel = nullptr; // the marker
};

// An exercise checked whole and ready to open: its journal and what came with it. A file of the first
// version, and a recovery file, bring no plan and no name, and the ones in force stay.
struct TOpenedExercise {
    const SurveyJournal& Journal;
    std::optional<SurveyRules::SurveyPlan> Plan;
    std::optional<std::string> Trainee;
    std::optional<SurveyRules::GroundFrame> Ground;
    // The sea bed it was sounding; nothing for the random digit, as an exercise without one goes on.
    std::optional<SurveyRules::SeabedChoice> Seabed;
};

// Keeps what the trainee did: records every fix and sounding as the exercise runs and keeps the
// journal in the recovery file, and on the user's command saves or prints the sheet, opens the log, the
// overview and the plan dialog, and saves or opens an exercise. Of the exercise itself it changes only
// what the user asks: an opened or restored exercise is replayed into this window, and a plan is
// drawn on the sheet.
class SurveyKeeping {
public:
    // The chart and the tracing are the panels a saved sheet shows, and a right click on them offers
    // the commands.
    SurveyKeeping(TForm& form, Survey& survey, const TKeptControls& controls);
    ~SurveyKeeping();
    SurveyKeeping(const SurveyKeeping&) = delete;
    SurveyKeeping& operator=(const SurveyKeeping&) = delete;

    const SurveyRecord& Record() const { return m_record; }
    // The dialogs the commands ask through; the system's until others are handed in.
    void SetDialogs(TFileDialogs& dialogs);
    // Opens the overview, as its command does.
    void ShowOverview();
    // The overview, once the user has opened it; null before.
    TOverviewWindow* Overview() const { return m_overview.get(); }
    TFileDialogs& Dialogs() const { return *m_dialogs; }

    // Where an exercise read from a file goes once it has been checked whole: whoever holds the window
    // resets it and has it adopt the exercise.
    std::function<void(const TOpenedExercise&)> OnOpened;
    // Another exercise is about to be replayed into this window: what kept the last one goes. The sheet
    // job under way is cancelled, the log and the overview close (as a window before its first event
    // has them closed), and the last exercise's recovery file goes, the trainee having chosen to leave
    // it unsaved. The plan, the name and the ground stay until the opened exercise says otherwise.
    void ForgetExercise();
    // Replays a checked journal into this window's exercise, which must be fresh, and counts it saved.
    void Adopt(const SurveyJournal& journal);
    // Opens the file named on the command line into this fresh window before it shows; a file that
    // cannot be opened is reported once the window is up, and the exercise starts empty.
    void OpenAtStart(const std::string& path);
    // Whether the sheet is being saved or printed, which goes on beside the exercise.
    bool Busy() const;

    // The trainee's name, as last given for a sheet or brought by an opened exercise; saved with the
    // exercise.
    const std::string& Trainee() const;
    void SetTrainee(std::string name);
    // Where the chart lies on the ground: the log, the debrief and the sheet give places and lengths in
    // its metres. A local grid at 1 m a unit until a plan or an opened exercise says otherwise.
    const SurveyRules::GroundFrame& Ground() const { return m_ground; }
    void SetGround(const SurveyRules::GroundFrame& ground);
    // The header an exercise saved now would have: the program, the time, the window's size, the
    // trainee, the plan and the ground.
    ExerciseHeader HeaderNow() const;
    // Takes the plan, the name and the ground an opened exercise brings; what it does not say stays.
    void TakeAlong(const TOpenedExercise& opened);

    // The plan the lines run are held against; none until the user sets one.
    const SurveyRules::SurveyPlan& Plan() const { return m_plan; }
    // Draws the plan's lines dashed on the sheet, and holds the lines run against it; an empty plan
    // removes it, and the chart is then as it was.
    void SetPlan(SurveyRules::SurveyPlan plan);
    // The debrief of every line run so far, as the log's "Разбор" tab and the sheet show it.
    TSheetTable Debrief();

    // Keeps the exercise's journal in a recovery file in folder as it runs, durable within a second and
    // at every fix and end of line. Off until called, so windows made for replays and tests write
    // nothing.
    void KeepRecovery(const std::string& folder);
    const std::string& RecoveryFolder() const { return m_recoveryFolder; }
    // The recovery file, once the exercise has an event; empty before.
    std::string RecoveryPath() const;
    // Whether every event so far is on the disk in it.
    bool RecoveryDurable() const;
    // Offers back, in a window beside this one, an exercise whose program ended without a normal quit,
    // the newest first; a damaged file is reported and set aside.
    void OfferRecovery();
    // The offer's window while it is open; null otherwise. It is a plain window of the toolkit's.
    QWidget* RecoveryOffer() const;
    // The same, once the event loop runs and the window shows.
    void OfferRecoveryAtStart();
    // The program ends on a signal: the recovery file is made durable and stays for the next start.
    void KeepRecoveryForNextStart();

    // Turns the dial clockwise by so many degrees, as the steering keys do; the helmsman's display
    // steers through it. Set by whoever holds the window.
    std::function<void(double)> SteerBy;
    // Where a new exercise's soundings take their depths: a sea bed from this seed, or (nothing) the
    // random digit. Only before the exercise's first event; Exception after it.
    void ChooseSeabed(std::optional<std::uint64_t> seed);
    std::optional<std::uint64_t> SeabedSeed() const {
        return m_seabed && !m_seabed->IsGrid() ? std::optional<std::uint64_t>(m_seabed->seed) : std::nullopt;
    }
    // Or a bathymetric grid read through GDAL from path, placed on the ground by the exercise's frame,
    // with a random error of that standard deviation in metres; Exception when it cannot be read, and
    // then nothing changes.
    void ChooseGrid(const std::string& path, double errorMetres);
    // A tide over the sea bed in force (nothing: none), which its soundings read on top of the bed's
    // depths and the debrief reduces them by. Only before the exercise's first event and with a sea bed
    // or grid chosen; Exception otherwise, and then nothing changes.
    void ChooseTide(std::optional<SurveyRules::Tide> tide);
    // A tide curve's points from its file (see ReadTideCurve); Exception when it cannot be read.
    static std::vector<SurveyRules::TidePoint> ReadTideFile(const std::string& path);
    // The sea bed in force, as it is saved with the exercise; nothing for the random digit.
    const std::optional<SurveyRules::SeabedChoice>& SeabedInForce() const { return m_seabed; }
    // Opens the choice, as its command "Дно…" does.
    void ShowSeabed();
    // Opens the helmsman's display, as its command does.
    void ShowHelm();
    // What the helmsman's display shows now: the line in the line field held against the plan's line
    // of that number, from the marker's centre, in metres.
    THelmReading HelmReading() const;

    // The field's exchange formats, as their commands do: each asks for a file through the dialogs.
    // The plan's lines as GPX routes or GeoJSON line strings; the run as GPX tracks or GeoJSON (the
    // tracks and the fixes with their line and number); every depth as GeoJSON points or CSV XYZ
    // (easting, northing, depth). GPX is in degrees of WGS 84, the others in the exercise's metres.
    void ExportPlan();
    void ExportRun();
    void ExportSoundings();
    // The sea bed, when the exercise has one, as a GeoTIFF of depths in metres.
    void ExportBathymetry();
    // A plan read from a GPX file's routes or a GeoJSON file's line strings becomes the plan in force,
    // as one opened in the plan dialog does; a file that cannot be read changes nothing.
    void ImportPlan();

    // The NMEA output, as its command opens it: off until the user switches it on.
    TNmeaOutput& Nmea();
    // The vessel's NMEA sentences now: its place in latitude and longitude through the georeference,
    // its course, speed and the last depth. Throws Exception when the chart has no georeference.
    std::vector<std::string> NmeaSentencesNow();

    // Joins the window to a class as the trainee of that name, as `--class URL --trainee NAME` does:
    // the window's title says whether it is joined, a plan the instructor pushes becomes the plan. A
    // class joined before is left first.
    void JoinClass(const Classroom::ClassAddress& address, const std::string& trainee,
                   const std::string& password);
    // The same from what the user typed: an address or a name that cannot be used is refused with
    // Exception, in Russian, and nothing changes.
    void JoinClass(const std::string& address, const std::string& trainee, const std::string& password);
    // Leaves the class joined, if any; the title is the window's own again.
    void LeaveClass();
    // What the title says of the class joined, without the dash; empty when none is.
    const std::string& ClassMark() const { return m_classMark; }
    // Opens "Подключиться к занятию…", as its command does.
    void ShowClassJoin();

private:
    void SyncRecovery();
    void ShowRecoveryOffer(const std::string& started);
    void RestoreOffered();
    void CloseRecoveryOffer();
    void RecoverySaved();
    void ShowLog();
    void SaveExercise();
    void OpenExercise();
    void ShowPlan();
    TPanel* Sheet() const { return m_controls.Sheet; }
    std::vector<TPlannedStroke> PlannedStrokes() const;
    void SoundSeabed(std::optional<SurveyRules::SeabedChoice> choice);
    void SoundGrid();
    // The conversion to latitude and longitude, or Exception naming what needed it.
    const TGeographic& Geographic(const std::string& what);
    TExchangePoint ExchangePlace(double chartX, double chartY, bool degrees);
    std::string ExchangeCrs(TVectorFormat format) const;
    std::string Summary() const;

    TForm& m_form;
    Survey& m_survey;
    SurveyRecord m_record;
    TFileDialogs* m_dialogs;
    std::unique_ptr<TSheetExport> m_export;
    std::unique_ptr<TCommands> m_commands;
    std::unique_ptr<TLogWindow> m_log; // made when first opened
    TKeptControls m_controls;
    std::unique_ptr<TOverviewWindow> m_overview; // made when first opened
    std::unique_ptr<TPlanDialog> m_planDialog;   // made when first opened
    SurveyRules::SurveyPlan m_plan;
    SurveyRules::GroundFrame m_ground;
    std::unique_ptr<SurveyRules::Debriefer> m_debriefer; // made when first asked
    std::size_t m_savedEvents = 0; // the journal's length when it was last saved or opened
    struct Recovery;
    std::unique_ptr<Recovery> m_recovery; // while KeepRecovery is on
    std::string m_recoveryFolder;
    bool m_adopting = false;                               // replaying an opened exercise: no sync an event
    std::unique_ptr<THelmWindow> m_helm;                   // made when first opened
    std::unique_ptr<TSeabedDialog> m_seabedDialog;         // made when first opened
    std::optional<SurveyRules::SeabedChoice> m_seabed;     // nothing for the random digit
    std::shared_ptr<const SurveyRules::SeabedGrid> m_grid; // the grid m_seabed names, read
    std::string m_openingPath;           // the exercise file being opened, where its grid may lie beside it
    std::unique_ptr<TNmeaOutput> m_nmea; // made when first opened
    std::unique_ptr<TGeographic> m_geographic;       // of m_ground's system, made when first needed
    std::unique_ptr<TClassJoin> m_class;             // while joined to a class
    std::unique_ptr<TClassJoinDialog> m_classDialog; // made when first opened
    std::string m_classMark;
    std::string m_ownCaption; // the title before the class's mark was added to it
};
