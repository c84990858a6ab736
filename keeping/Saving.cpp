/*
 * Runs a write through WriteWhole and reports a failure to the user, returning false.
 */
#include "Saving.h"

#include "Dispatch.h"
#include "Exception.h"
#include "SaveFiles.h"

bool SaveWhole(const std::string& path, const std::string& what,
               const std::function<bool(QIODevice&)>& write) {
    const TWriteOutcome outcome = WriteWhole(path, write);
    if (!outcome.Written) {
        // An empty reason would leave the message ending at its colon.
        const std::string reason = outcome.Reason.empty() ? std::string("запись не удалась") : outcome.Reason;
        ReportError(Exception("Не удалось сохранить " + what + " в «" + path + "»: " + reason));
    }
    return outcome.Written;
}
