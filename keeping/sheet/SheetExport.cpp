#include "SheetExport.h"

#include "CommandBinding.h"

#include "Dispatch.h"
#include "Exception.h"
#include "NativeWidget.h"
#include "NumberTexts.h"
#include "QtBridge.h"
#include "SaveFiles.h"
#include "Saving.h"
#include "SheetScene.h"
#include "TForm.h"

#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <initializer_list>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

struct SheetFilter {
    const char* text;
    TSheetFormat format;
    TTracingPlacement placement;
};

const SheetFilter kFilters[] = {
    {"PDF: карта и калька на отдельных страницах (*.pdf)", TSheetFormat::Pdf, TTracingPlacement::SecondPage},
    {"PDF: калька поверх карты (*.pdf)", TSheetFormat::Pdf, TTracingPlacement::OverChart},
    {"PNG: калька под картой (*.png)", TSheetFormat::Png, TTracingPlacement::SecondPage},
    {"PNG: калька поверх карты (*.png)", TSheetFormat::Png, TTracingPlacement::OverChart},
    {"SVG: калька под картой (*.svg)", TSheetFormat::Svg, TTracingPlacement::SecondPage},
    {"SVG: калька поверх карты (*.svg)", TSheetFormat::Svg, TTracingPlacement::OverChart},
};

// A job shorter than this shows no progress at all.
constexpr int kQuietMs = 500;
// Items copied in one turn of the event loop, some milliseconds' work.
constexpr size_t kCopySlice = 40000;

// Texts go on one line in the title block.
std::string OneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

// Cancels the job when the window closes: the program may end right after, and a file finished then
// would be one the user walked away from.
class CloseWatch : public QObject {
public:
    explicit CloseWatch(std::function<void()> onClose) : m_onClose(std::move(onClose)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            m_onClose();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClose;
};

// A sheet's copy and its file's pages came and went on the job's thread, whose freed memory the C
// library keeps for that thread's later use; a trainer left open through a lesson gives it back.
void GiveBackFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

namespace {
std::function<void()> g_jobFault;
} // namespace

void SetSheetJobFaultForTesting(std::function<void()> fault) {
    g_jobFault = std::move(fault);
}

struct TSheetExport::Job {
    TJobProgress progress;
    std::unique_ptr<TSheetCopy> copy;
    std::shared_ptr<const TSheetScene> scene;
    // Runs on the job's thread; returns what to tell the user, or nothing.
    std::function<std::string(const TSheetScene&, TJobProgress&)> work;
    std::string failure;
    // The file a save from the dialog writes; its folder is where the next dialog opens once written.
    std::string savedPath;
    std::unique_ptr<QThread> thread;
    // Qt objects of the window's thread; let go of with deleteLater, as the job may end inside a slot
    // of theirs.
    QPointer<QProgressDialog> dialog;
    QPointer<QTimer> ticker;
    QPointer<QTimer> copying;

