#include "SaveFiles.h"

#include "Exception.h"
#include "QtBridge.h"
#include "TApplication.h"
#include "testing/SaveFilesForTests.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

std::function<std::optional<TFileChoice>(const TFileRequest&)>& TestAnswer() {
    static std::function<std::optional<TFileChoice>(const TFileRequest&)> answer;
    return answer;
}

// The folder of the last file chosen; kept only while the program runs.
QString& LastFolder() {
    static QString folder = QDir::homePath();
    return folder;
}

} // namespace

void AnswerSaveDialogsForTests(std::function<std::optional<TFileChoice>(const TFileRequest&)> answer) {
    TestAnswer() = std::move(answer);
}

std::optional<TFileChoice> ChooseFileToSave(QWidget* parent, TFileRequest request) {
    request.Folder = FromQt(LastFolder());
    std::optional<TFileChoice> choice;
    if (TestAnswer()) {
        choice = TestAnswer()(request);
    } else {
        // Qt's own dialog rather than the desktop's: it speaks the window's language, not the desktop's.
        QStringList filters;
        for (const std::string& filter : request.Filters) {
            filters << ToQt(filter);
        }
        QString selected = filters.value(0);
        const QString path = QFileDialog::getSaveFileName(
            parent, ToQt(request.Title), QDir(LastFolder()).filePath(ToQt(request.FileName)),
            filters.join(QStringLiteral(";;")), &selected, QFileDialog::DontUseNativeDialog);
        if (!path.isEmpty()) {
            choice = TFileChoice{FromQt(path), int(std::max<qsizetype>(0, filters.indexOf(selected)))};
        }
    }
    if (choice && !choice->Path.empty()) {
        LastFolder() = QFileInfo(ToQt(choice->Path)).absolutePath();
    }
    return choice;
}

std::string WithSuffix(const std::string& path, const std::string& suffix,
                       const std::vector<std::string>& known) {
    const QString own = QFileInfo(ToQt(path)).suffix().toLower();
    for (const std::string& k : known) {
        if (own == ToQt(k)) {
            return path;
        }
    }
    return path + "." + suffix;
}

void ReportFailure(const std::string& message) {
    if (Application) {
        Application->HandleException(Exception(message));
    }
}

namespace {

void ReportWriteFailure(const std::string& what, const std::string& path, const QString& reason) {
    ReportFailure("Не удалось сохранить " + what + " в «" + path + "»: " + FromQt(reason));
}

} // namespace

bool WriteWhole(const std::string& path, const std::string& what,
                const std::function<bool(QIODevice&)>& write) {
    QSaveFile file(ToQt(path));
    if (!file.open(QIODevice::WriteOnly)) {
        ReportWriteFailure(what, path, file.errorString());
        return false;
    }
    // QSaveFile's commit does not look at errors of the final flush, so a write cut short by a full
    // disk would replace the old file with a truncated one: flush first and check.
    if (!write(file) || !file.flush() || file.error() != QFileDevice::NoError) {
        const QString reason =
            file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("запись не удалась");
        file.cancelWriting();
        ReportWriteFailure(what, path, reason);
        return false;
    }
    if (!file.commit()) {
        ReportWriteFailure(what, path, file.errorString());
        return false;
    }
    return true;
}
