/*
 * Ties a running exercise to what is kept and shown of it: the record, the plan, the ground frame,
 * the depth source, the debrief, and the windows and commands that use them. The survey feeds the
 * record, then AfterEvent refreshes the windows that exist. Windows are built on first use and
 * mostly read the current state back through callbacks that capture this object. SetPlan and
 * SetGround spread a change to everything that depends on it. A bed, grid or tide is chosen by the
 * user only while the journal is empty, and each choice gives the survey a new depth source.
 */
#include "SurveyKeeping.h"

#include "ClassJoinDialog.h"
#include "Classroom.h"
#include "Crs.h"
#include "Debrief.h"
#include "Dispatch.h"
#include "Exception.h"
#include "Guidance.h"
#include "HelmWindow.h"
#include "LimitedFile.h"
#include "LogWindow.h"
#include "NativeWidget.h"
#include "Nmea.h"
#include "NmeaOutput.h"
#include "NumberTexts.h"
#include "OgrExchange.h"
#include "OverviewWindow.h"
#include "PlanDialog.h"
#include "RecoveryKeeping.h"
#include "SaveFiles.h"
#include "Seabed.h"
#include "SeabedDialog.h"
#include "SeabedRecord.h"
#include "SheetExport.h"
#include "Survey.h"
#include "TCommands.h"
#include "TForm.h"
#include "TPanel.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdlib>
#include <utility>

// Builds the export and the menu commands and hooks into the survey. The callbacks given out here
// capture this object, so it must stay at one address, and the destructor takes back those that
// the survey holds.
SurveyKeeping::SurveyKeeping(TForm& form, Survey& survey, const TKeptControls& controls)
    : m_form(form), m_survey(survey), m_dialogs(&SystemFileDialogs()), m_controls(controls) {
    TPanel* chart = controls.Chart;
    TPanel* tracing = controls.Tracing;
    survey.SetRecord(&m_record);
    // Passing the field to its own setter changes no frame; it gives the record the starting frame
    // and the sheet's position.
    SetGround(m_ground);
    TSheetContent content;
    content.Chart = chart;
    content.Tracing = tracing;
    content.Summary = [this] { return Summary(); };
    content.Debrief = [this] { return Debrief(); };
    content.Planned = [this] { return PlannedStrokes(); };
    content.Ground = [this] { return m_ground; };
    m_export = std::make_unique<TSheetExport>(form, content);
    m_commands = std::make_unique<TCommands>(form, std::vector<TControl*>{chart, tracing});
    // One sheet job runs at a time: while one does, the menu shows these greyed.
    const auto idle = [this] { return !m_export->Busy(); };
    m_commands->Add(
        "Сохранить карту…", "Ctrl+S", [this] { m_export->Save(); }, idle);
    m_commands->Add(
        "Печать…", "Ctrl+P", [this] { m_export->Print(); }, idle);
    m_commands->Add("Журнал…", "Ctrl+L", [this] { ShowLog(); });
    m_commands->Add("Обзор", "Ctrl+M", [this] { ShowOverview(); });
    // The windows are tested at each call, not here: they are built on first show, and
    // ForgetExercise drops the log and the overview again.
    survey.AfterEvent = [this] {
        if (m_overview) {
            m_overview->ExerciseChanged();
        }
        if (m_log) {
            m_log->ExerciseChanged();
        }
        if (m_helm) {
            m_helm->Update();
        }
    };
    m_commands->Add("Сохранить упражнение…", "Ctrl+Shift+S", [this] { SaveExercise(); });
    m_commands->Add("Открыть упражнение…", "Ctrl+O", [this] { OpenExercise(); });
    m_commands->Add("Открыть план…", "Ctrl+Shift+O", [this] { ShowPlan(); });
    m_commands->Add("Дно…", "", [this] { ShowSeabed(); });
    m_commands->Add("Указатель рулевого…", "", [this] { ShowHelm(); });
    m_commands->Add("Выход NMEA…", "", [this] { Nmea().ShowWindow(); });
    m_commands->Add("Подключиться к занятию…", "Ctrl+J", [this] { ShowClassJoin(); });
    m_commands->Add("Выгрузить план…", "", [this] { ExportPlan(); });
    m_commands->Add("Выгрузить ход…", "", [this] { ExportRun(); });
    m_commands->Add("Выгрузить глубины…", "", [this] { ExportSoundings(); });
    m_commands->Add("Выгрузить дно в GeoTIFF…", "", [this] { ExportBathymetry(); });
    m_commands->Add("Загрузить план из GPX или GeoJSON…", "", [this] { ImportPlan(); });
    m_record.OnAdded = [this](const SurveyEvent&) {
        if (m_log) {
            m_log->RecordGrew();
        }
    };
}

