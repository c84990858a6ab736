/*
 * Saves the sheet to a picture or PDF file, or prints it, on a worker thread while the exercise
 * goes on. Write and Print copy the sheet on the window's thread, wrap the work in a Job and hand
 * it to Start, which shows the progress dialog and runs the thread. The current job is held in
 * m_job; the worker and the window share its atomic progress, and the failure text is read after
 * the thread has ended. A job leaves through Finished or, when the window closes or this object
 * goes, through Cancel.
 */
#include "SheetExport.h"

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
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace {

struct SheetFilter {
    const char* text;
    TSheetFormat format;
    TTracingPlacement placement;
};

// Save finds the format and the placement by the index of the chosen entry, so the dialog's
// filters must be listed in this same order.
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
        // The event is not swallowed: the window still gets it, after the callback has stopped the
        // job.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClose;
};

} // namespace

// Members go in reverse order, so the ticker and the dialog, whose callbacks point into the job,
// are destroyed before the progress they use. The thread must have been waited for before a Job is
// destroyed, because the worker holds references to progress and failure.
struct TSheetExport::Job {
    TJobProgress progress;
    // Runs on the job's thread; returns what to tell the user, or nothing.
    std::function<std::string(TJobProgress&)> work;
    // Written by the worker and read by the window after the wait, so it needs no lock.
    std::string failure;
    std::unique_ptr<QThread> thread;
    std::unique_ptr<QProgressDialog> dialog;
    std::unique_ptr<QTimer> ticker;
};

TSheetExport::TSheetExport(TForm& form, TSheetContent content)
    : m_form(form), m_content(std::move(content)), m_dialogs(&SystemFileDialogs()),
      m_closeWatch(std::make_unique<CloseWatch>([this] { Cancel(); })) {
    NativeWidget(&m_form)->installEventFilter(m_closeWatch.get());
}

// Cancel comes first because it waits for the worker. The window may already be gone, hence the
// null test before the filter is removed.
TSheetExport::~TSheetExport() {
    Cancel();
    if (QWidget* window = NativeWidget(&m_form)) {
        window->removeEventFilter(m_closeWatch.get());
    }
}

