/*
 * Turns the outcome of a whole-file write into a yes or no for the caller and a Russian sentence
 * for the user. SaveWhole hands its callback to WriteWholeOrSay, which runs WriteWhole and reports
 * a failure as the caller's text, a colon and the reason. FailureText and NotSavedText build the
 * same kind of sentence without reporting it. The reason comes from one function throughout, so a
 * failure reads alike whichever way it is shown.
 */
#include "Saving.h"

#include "Dispatch.h"
#include "Exception.h"
#include "SaveFiles.h"

#include <cerrno>

namespace {

// The reason in the window's language. Qt words only a few system errors itself, so the common ones
// of a save are worded here; any other keeps the system's own words.
std::string ReasonOf(const TWriteOutcome& outcome) {
    // What lies at the path is looked at before the error code, because it names the obstacle more
    // exactly. Nothing, File and Unknown explain no failure, so they go on to the code.
    switch (outcome.Target) {
    case TPathKind::Folder:
        return "по этому пути лежит папка";
    case TPathKind::SymbolicLink:
        return "по этому пути лежит символическая ссылка, а не файл; сохраните в сам файл, на который она "
               "указывает, или под другим именем";
    case TPathKind::Fifo:
        return "по этому пути лежит именованный канал, а не файл";
    case TPathKind::Device:
        return "по этому пути лежит устройство, а не файл";
    case TPathKind::Socket:
        return "по этому пути лежит сокет, а не файл";
    case TPathKind::Nothing:
    case TPathKind::File:
    case TPathKind::Unknown:
        break;
    }
    switch (outcome.Error) {
    case ENOSPC:
        return "на диске нет места";
    case EDQUOT:
        return "превышена дисковая квота";
    case EFBIG:
        return "файл больше, чем позволено";
    case EACCES:
    case EPERM:
        return "нет прав на запись";
    case EROFS:
        return "диск доступен только для чтения";
    case ENOENT:
        return "нет такого файла или папки";
    case ENOTDIR:
        return "часть пути — файл, а не папка";
    case EISDIR:
        return "по этому пути лежит папка";
    case ENAMETOOLONG:
        return "слишком длинное имя";
    case EIO:
        return "ошибка ввода-вывода";
    default:
        break;
    }
    // Reached for a code that has no wording above. An empty reason or a bare "unknown error"
    // would tell the user nothing, so a general sentence takes its place.
    if (outcome.Reason.empty() || outcome.Reason == "Unknown error" ||
        outcome.Reason == "Неизвестная ошибка") {
        return "запись не удалась";
    }
    return outcome.Reason;
}

} // namespace

bool MayReplace(TFileDialogs& dialogs, QWidget* parent, const std::string& path) {
    // The order matters: || stops at a path that holds no plain file, so no question is asked
    // about it.
    return KindOfPath(path) != TPathKind::File || dialogs.AskReplace(parent, path);
}

bool SaveWhole(const std::string& path, const std::string& what,
               const std::function<bool(QIODevice&)>& write) {
    const bool written = WriteWholeOrSay(path, "Не удалось сохранить " + what + " в «" + path + "»", write);
    // A failed save leaves the remembered folder as it was.
    if (written) {
        RememberFolder(path);
    }
    return written;
}

bool WriteWholeOrSay(const std::string& path, const std::string& failure,
                     const std::function<bool(QIODevice&)>& write) {
    const TWriteOutcome outcome = WriteWhole(path, write);
    if (!outcome.Written) {
        ReportError(Exception(failure + ": " + ReasonOf(outcome)));
    }
    return outcome.Written;
}

std::string FailureText(const std::string& failure, const TWriteOutcome& outcome) {
    return failure + ": " + ReasonOf(outcome);
}

std::string NotSavedText(const std::string& path, const std::string& what, const TWriteOutcome& outcome) {
    return "Не удалось сохранить " + what + " в «" + path + "»: " + ReasonOf(outcome);
}