SurveyKeeping::~SurveyKeeping() {
    // The class is left while the exercise it reads is still there.
    m_class.reset();
    // The survey is only referenced and may go on after this object. Its hooks call into this
    // object and its record, so they are cleared before the members are destroyed.
    m_survey.OnJournaled = nullptr;
    m_survey.SetRecord(nullptr);
    m_survey.AfterEvent = nullptr;
}

// Clears what belongs to the exercise that is ending, before another takes its place. The plan,
// the ground frame and the trainee's name are left as they are; TakeAlong replaces those that the
// opened exercise brings.
void SurveyKeeping::ForgetExercise() {
    // The job copies the chart's items as it goes, which are about to go.
    m_export->Cancel();
    // These three were built on the old record, journal or starting layout, so they are dropped
    // and built anew when next needed. The helm window and the plan dialog stay, since they ask
    // for the current state through callbacks.
    m_log.reset();
    m_overview.reset();
    m_debriefer.reset();
    m_record.Clear();
    m_savedEvents = 0;
    // An opened exercise keeps the depths it was run with; what it lays from here comes from the bed it
    // brings, or is a random digit when it brings none.
    m_seabed.reset();
    m_grid.reset();
    m_survey.SetDepthSource(nullptr);
    if (m_recovery) {
        // The old recovery state is destroyed before KeepRecovery is called with the same folder,
        // so the old writer is gone by the time recovery starts over.
        m_recovery.reset();
        KeepRecovery(m_recoveryFolder);
    }
}

// The object is kept by address and must outlive this one. The export, the log and the plan dialog
// are handed it separately and have to be told; the seabed dialog's callbacks read m_dialogs when
// they run and need nothing here.
void SurveyKeeping::SetDialogs(TFileDialogs& dialogs) {
    m_dialogs = &dialogs;
    m_export->SetDialogs(dialogs);
    if (m_log) {
        m_log->SetDialogs(dialogs);
    }
    if (m_planDialog) {
        m_planDialog->SetDialogs(dialogs);
    }
}

bool SurveyKeeping::Busy() const {
    return m_export->Busy();
}

void SurveyKeeping::ShowLog() {
    if (!m_log) {
        m_log = std::make_unique<TLogWindow>(m_form, m_record);
        m_log->SetDialogs(*m_dialogs);
        m_log->SetDebrief([this] { return Debrief(); });
    }
    // Brings the log to the moment the overview stands at, or passes -1 when there is no overview.
    // Later moves of the overview reach the log through OnMoment.
    m_log->ShowUpTo(m_overview ? m_overview->MomentRows() : -1);
    m_log->Show();
}

void SurveyKeeping::ShowOverview() {
    if (!m_overview) {
        TOverviewContent content;
        content.Chart = m_controls.Chart;
        content.Tracing = m_controls.Tracing;
        content.Sheet = m_controls.Sheet;
        content.Vessel = m_controls.Vessel;
        // The journal is handed over by address, so the overview must not outlast it.
        content.Journal = &m_survey.Journal();
        content.Start = m_survey.StartLayout();
        content.Planned = [this] { return PlannedStrokes(); };
        m_overview = std::make_unique<TOverviewWindow>(m_form, content);
        m_overview->OnMoment = [this](int rows) {
            if (m_log) {
                m_log->ShowUpTo(rows);
            }
        };
    }
    m_overview->Show();
}

std::string SurveyKeeping::Summary() const {
    std::string lines;
    for (const std::string& line : m_record.LinesRun()) {
        lines += (lines.empty() ? "" : ", ") + line;
    }
    return "галсы: " + (lines.empty() ? std::string("нет") : lines) +
           " — ОМС: " + IntToStr(m_record.Count(SurveyEvent::Kind::Fix)) +
           ", глубин: " + IntToStr(m_record.Count(SurveyEvent::Kind::Sounding));
}