std::string TSheetExport::TitleLine() const {
    const std::string when =
        FromQt(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    std::string line = m_form.Caption() + " — " + when;
    if (m_content.Summary) {
        line += " — " + m_content.Summary();
    }
    return OneLine(line);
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
    auto scene = std::make_shared<TSheetScene>(CopySheet(m_content, m_form.Caption(), TitleLine()));
    // Two pixels to a chart unit, times the screen's ratio: a ratio of 1.5 gives a scale of 3.
    const double scale = 2 * NativeWidget(&m_form)->devicePixelRatioF();
    if (format == TSheetFormat::Png) {
        const TPixelSize size = PngPixelSize(*scene, placement, scale);
        // Either limit refuses the picture: 1000000 by 4000 is exactly 4000000000 pixels and
        // passes, 1000000 by 4001 does not. It is checked here, before the job starts, so that the
        // refusal is thrown to the caller at once.
        if (size.width > kMaxPngSide || size.height > kMaxPngSide ||
            size.width * size.height > kMaxPngPixels) {
            throw Exception(
                "Карта слишком велика для PNG: " + IntToStr(int(std::min<long long>(size.width, INT_MAX))) +
                " × " + IntToStr(int(std::min<long long>(size.height, INT_MAX))) +
                " точек, а PNG сохраняется не больше " + IntToStr(int(kMaxPngSide)) +
                " точек по стороне и 4000000000 точек всего. Сохраните карту в PDF или SVG.");
        }
    }
    auto job = std::make_unique<Job>();
    // Everything the worker needs is captured by value, with the scene shared, since Write returns
    // while the job is still running.
    job->work = [scene, path, format, placement, scale](TJobProgress& progress) -> std::string {
        const TWriteOutcome outcome = WriteWhole(path, [&](QIODevice& device) {
            switch (format) {
            case TSheetFormat::Png:
                return WritePng(device, *scene, placement, scale, progress);
            case TSheetFormat::Svg:
                return WriteSvg(device, *scene, placement, progress);
            case TSheetFormat::Pdf:
                return WritePdf(device, *scene, placement, progress);
            }
            return false;
        });
        // A cancelled write may return a text here too; Finished drops it when the cancelled flag
        // is set.
        return outcome.Written ? std::string() : NotSavedText(path, "карту", outcome);
    };
    Start(std::move(job), "Сохранение карты в «" + FromQt(QFileInfo(ToQt(path)).fileName()) + "»…");
}

void TSheetExport::Save() {
    RefuseWhileBusy();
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
    // The index is clamped, so one outside the table falls on the first or the last entry.
    const SheetFilter& filter = kFilters[std::clamp(choice->Filter, 0, int(std::size(kFilters)) - 1)];
    static const char* const suffixes[] = {"png", "svg", "pdf"};
    const std::string path = WithSuffix(choice->Path, suffixes[int(filter.format)], {"png", "svg", "pdf"});
    // A name that says its format wins over the filter's, which then only says where the tracing goes.
    const QString named = QFileInfo(ToQt(path)).suffix().toLower();
    TSheetFormat format = filter.format;
    // The suffixes stand in the order of TSheetFormat, so the index converts straight to the
    // format. With the filter for an SVG with the tracing below and a path ending in .png, the
    // result is a PNG with the tracing below.
    for (int i = 0; i < 3; ++i) {
        if (named == QLatin1String(suffixes[i])) {
            format = TSheetFormat(i);
        }
    }
    Write(path, format, filter.placement);
}

void TSheetExport::Print() {
    RefuseWhileBusy();
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(ToQt(m_form.Caption()));
    // This first copy serves only for its extent, so that the dialog opens with the page already
    // turned to suit the sheet.
    SetOrientation(*printer, CopySheet(m_content, {}, {}).extent);
    if (!m_dialogs->ChoosePrinter(NativeWidget(&m_form), *printer)) {
        return;
    }
    const std::string target =
        FromQt(printer->outputFileName().isEmpty() ? printer->printerName() : printer->outputFileName());
    // The vessel went on while the dialog was open: print what is plotted now.
    auto scene = std::make_shared<TSheetScene>(CopySheet(m_content, m_form.Caption(), TitleLine()));
    auto job = std::make_unique<Job>();
    job->work = [scene, printer, target](TJobProgress& progress) -> std::string {
        QPainter painter;
        if (!painter.begin(printer.get())) {
            return "Не удалось напечатать карту на «" + target + "»: печать не началась";
        }
        const bool painted = PaintPages(painter, *printer, *scene, TTracingPlacement::SecondPage, progress);
        // Cancelling is looked at before the painter's result, because a cancelled print also
        // stops short and would otherwise be told as a failure.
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
    // The lambdas below hold this reference. It stays valid when m_job is moved from, since the
    // Job itself stays at its place on the heap.
    Job& j = *m_job;
    j.dialog = std::make_unique<QProgressDialog>(ToQt(doing), QStringLiteral("Отмена"), 0, 1000, window);
    j.dialog->setWindowTitle(ToQt(m_form.Caption()));
    j.dialog->setWindowModality(Qt::NonModal);
    j.dialog->setAutoClose(false);
    j.dialog->setAutoReset(false);
    j.dialog->setMinimumDuration(kQuietMs);
    j.dialog->setValue(0);
    // Only the flag is set here: the job stays in m_job until the worker notices and its thread
    // finishes.
    QObject::connect(j.dialog.get(), &QProgressDialog::canceled, j.dialog.get(),
                     [&j] { j.progress.cancelled = true; });
    j.ticker = std::make_unique<QTimer>();
    j.ticker->setInterval(100);
    QObject::connect(j.ticker.get(), &QTimer::timeout, j.ticker.get(), [&j] {
        const long total = std::max(1L, j.progress.total.load());
        // The worker may not touch the dialog, so this timer reads its counters. The bar counts
        // thousandths: 50 done of 200 shows 250, and a complete job shows 999, short of the
        // maximum. The total is held at 1 or more to keep the division valid.
        j.dialog->setValue(int(std::min(999L, j.progress.done.load() * 1000 / total)));
    });
    j.ticker->start();
    j.thread.reset(QThread::create([&j] { j.failure = j.work(j.progress); }));
    // The thread's object lives here, so its end is heard on the window's thread.
    // A job cancelled meanwhile is gone, and its end is not this one's.
    QObject::connect(j.thread.get(), &QThread::finished, m_closeWatch.get(), [this, started = &j] {
        if (m_job.get() == started) {
            Finished();
        }
    });
    j.thread->start();
}

void TSheetExport::Finished() {
    if (!m_job) {
        return;
    }
    // The job is taken out of m_job before an error is reported, so a message on screen does not
    // hold up the next save or print.
    const std::unique_ptr<Job> job = std::move(m_job);
    // The finished signal comes shortly before the thread has really ended, and a QThread must not
    // be destroyed while it runs.
    job->thread->wait();
    job->ticker->stop();
    job->dialog->hide();
    if (!job->progress.cancelled && !job->failure.empty()) {
        ReportError(Exception(job->failure));
    }
}

void TSheetExport::Cancel() {
    if (!m_job) {
        return;
    }
    // Blocks the caller until the worker returns, which takes as long as the worker needs to
    // notice the flag. No failure is reported, and the Job is destroyed on leaving.
    const std::unique_ptr<Job> job = std::move(m_job);
    job->progress.cancelled = true;
    job->thread->wait();
}
