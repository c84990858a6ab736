#include "SaveFiles.h"

#include "QtBridge.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>

#include <algorithm>

namespace {

// The folder of the last file chosen; kept only while the program runs.
QString& LastFolder() {
    static QString folder = QDir::homePath();
    return folder;
}

class SystemDialogs : public TFileDialogs {
public:
    std::optional<TFileChoice> ChooseFileToSave(QWidget* parent, const TFileRequest& request) override {
        // Qt's own dialog rather than the desktop's: it speaks the window's language, not the desktop's.
        QStringList filters;
        for (const std::string& filter : request.Filters) {
            filters << ToQt(filter);
        }
        QString selected = filters.value(0);
        const QString path = QFileDialog::getSaveFileName(
            parent, ToQt(request.Title), QDir(ToQt(request.Folder)).filePath(ToQt(request.FileName)),
            filters.join(QStringLiteral(";;")), &selected, QFileDialog::DontUseNativeDialog);
        if (path.isEmpty()) {
            return std::nullopt;
        }
        return TFileChoice{FromQt(path), int(std::max<qsizetype>(0, filters.indexOf(selected)))};
    }

    bool ChoosePrinter(QWidget* parent, QPrinter& printer) override {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }

    std::optional<std::string> ChooseFileToOpen(QWidget* parent, const TFileRequest& request) override {
        QStringList filters;
        for (const std::string& filter : request.Filters) {
            filters << ToQt(filter);
        }
        const QString path = QFileDialog::getOpenFileName(parent, ToQt(request.Title), ToQt(request.Folder),
                                                          filters.join(QStringLiteral(";;")), nullptr,
                                                          QFileDialog::DontUseNativeDialog);
        if (path.isEmpty()) {
            return std::nullopt;
        }
        return FromQt(path);
    }

    bool ConfirmYesNo(QWidget* parent, const std::string& title, const std::string& question) override {
        return QMessageBox::question(parent, ToQt(title), ToQt(question), QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }
};

} // namespace

TFileDialogs& SystemFileDialogs() {
    static SystemDialogs dialogs;
    return dialogs;
}

std::optional<TFileChoice> ChooseFileToSave(TFileDialogs& dialogs, QWidget* parent, TFileRequest request) {
    request.Folder = FromQt(LastFolder());
    std::optional<TFileChoice> choice = dialogs.ChooseFileToSave(parent, request);
    if (choice && !choice->Path.empty()) {
        LastFolder() = QFileInfo(ToQt(choice->Path)).absolutePath();
    }
    return choice;
}

std::optional<std::string> ChooseFileToOpen(TFileDialogs& dialogs, QWidget* parent, TFileRequest request) {
    request.Folder = FromQt(LastFolder());
    std::optional<std::string> path = dialogs.ChooseFileToOpen(parent, request);
    if (path && !path->empty()) {
        LastFolder() = QFileInfo(ToQt(*path)).absolutePath();
    }
    return path;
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

TWriteOutcome WriteWhole(const std::string& path, const std::function<bool(QIODevice&)>& write) {
    // The system's error number is taken right where a step fails, before Qt does anything else: Qt's
    // own text for it may be missing or untranslated ("Unknown error").
    QSaveFile file(ToQt(path));
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        return {false, FromQt(file.errorString()), errno};
    }
    // QSaveFile's commit does not look at errors of the final flush, so a write cut short by a full
    // disk would replace the old file with a truncated one: flush first and check.
    errno = 0;
    if (!write(file) || !file.flush() || file.error() != QFileDevice::NoError) {
        const int code = errno;
        const std::string reason = file.error() != QFileDevice::NoError ? FromQt(file.errorString()) : "";
        file.cancelWriting();
        return {false, reason, code};
    }
    errno = 0;
    if (!file.commit()) {
        return {false, FromQt(file.errorString()), errno};
    }
    return {true, {}, 0};
}