void SurveyKeeping::ShowPlan() {
    if (!m_planDialog) {
        m_planDialog = std::make_unique<TPlanDialog>(m_form, *m_dialogs);
        // The return type is spelled out because a lambda would otherwise return a copy of the
        // plan, and a reference made to that copy would dangle.
        m_planDialog->Current = [this]() -> const SurveyRules::SurveyPlan& { return m_plan; };
        m_planDialog->OnPlan = [this](SurveyRules::SurveyPlan plan) { SetPlan(std::move(plan)); };
    }
    m_planDialog->Show();
}

const std::string& SurveyKeeping::Trainee() const {
    return m_export->Trainee();
}

void SurveyKeeping::SetTrainee(std::string name) {
    m_export->SetTrainee(std::move(name));
}

// Puts a frame in force for the record, the NMEA output and the grid. The coordinate systems are
// compared before the new frame is stored, since afterwards there would be nothing to compare; the
// converter is dropped only when they differ, and NmeaSentencesNow builds it again on demand.
void SurveyKeeping::SetGround(const SurveyRules::GroundFrame& ground) {
    if (ground.crs != m_ground.crs) {
        m_geographic.reset();
    }
    m_ground = ground;
    const SurveyRules::PointF sheet = m_survey.StartLayout().sheet;
    m_record.SetGround(m_ground, sheet.x, sheet.y);
    // A grid lies on the ground: it is placed again by the frame now in force.
    if (m_grid) {
        // May happen with depths already laid; SoundGrid counts those in the journal and passes
        // the number to the new source.
        SoundGrid();
    }
}

// Takes over what an opened exercise carries. The order matters: the plan may set a frame, the
// exercise's own frame then replaces it, and the bed comes last because a grid is read and placed
// by the frame in force. A missing plan, frame or name leaves the current one, but a missing bed
// is passed on and clears the present bed.
void SurveyKeeping::TakeAlong(const TOpenedExercise& opened) {
    if (opened.Plan) {
        SetPlan(*opened.Plan);
    }
    // The exercise's own frame holds even where its plan said another: it is the one it was run in.
    if (opened.Ground) {
        SetGround(*opened.Ground);
    }
    if (opened.Trainee) {
        SetTrainee(*opened.Trainee);
    }
    // Its soundings go on from the bed it was run on; the depths it has already are its own.
    SoundSeabed(opened.Seabed);
}

// Replaces the plan and tells everything drawn or computed from it. A plan without a frame keeps
// the one in force. The plan is stored first, because the windows told below read it back from
// m_plan.
void SurveyKeeping::SetPlan(SurveyRules::SurveyPlan plan) {
    m_plan = std::move(plan);
    if (m_plan.ground) {
        SetGround(*m_plan.ground);
    }
    if (TPanel* sheet = Sheet()) {
        // The plan is in chart coordinates, the sheet's strokes in its own.
        const float dx = sheet->Position.X();
        const float dy = sheet->Position.Y();
        std::vector<TDashedStroke> strokes;
        strokes.reserve(m_plan.lines.size());
        for (const SurveyRules::PlannedLine& line : m_plan.lines) {
            // With the sheet at (100, 50), a planned point (130, 90) becomes (30, 40) on the
            // sheet.
            strokes.push_back({{static_cast<float>(line.start.x) - dx, static_cast<float>(line.start.y) - dy},
                               {static_cast<float>(line.end.x) - dx, static_cast<float>(line.end.y) - dy},
                               IntToStr(line.number)});
        }
        sheet->SetStrokes(std::move(strokes));
    }
    if (m_debriefer) {
        // Soundings are kept only for a plan that holds crossings to an order; one that comes with an
        // order later has the journal debriefed again from its start, with them.
        if (m_plan.order && !m_debriefer->KeepsSoundings()) {
            m_debriefer.reset();
        } else {
            // The debriefer is kept here, and with it what it has already taken from the journal.
            m_debriefer->SetPlan(m_plan);
        }
    }
    if (m_planDialog) {
        m_planDialog->PlanChanged();
    }
    if (m_overview) {
        m_overview->PlanChanged();
    }
    if (m_log) {
        // The log can show the debrief, which depends on the plan, so it is told although no event
        // has happened.
        m_log->ExerciseChanged();
    }
}

