// Saving and opening an exercise file: the keeper's part, between the dialogs and the file format.

#include "SurveyKeeping.h"

#include "Dispatch.h"
#include "Exception.h"
#include "ExerciseFile.h"
#include "NativeWidget.h"
#include "SaveFiles.h"
#include "Saving.h"
#include "Survey.h"
#include "TForm.h"

#include <QDateTime>
#include <QIODevice>
#include <QTimer>

#ifndef LOVREMINA_VERSION
#error "the build sets LOVREMINA_VERSION"
#endif

namespace {

const char* const kExerciseFilter = "Упражнение Ловремины (*.lovremina)";

// Shared by OpenExercise and OpenAtStart, so both report a bad file in the same words.
std::string CannotOpen(const std::string& path, const std::string& problem) {
    return "Не удалось открыть упражнение «" + path + "»: " + problem;
}

} // namespace

void SurveyKeeping::SaveExercise() {
    TFileRequest request;
    request.Title = "Сохранить упражнение";
    request.Filters = {kExerciseFilter};
    request.FileName = "упражнение.lovremina";
    const std::optional<TFileChoice> choice = ChooseFileToSave(*m_dialogs, NativeWidget(&m_form), request);
    if (!choice || choice->Path.empty()) {
        return;
    }
    const std::string path = WithSuffix(choice->Path, "lovremina", {"lovremina"});
    if (!MayReplace(*m_dialogs, NativeWidget(&m_form), path)) {
        return;
    }
    const SurveyJournal& journal = m_survey.Journal();
    // The header is gathered after the dialogs have closed, so its time is that of the save and
    // not of the request.
    const ExerciseHeader header = HeaderNow();
    const std::string text = ExerciseFileText(journal, header);
    // Counted together with the text, before writing, so m_savedEvents states exactly what the
    // file holds. OpenExercise compares it with the journal's size to find unsaved actions.
    const std::size_t events = journal.Size();
    if (SaveWhole(path, "упражнение", [&](QIODevice& device) {
            // A short write counts as a failure, and so does the -1 that QIODevice returns on an
            // error; the exercise then remains unsaved.
            return device.write(text.data(), static_cast<qint64>(text.size())) ==
                   static_cast<qint64>(text.size());
        })) {
        m_savedEvents = events;
        RecoverySaved();
    }
}

void SurveyKeeping::OpenExercise() {
    QWidget* parent = NativeWidget(&m_form);
    // Any difference in count means unsaved actions: 12 events with 10 saved asks first, 12 with
    // 12 goes straight to the dialog.
    if (m_survey.Journal().Size() != m_savedEvents &&
        !m_dialogs->ConfirmYesNo(parent, "Открыть упражнение",
                                 "В этом упражнении есть несохранённые действия. Открыть другое и "
                                 "оставить их несохранёнными?")) {
        return;
    }
    TFileRequest request;
    request.Title = "Открыть упражнение";
    request.Filters = {kExerciseFilter, "Все файлы (*)"};
    const std::optional<std::string> path = ChooseFileToOpen(*m_dialogs, parent, request);
    if (!path || path->empty()) {
        return;
    }
    // Nothing of this exercise changes until the whole file has been read and checked.
    const ExerciseReading reading = ReadExerciseFile(*path);
    if (!reading.Journal) {
        ReportError(Exception(CannotOpen(*path, reading.Problem)));
        return;
    }
    // Set only once the file has proved readable, and before OnOpened runs, so the handler finds
    // it in place.
    m_openingPath = *path;
    if (OnOpened) {
        OnOpened({*reading.Journal, reading.Header.Plan, reading.Header.Trainee, reading.Header.Ground,
                  reading.Header.Seabed});
    }
}

// Replays a journal into this window's survey. The flag tells the recovery handler in OnJournaled
// not to sync at each replayed fix or end of line; one sync of the whole follows at the end.
void SurveyKeeping::Adopt(const SurveyJournal& journal) {
    m_adopting = true;
    try {
        m_survey.Open(journal);
    } catch (...) {
        // Cleared on failure too, or later fixes would go on being treated as replayed and would
        // not be synced at once.
        m_adopting = false;
        throw;
    }
    m_adopting = false;
    // Replayed events count as saved, so the question in OpenExercise comes up only after further
    // actions.
    m_savedEvents = m_survey.Journal().Size();
    // A grid's errors go on from the soundings the opened exercise has taken.
    if (m_grid) {
        SoundGrid();
    }
    // The opened exercise goes on from here, so the recovery file holds it whole from now.
    if (m_survey.OnJournaled && !m_survey.Journal().Empty()) {
        SyncRecovery();
    }
}

void SurveyKeeping::OpenAtStart(const std::string& path) {
    const ExerciseReading reading = ReadExerciseFile(path);
    if (reading.Journal) {
        m_openingPath = path;
        // The plan, trainee, ground and sea bed are handed over before the events replay, because
        // the recovery file names the sea bed at its first event.
        TakeAlong({*reading.Journal, reading.Header.Plan, reading.Header.Trainee, reading.Header.Ground,
                   reading.Header.Seabed});
        Adopt(*reading.Journal);
        return;
    }
    // Reported from the running event loop, over the window, rather than before anything shows.
    QTimer::singleShot(0, NativeWidget(&m_form),
                       [message = CannotOpen(path, reading.Problem)] { ReportError(Exception(message)); });
}

ExerciseHeader SurveyKeeping::HeaderNow() const {
    ExerciseHeader header;
    header.Program = "lovremina " LOVREMINA_VERSION;
    const QDateTime now = QDateTime::currentDateTime();
    // The offset is fixed explicitly because Qt's ISO text leaves it out for plain local time;
    // this way the text ends in something like +03:00.
    header.Saved = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString();
    header.ClientWidth = static_cast<int>(m_form.Width());
    header.ClientHeight = static_cast<int>(m_form.Height());
    header.Trainee = Trainee();
    header.Plan = m_plan;
    header.Ground = m_ground;
    header.Seabed = m_seabed;
    return header;
}