    ~Job() {
        // Their slots hold this job, which is gone before a nested event loop (the error box's) would
        // let them go.
        for (QTimer* timer : {ticker.data(), copying.data()}) {
            if (timer) {
                timer->stop();
            }
        }
        for (QObject* object : std::initializer_list<QObject*>{dialog, ticker, copying}) {
            if (object) {
                object->disconnect();
                object->deleteLater();
            }
        }
        // Reset first: a dialog hidden before its own timer showed it would show then, beside the box
        // that reports the job's end, whose loop holds off the dialog's deletion.
        if (dialog) {
            dialog->reset();
            dialog->hide();
        }
    }
};

TSheetExport::TSheetExport(TForm& form, TSheetContent content)
    : m_form(form), m_content(std::move(content)), m_dialogs(&SystemFileDialogs()),
      m_closeWatch(std::make_unique<CloseWatch>([this] { Cancel(); })) {
    NativeWidget(&m_form)->installEventFilter(m_closeWatch.get());
}

TSheetExport::~TSheetExport() {
    Cancel();
    if (QWidget* window = NativeWidget(&m_form)) {
        window->removeEventFilter(m_closeWatch.get());
    }
}

TSheetTitle TSheetExport::Title() const {
    TSheetTitle title;
    title.program = m_form.Caption();
    title.version = LOVREMINA_VERSION;
    title.when = FromQt(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    title.trainee = OneLine(m_trainee);
    title.summary = m_content.Summary ? OneLine(m_content.Summary()) : std::string();
    // Every page names the trainee, so that a loose page of the debrief still says whose it is.
    title.line = title.program + (title.trainee.empty() ? "" : " — " + title.trainee) + " — " + title.when;
    if (!title.summary.empty()) {
        title.line += " — " + title.summary;
    }
    return title;
}

bool TSheetExport::AskTrainee() {
    const std::optional<std::string> name = m_dialogs->AskText(
        NativeWidget(&m_form), "Обучаемый", "Фамилия и имя обучаемого (можно не указывать):", m_trainee);
    if (!name) {
        return false;
    }
    m_trainee = *name;
    return true;
}

void TSheetExport::RefuseWhileBusy() const {
    if (Busy()) {
        throw Exception(
            "Карта ещё сохраняется или печатается. Дождитесь конца или нажмите «Отмена» в окне хода "
            "работы.");
    }
}

void TSheetExport::Write(const std::string& path, TSheetFormat format, TTracingPlacement placement) {
    RefuseWhileBusy();
    auto job = std::make_unique<Job>();
    job->copy = std::make_unique<TSheetCopy>(m_content, Title());
    job->work = [path, format, placement, paper = LocalPaper()](const TSheetScene& scene,
                                                                TJobProgress& progress) {
        // A job cancelled after its writer's last look at the flag is no file either: WriteWhole looks
        // again before the old file is replaced.
        const TWriteOutcome outcome = WriteWhole(
            path,
            [&](QIODevice& device) {
                switch (format) {
                case TSheetFormat::Png:
                    return WritePng(device, scene, placement, progress, paper);
                case TSheetFormat::Svg:
                    return WriteSvg(device, scene, placement, progress, paper);
                case TSheetFormat::Pdf:
                    return WritePdf(device, scene, placement, progress, paper);
                }
                return false;
            },
            &progress.cancelled);
        return outcome.Written || progress.cancelled ? std::string() : NotSavedText(path, "карту", outcome);
    };
    job->savedPath = path;
    Start(std::move(job), "Сохранение карты в «" + FromQt(QFileInfo(ToQt(path)).fileName()) + "»…");
}

void TSheetExport::Save() {
    RefuseWhileBusy();
    if (!AskTrainee()) {
        return;
    }
    TFileRequest request;
    request.Title = "Сохранить карту";
    for (const SheetFilter& filter : kFilters) {
        request.Filters.emplace_back(filter.text);
    }
    request.FileName = "карта.pdf";
    const std::optional<TFileChoice> choice = ChooseFileToSave(*m_dialogs, NativeWidget(&m_form), request);
    if (!choice) {
        return;
    }
    const SheetFilter& filter = kFilters[std::clamp(choice->Filter, 0, int(std::size(kFilters)) - 1)];
    static const char* const suffixes[] = {"png", "svg", "pdf"};
    const std::string path = WithSuffix(choice->Path, suffixes[int(filter.format)], {"png", "svg", "pdf"});
    // A name that says its format wins over the filter's, which then only says where the tracing goes.
    const QString named = QFileInfo(ToQt(path)).suffix().toLower();
    TSheetFormat format = filter.format;
    for (int i = 0; i < 3; ++i) {
        if (named == QLatin1String(suffixes[i])) {
            format = TSheetFormat(i);
        }
    }
    if (MayReplace(*m_dialogs, NativeWidget(&m_form), path)) {
        Write(path, format, filter.placement);
    }
}

void TSheetExport::Print() {
    RefuseWhileBusy();
    if (!AskTrainee()) {
        return;
    }
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(ToQt(m_form.Caption()));
    {
        // The sheet's area is copied at once; the items, which it does not need, are left alone.
        const TSheetCopy layout(m_content, {});
        const QPageLayout suited =
            SheetPageLayout(layout.Sheet(), TSheetPaper{printer->pageLayout().pageSize().id(), {}});
        printer->setPageOrientation(suited.orientation());
        printer->setPageMargins(suited.margins(), QPageLayout::Millimeter);
    }
    if (!m_dialogs->ChoosePrinter(NativeWidget(&m_form), *printer)) {
        return;
    }
    // The pages asked for in the dialog; all of them when no range was given.
    const int first = printer->printRange() == QPrinter::PageRange ? printer->fromPage() : 1;
    const int last = printer->printRange() == QPrinter::PageRange ? printer->toPage() : 0;
    const std::string target =
        FromQt(printer->outputFileName().isEmpty() ? printer->printerName() : printer->outputFileName());
    // The vessel went on while the dialog was open: print what is plotted now.
    auto job = std::make_unique<Job>();
    job->copy = std::make_unique<TSheetCopy>(m_content, Title());
    job->work = [printer, target, first, last, creator = ToQt(m_form.Caption())](
                    const TSheetScene& scene, TJobProgress& progress) -> std::string {
        // A range that starts past the sheet's last page would print nothing, and a file of no pages
        // is no print-out. One that runs past it prints the pages there are.
        const int pages = PageCount(scene, TTracingPlacement::SecondPage,
                                    printer->pageLayout().paintRect(QPageLayout::Millimeter).size());
        if (first > pages) {
            return "Карта не напечатана: страниц в ней " + std::to_string(pages) + ", а выбраны страницы с " +
                   std::to_string(first) + " по " + std::to_string(std::max(first, last)) + ".";
        }
        if (!printer->outputFileName().isEmpty()) {
            // Printing to a file ("Print to File (PDF)") writes the file in place, so a full disk would
            // leave a broken file where the old one was. The same pages go through the whole-file
            // write instead, drawn by a PDF writer with the layout, resolution and names the dialog
            // left on the printer. (It has no grey-scale setting in this Qt, and needs none: the
            // sheet's colours are greys.) The print dialog asked already whether to replace the file,
            // about the name it writes.
            const TWriteOutcome outcome = WriteWhole(
                target,
                [&](QIODevice& device) {
                    PdfStream::Settings settings;
                    settings.layout = printer->pageLayout();
                    settings.dotsPerInch = printer->resolution();
                    settings.title = printer->docName();
                    settings.creator = printer->creator().isEmpty() ? creator : printer->creator();
                    return WritePdf(device, settings, scene, TTracingPlacement::SecondPage, progress, first,
                                    last);
                },
                &progress.cancelled);
            if (outcome.Written || progress.cancelled) {
                return {};
            }
            return FailureText("Не удалось напечатать карту в файл «" + target + "»", outcome);
        }
        QPainter painter;
        if (!painter.begin(printer.get())) {
            return "Не удалось напечатать карту на «" + target + "»: печать не началась";
        }
        const bool painted =
            PaintPages(painter, *printer, scene, TTracingPlacement::SecondPage, progress, first, last);
        if (progress.cancelled) {
            printer->abort();
            return {};
        }
        if (!painter.end() || !painted) {
            return "Не удалось напечатать карту на «" + target + "»: печать прервана";
        }
        return {};
    };
    Start(std::move(job), "Печать карты…");
}

void TSheetExport::Start(std::unique_ptr<Job> job, const std::string& doing) {
    QWidget* window = NativeWidget(&m_form);
    m_job = std::move(job);
    Job& j = *m_job;
    j.dialog = new QProgressDialog(ToQt(doing), QStringLiteral("Отмена"), 0, 1000, window);
    j.dialog->setWindowTitle(ToQt(m_form.Caption()));
    j.dialog->setWindowModality(Qt::NonModal);
    j.dialog->setAutoClose(false);
    j.dialog->setAutoReset(false);
    j.dialog->setMinimumDuration(kQuietMs);
    j.dialog->setValue(0);
    // Every way in from the loop (the button, the timers, the thread's end) goes through the dispatch,
    // so whatever it meets ends in the one box and the exercise goes on.
    ConnectCommand(j.dialog.data(), &QProgressDialog::canceled, m_closeWatch.get(), [this, started = &j] {
        if (m_job.get() == started && !started->thread) {
            Cancel(); // still copying, on this thread
        } else if (m_job.get() == started) {
            started->progress.cancelled = true;
        }
    });
    j.ticker = new QTimer(m_closeWatch.get());
    j.ticker->setInterval(100);
    ConnectCommand(j.ticker.data(), &QTimer::timeout, m_closeWatch.get(), [&j] {
        const long total = std::max(1L, j.progress.total.load());
        j.dialog->setValue(int(std::min(999L, j.progress.done.load() * 1000 / total)));
    });
    j.ticker->start();
    // The copy goes on a slice a turn; once whole, the job's thread takes it.
    j.copying = new QTimer(m_closeWatch.get());
    j.copying->setInterval(0);
    ConnectCommand(j.copying.data(), &QTimer::timeout, m_closeWatch.get(), [this, started = &j] {
        if (m_job.get() == started && started->copy->Continue(kCopySlice)) {
            Copied();
        }
    });
    j.copying->start();
}

void TSheetExport::Copied() {
    Job& j = *m_job;
    j.copying->stop();
    j.scene = std::make_shared<const TSheetScene>(j.copy->Take());
    j.copy.reset();
    // Nothing may escape the job's thread, where no one would catch it and the program, with the
    // trainee's exercise, would end: whatever the writers throw is the job's failure, told in the box.
    // The writes are whole or nothing, so the old file is as it was.
    j.thread.reset(QThread::create([&j] {
        try {
            if (g_jobFault) {
                g_jobFault();
            }
            j.failure = j.work(*j.scene, j.progress);
        } catch (const std::exception& error) {
            j.failure = "Карта не сохранена и не напечатана: " + std::string(error.what());
        } catch (...) {
            j.failure = "Карта не сохранена и не напечатана: непредвиденная ошибка";
        }
    }));
    // The thread's object lives here, so its end is heard on the window's thread. A job cancelled
    // meanwhile is gone, and its end is not this one's.
    ConnectCommand(j.thread.get(), &QThread::finished, m_closeWatch.get(), [this, started = &j] {
        if (m_job.get() == started) {
            Finished();
        }
    });
    j.thread->start();
}

void TSheetExport::Finished() {
    std::unique_ptr<Job> job = std::move(m_job);
    job->thread->wait();
    const bool cancelled = job->progress.cancelled;
    const std::string failure = job->failure;
    const std::string savedPath = job->savedPath;
    job.reset();
    GiveBackFreedMemory();
    if (cancelled) {
        return;
    }
    if (!failure.empty()) {
        const Exception error(failure);
        ReportError(error);
    } else if (!savedPath.empty()) {
        RememberFolder(savedPath);
    }
}

void TSheetExport::Cancel() {
    if (!m_job) {
        return;
    }
    std::unique_ptr<Job> job = std::move(m_job);
    job->progress.cancelled = true;
    if (job->thread) {
        job->thread->wait();
    }
    job.reset();
    GiveBackFreedMemory();
}