// Gives the lines in chart coordinates, unlike the strokes in SetPlan, which are shifted to the
// sheet's own.
std::vector<TPlannedStroke> SurveyKeeping::PlannedStrokes() const {
    std::vector<TPlannedStroke> strokes;
    strokes.reserve(m_plan.lines.size());
    for (const SurveyRules::PlannedLine& line : m_plan.lines) {
        strokes.push_back({line.start.x, line.start.y, line.end.x, line.end.y, IntToStr(line.number)});
    }
    return strokes;
}

// Brings the debriefer up to date with the journal and lays its results out as a table. The
// debriefer is built on the first call and kept between calls; SetPlan drops it when a plan with
// an order needs soundings that it did not keep.
TSheetTable SurveyKeeping::Debrief() {
    if (!m_debriefer) {
        m_debriefer = std::make_unique<SurveyRules::Debriefer>(WindowNumberTexts(), m_survey.StartLayout());
        // Must be settled before Follow takes in the journal, as soundings passed over then would
        // be missing from the crossings.
        m_debriefer->KeepSoundings(m_plan.order.has_value());
        m_debriefer->SetPlan(m_plan);
    }
    // Given on every call, because the bed and its tide can change while the debriefer lives on.
    m_debriefer->ReduceBy(m_seabed ? m_seabed->tide : std::nullopt);
    m_debriefer->Follow(m_survey.Journal());
    const bool withPlan = !m_plan.lines.empty();
    const std::vector<SurveyRules::LineDebrief> lines = m_debriefer->Lines();
    SurveyRules::DebriefTable table = SurveyRules::MakeDebriefTable(lines, withPlan, m_ground.unitMetres);
    std::vector<std::string> notes;
    // The survey checks need both planned lines and an order; without either the notes stay empty.
    // They use the same line results as the table, so the two agree.
    if (withPlan && m_plan.order) {
        const std::optional<double> area = m_debriefer->AreaCovered();
        notes = SurveyRules::SurveyCheckNotes(
            m_debriefer->Crossings(m_ground.unitMetres, m_plan.crossRadius, *m_plan.order), lines,
            *m_plan.order, m_plan.crossRadius, area, m_debriefer->TideApplied());
    }
    return {std::move(table.columns), std::move(table.rows),
            std::move(table.totals),  withPlan ? SurveyRules::PassRuleText(m_plan.passWithin) : std::string(),
            table.planFrom,           std::move(notes)};
}

TNmeaOutput& SurveyKeeping::Nmea() {
    if (!m_nmea) {
        m_nmea = std::make_unique<TNmeaOutput>(m_form, [this] { return NmeaSentencesNow(); });
    }
    return *m_nmea;
}

// Builds the sentences for this moment from the model, the journal and the record. The centre of
// the vessel's marker goes from chart units to east and north on the ground, then to latitude and
// longitude. When no position can be given, it throws an Exception saying why instead of returning
// sentences with a false one.
std::vector<std::string> SurveyKeeping::NmeaSentencesNow() {
    if (!m_ground.Georeferenced()) {
        throw Exception("Выход NMEA: карта не привязана к системе координат. Откройте план, в котором "
                        "«ground» задаёт «crs» и «origin».");
    }
    // The converter is kept between calls. One that reports a problem is kept as well, so the same
    // message comes back until SetGround brings another coordinate system.
    if (!m_geographic) {
        m_geographic = std::make_unique<TGeographic>(m_ground.crs);
    }
    if (!m_geographic->Problem().empty()) {
        throw Exception("Выход NMEA: " + m_geographic->Problem());
    }
    const SurveyRules::ExerciseModel& m = m_survey.Model();
    const SurveyRules::ExerciseStart& start = m_survey.StartLayout();
    const SurveyRules::PointD centre =
        SurveyRules::MarkerCentre(m.marker, start.markerWidth, start.markerHeight);
    TNmeaState state;
    if (!m_geographic->LatLon(m_ground.East(centre.x), m_ground.North(centre.y), state.latitude,
                              state.longitude)) {
        throw Exception("Выход NMEA: место судна лежит вне системы координат «" + m_ground.crsName + "»");
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    state.year = now.date().year();
    state.month = now.date().month();
    state.day = now.date().day();
    state.hour = now.time().hour();
    state.minute = now.time().minute();
    // The milliseconds are kept as a fraction: 7 s and 250 ms give 7.25.
    state.second = now.time().second() + now.time().msec() / 1000.0;
    // A tick moves the vessel its speed in chart units, a second a tick.
    double unitsASecond = 0;
    if (m.running) {
        const SurveyJournal& journal = m_survey.Journal();
        // Searched from the end, because other kinds of events may follow the last tick. A vessel
        // that is not running, or has not ticked yet, keeps a speed of 0.
        for (std::size_t i = journal.Size(); i > 0; --i) {
            if (journal[i - 1].kind == JournalKind::Tick) {
                unitsASecond = journal[i - 1].Value();
                break;
            }
        }
    }
    constexpr double kSecondsAnHour = 3600;
    constexpr double kMetresAMile = 1852;
    // At 5 units a second and 1 metre a unit this is 5 × 3600 / 1852, about 9.72 knots.
    state.speedKnots = unitsASecond * m_ground.unitMetres * kSecondsAnHour / kMetresAMile;
    // Course and heading are the same here: both are the marker's rotation.
    state.courseDegrees = m.markerRotation;
    state.headingDegrees = m.markerRotation;
    // The depth is that of the record's last event, whatever its kind, and not a reading under the
    // present position.
    if (!m_record.Events().empty()) {
        state.hasDepth = true;
        state.depthMetres = std::atof(m_record.Events().back().depth);
    }
    return NmeaSentences(state);
}

void SurveyKeeping::ShowHelm() {
    if (!m_helm) {
        m_helm = std::make_unique<THelmWindow>(
            m_form, [this] { return HelmReading(); },
            [this](double clockwise) {
                // Tested when the helm is turned, so SteerBy may be set or changed after the
                // window has been built.
                if (SteerBy) {
                    SteerBy(clockwise);
                }
            });
    }
    m_helm->Show();
}

// Works out what the helm window shows for the line now being run. Each early return leaves the
// reading without guidance and puts the reason in its line text: no plan, a line that is not in
// the plan, or a line without length.
THelmReading SurveyKeeping::HelmReading() const {
    THelmReading r;
    const SurveyRules::ExerciseModel& m = m_survey.Model();
    if (m_plan.lines.empty()) {
        r.line = "Нет плана галсов";
        return r;
    }
    char* end = nullptr;
    const long number = std::strtol(m.line.c_str(), &end, 10);
    const SurveyRules::PlannedLine* line =
        end != m.line.c_str() && *end == '\0' ? m_plan.Find(std::int32_t(number)) : nullptr;
    if (line == nullptr) {
        r.line = "Галса «" + m.line + "» нет в плане";
        return r;
    }
    r.line = "Галс " + std::to_string(line->number);
    const SurveyRules::ExerciseStart& start = m_survey.StartLayout();
    const SurveyRules::PointD centre =
        SurveyRules::MarkerCentre(m.marker, start.markerWidth, start.markerHeight);
    // The line's last fix, while the fix lists hold its fixes.
    std::optional<std::int64_t> sinceFix;
    if (!m.fixesX.empty()) {
        for (auto it = m_record.Events().rbegin(); it != m_record.Events().rend(); ++it) {
            if (it->kind == SurveyEvent::Kind::Fix) {
                // Ticks count seconds, so a fix at second 40 with the model at tick 55 gives 15.
                sinceFix = m.ticks - std::int64_t(it->seconds);
                break;
            }
        }
    }
    const std::optional<SurveyRules::Guidance> g = SurveyRules::Guide(*line, centre, sinceFix);
    if (!g) {
        r.line += ": у линии нет длины";
        return r;
    }
    const double metres = m_ground.unitMetres;
    r.guided = true;
    // Guide works in chart units; the distances are turned to metres here, the tolerance among
    // them, so that the window compares like with like.
    r.crossTrackM = g->crossTrack * metres;
    r.toleranceM = line->tolerance * metres;
    r.toEndM = g->toEnd * metres;
    r.steer = g->steer;
    if (g->ticksToFix) {
        r.toFix = long(*g->ticksToFix); // a second a tick
    }
    return r;
}

// Allowed only before the first event, so that all the depths of an exercise come from one bed. No
// seed means going back to random digits. The choice replaces the earlier one whole, so a tide has
// to be chosen after the bed.
void SurveyKeeping::ChooseSeabed(std::optional<std::uint64_t> seed) {
    if (!m_survey.Journal().Empty()) {
        throw Exception("Дно выбирается для нового упражнения, до его первого действия. Чтобы сменить "
                        "дно, начните упражнение заново.");
    }
    SoundSeabed(seed ? std::optional(SurveyRules::SeabedChoice::FromSeed(*seed)) : std::nullopt);
}

namespace {

// The SHA-256 of a file's bytes in hex, read a block at a time: a grid may be hundreds of megabytes.
std::optional<std::string> FileSha256(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // A folder is turned away here as well as a file that will not open.
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        return std::nullopt;
    }
    return hash.result().toHex().toStdString();
}

} // namespace

// Takes a depth grid from a file as the bed. All that can be refused is checked before m_grid and
// m_seabed change, so after an Exception the earlier bed is still in force.
void SurveyKeeping::ChooseGrid(const std::string& path, double errorMetres) {
    if (!m_survey.Journal().Empty()) {
        throw Exception("Дно выбирается для нового упражнения, до его первого действия. Чтобы сменить "
                        "дно, начните упражнение заново.");
    }
    const auto refuse = [&](const std::string& problem) {
        return Exception("Не удалось взять сетку глубин «" + path + "»: " + problem);
    };
    const std::optional<std::string> sha = FileSha256(path);
    if (!sha) {
        throw refuse("файл не читается");
    }
    TGridReading reading = ReadDepthGrid(path, m_ground.crs);
    if (!reading.grid) {
        throw refuse(reading.problem);
    }
    const QFileInfo info(QString::fromStdString(path));
    SurveyRules::SeabedChoice choice;
    choice.seed = 1;
    // The name, the full path and the hash go with the choice so that SoundSeabed can find the
    // grid again, at its old place or beside the exercise's file, and know it for the same one.
    choice.gridName = info.fileName().toStdString();
    choice.gridPath = info.absoluteFilePath().toStdString();
    choice.gridSha256 = *sha;
    choice.gridError = errorMetres;
    m_grid = std::move(reading.grid);
    m_seabed = std::move(choice);
    SoundGrid();
}

// Sets the tide over the chosen bed, or takes it away when given none. It needs a bed and an empty
// journal.
void SurveyKeeping::ChooseTide(std::optional<SurveyRules::Tide> tide) {
    // Taking the tide away where there is no bed changes nothing, so it passes even in an exercise
    // already begun.
    if (!m_seabed && !tide) {
        return;
    }
    if (!m_survey.Journal().Empty()) {
        throw Exception("Прилив задаётся для нового упражнения, до его первого действия. Чтобы сменить "
                        "прилив, начните упражнение заново.");
    }
    if (!m_seabed) {
        throw Exception("Прилив поднимает воду над морским дном: выберите морское дно из числа или сетку "
                        "глубин, а потом прилив.");
    }
    m_seabed->tide = std::move(tide);
    // The depth source was given its tide when it was made, so a change of tide takes a new
    // source.
    if (m_seabed->IsGrid()) {
        SoundGrid();
    } else {
        m_survey.SetDepthSource(std::make_unique<SurveyRules::SeabedDepth>(
            SurveyRules::Seabed(m_seabed->parameters), m_survey.StartLayout().sheet, m_seabed->tide));
    }
}

// Uses no state of the object: it only reads and checks the file, and ChooseTide is what puts a
// tide in force. An unreadable file, one over the limit or a malformed curve ends in an Exception
// that names the path.
std::vector<SurveyRules::TidePoint> SurveyKeeping::ReadTideFile(const std::string& path) {
    const auto refuse = [&](const std::string& problem) {
        return Exception("Не удалось взять кривую прилива «" + path + "»: " + problem);
    };
    const TLimitedFile file = ReadLimitedFile(path, kTideFileLimit);
    if (!file.problem.empty()) {
        throw refuse(file.problem);
    }
    TideCurveReading reading =
        ReadTideCurve(std::string_view(file.bytes.constData(), std::size_t(file.bytes.size())));
    if (!reading.Problem.empty()) {
        throw refuse(reading.Problem);
    }
    // A member of a local is not moved on return by itself, hence the explicit move.
    return std::move(reading.Curve);
}

// Makes the grid the survey's depth source, by the frame and tide now in force. Both m_grid and
// m_seabed must be set. They are kept in step for this: a grid choice whose file cannot be found
// is dropped by SoundSeabed, and a seeded bed clears m_grid.
void SurveyKeeping::SoundGrid() {
    // Every depth in the journal came from this grid, which is chosen before the first event.
    const SurveyJournal& journal = m_survey.Journal();
    std::uint64_t drawn = 0;
    for (std::size_t i = 0; i < journal.Size(); ++i) {
        // Events without a depth are not counted: a journal of five events, two of them with a
        // depth, gives 2.
        drawn += journal[i].depth != JournalEvent::kNoDepth ? 1 : 0;
    }
    m_survey.SetDepthSource(
        std::make_unique<SurveyRules::GridDepth>(m_grid, m_ground, m_survey.StartLayout().sheet,
                                                 m_seabed->gridError, m_seabed->seed, drawn, m_seabed->tide));
}

// Puts a bed in force, replacing whatever was there: a grid, a bed made from parameters, or none,
// when the survey is left without a depth source. It does not look at the journal, because
// TakeAlong calls it for exercises that already have events; the check for an empty journal is in
// ChooseSeabed.
void SurveyKeeping::SoundSeabed(std::optional<SurveyRules::SeabedChoice> choice) {
    m_seabed = std::move(choice);
    m_grid.reset();
    if (m_seabed && m_seabed->IsGrid()) {
        // Where it was when the exercise was run, else beside the exercise's file; only the very bytes.
        std::vector<std::string> places{m_seabed->gridPath};
        // The path is empty when there is no exercise file to look beside. For a file in folder A
        // and a grid named bed.tif, the second place is bed.tif in A.
        if (!m_openingPath.empty()) {
            places.push_back(QFileInfo(QString::fromStdString(m_openingPath))
                                 .absoluteDir()
                                 .filePath(QString::fromStdString(m_seabed->gridName))
                                 .toStdString());
        }
        for (const std::string& place : places) {
            // A place that cannot be read gives no hash, which never equals the recorded one, so
            // it is passed over like a changed file. A file that matches but does not read as a
            // grid also lets the search go on.
            if (FileSha256(place) == m_seabed->gridSha256) {
                TGridReading reading = ReadDepthGrid(place, m_ground.crs);
                if (reading.grid) {
                    m_grid = std::move(reading.grid);
                    break;
                }
            }
        }
        if (!m_grid) {
            // Copied out first, because the name lives in the choice that the next line destroys.
            const std::string name = m_seabed->gridName;
            m_seabed.reset();
            m_survey.SetDepthSource(nullptr);
            ReportError(Exception("Сетка глубин «" + name +
                                  "», по которой шло упражнение, не найдена ни там, где "
                                  "была, ни рядом с файлом упражнения, или изменилась. Упражнение открыто с "
                                  "записанными глубинами; следующие промеры — случайная цифра."));
            return;
        }
        SoundGrid();
        return;
    }
    if (m_seabed) {
        m_survey.SetDepthSource(std::make_unique<SurveyRules::SeabedDepth>(
            SurveyRules::Seabed(m_seabed->parameters), m_survey.StartLayout().sheet, m_seabed->tide));
    } else {
        m_survey.SetDepthSource(nullptr);
    }
}

// The dialog only gathers the choice; ChooseSeabed, ChooseGrid and ChooseTide judge it, and their
// refusals come back as Exceptions. It is built once, and each showing passes it the seed, grid
// path and tide in force.
void SurveyKeeping::ShowSeabed() {
    if (!m_seabedDialog) {
        m_seabedDialog = std::make_unique<TSeabedDialog>(
            m_form, [this](std::optional<std::uint64_t> seed) { ChooseSeabed(seed); },
            [this](const std::string& path, double error) { ChooseGrid(path, error); },
            [this]() -> std::optional<std::string> {
                TFileRequest request;
                request.Title = "Сетка глубин";
                request.Filters = {"Сетки глубин (*.tif *.tiff *.asc *.bag)", "Все файлы (*)"};
                return ChooseFileToOpen(*m_dialogs, NativeWidget(&m_form), request);
            },
            TSeabedDialog::Tides{
                [this](std::optional<SurveyRules::Tide> tide) { ChooseTide(std::move(tide)); },
                [](const std::string& path) { return ReadTideFile(path); },
                [this]() -> std::optional<std::string> {
                    TFileRequest request;
                    request.Title = "Кривая прилива";
                    request.Filters = {"Кривые прилива (*.csv *.txt)", "Все файлы (*)"};
                    return ChooseFileToOpen(*m_dialogs, NativeWidget(&m_form), request);
                }});
    }
    m_seabedDialog->Show(SeabedSeed(), m_seabed && m_seabed->IsGrid() ? m_seabed->gridPath : std::string(),
                         m_seabed ? m_seabed->tide : std::nullopt);
}

// [SECTION] A class

void SurveyKeeping::JoinClass(const Classroom::ClassAddress& address, const std::string& trainee,
                              const std::string& password) {
    // Leaving first puts the window's own caption back, so the line below does not store one that
    // still carries the mark of an earlier class.
    LeaveClass();
    m_ownCaption = m_form.Caption();
    const auto mark = [this](const std::string& text) {
        // The mark starts " — ": what the state dialog shows is the rest.
        const std::string dash = " — ";
        // A text " — гидро-1" shows as "гидро-1" in the dialog, while the caption gets it with the
        // dash. Only a dash at the very start is cut; other text goes through unchanged.
        m_classMark = text.rfind(dash, 0) == 0 ? text.substr(dash.size()) : text;
        m_form.SetCaption(m_ownCaption + text);
        if (m_classDialog) {
            m_classDialog->Update(m_classMark);
        }
    };
    // The class reads the exercise through callbacks, so it sees the present journal and model and
    // not copies made at joining. A plan it sends goes through SetPlan like one opened by the
    // user.
    m_class = std::make_unique<TClassJoin>(
        address, trainee, password,
        TWindowInClass{[this]() -> const SurveyJournal& { return m_survey.Journal(); },
                       [this] { return m_survey.Resets(); },
                       [this]() -> const SurveyRules::ExerciseModel& { return m_survey.Model(); },
                       [this] { return HeaderNow(); }, mark,
                       [this](const SurveyRules::SurveyPlan& plan) { SetPlan(plan); }});
}

// Checks the typed address, name and password in that order before the other overload runs. As
// that one leaves the present class first, a mistake caught here keeps the trainee in the class
// already joined.
void SurveyKeeping::JoinClass(const std::string& address, const std::string& trainee,
                              const std::string& password) {
    const Classroom::AddressReading reading = Classroom::ReadClassAddress(address);
    if (!reading.address) {
        throw Exception("Адрес занятия «" + address +
                        "» не подходит: нужен вид mqtt://УЗЕЛ/ЗАНЯТИЕ или mqtt://УЗЕЛ:ПОРТ/ЗАНЯТИЕ, "
                        "например mqtt://192.168.1.10/гидро-1");
    }
    const std::string problem = Classroom::NameProblem(trainee);
    if (!problem.empty()) {
        throw Exception("Имя курсанта «" + trainee + "» не подходит: " + problem);
    }
    if (password.empty()) {
        throw Exception("Введите пароль курсанта «" + trainee + "», выданный руководителем занятия.");
    }
    JoinClass(*reading.address, trainee, password);
}

void SurveyKeeping::LeaveClass() {
    if (!m_class) {
        return;
    }
    // The connection goes before the mark is cleared, so a mark it might still set while ending is
    // wiped by the lines that follow.
    m_class.reset();
    m_classMark.clear();
    m_form.SetCaption(m_ownCaption);
    if (m_classDialog) {
        m_classDialog->Update(m_classMark);
    }
}

void SurveyKeeping::ShowClassJoin() {
    if (!m_classDialog) {
        m_classDialog = std::make_unique<TClassJoinDialog>(
            m_form,
            [this](const TClassJoinDialog::Choice& choice) {
                JoinClass(choice.address, choice.trainee, choice.password);
            },
            [this] { LeaveClass(); });
    }
    // The mark is empty outside a class, so the same dialog serves for joining and for showing the
    // state of a class already joined.
    m_classDialog->Show(m_classMark);
}
