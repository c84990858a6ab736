#include "SaveFiles.h"

#include "QtBridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>

#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>

namespace {

// The folder of the last file saved; kept only while the program runs.
QString& LastFolder() {
    static QString folder = QDir::homePath();
    return folder;
}

// Whether a folder lies on a file system of the kernel's own making rather than on a disk: what a
// file dialog lists there are no files, and reading some of them blocks (/proc/kmsg) or acts.
bool IsPseudoFolder(const QString& folder) {
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty()) {
        return true; // gone already
    }
    // /dev is a tmpfs of devices, which its file system type cannot tell from any other tmpfs.
    if (real == QLatin1String("/dev") ||
        (real.startsWith(QLatin1String("/dev/")) && !real.startsWith(QLatin1String("/dev/shm")))) {
        return true;
    }
    struct statfs fs {};
    if (::statfs(QFile::encodeName(real).constData(), &fs) != 0) {
        return true;
    }
    static constexpr unsigned long kPseudo[] = {PROC_SUPER_MAGIC,
                                                SYSFS_MAGIC,
                                                DEVPTS_SUPER_MAGIC,
                                                DEBUGFS_MAGIC,
                                                TRACEFS_MAGIC,
                                                SECURITYFS_MAGIC,
                                                CGROUP_SUPER_MAGIC,
                                                CGROUP2_SUPER_MAGIC,
                                                BPF_FS_MAGIC,
                                                PSTOREFS_MAGIC,
                                                EFIVARFS_MAGIC,
                                                SELINUX_MAGIC,
                                                SMACK_MAGIC,
                                                BINFMTFS_MAGIC,
                                                NSFS_MAGIC,
                                                0x62656570 /* configfs */,
                                                0x65735543 /* fusectl */,
                                                0x19800202 /* mqueue */};
    return std::find(std::begin(kPseudo), std::end(kPseudo), (unsigned long)(fs.f_type)) != std::end(kPseudo);
}

// Names and draws a file by its name alone where reading it may wait. Qt's own provider tells a file's
// type, and the desktop's its icon, from its first bytes, and in /proc a read may wait for good
// (/proc/kmsg): a path typed there into the dialog's field, whose completions list the folder, held
// the window still for good. Elsewhere a file is named and drawn as the desktop does.
class CarefulIconProvider : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override {
        if (!InPseudoFolder(info)) {
            return QFileIconProvider::icon(info);
        }
        return QFileIconProvider::icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
    }

    QString type(const QFileInfo& info) const override {
        if (!InPseudoFolder(info) || info.isDir()) {
            return QFileIconProvider::type(info);
        }
        return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
    }

private:
    // A folder's files come one after another, on the dialog's thread and on the thread that gathers
    // their details: each keeps the answer for the last folder it asked about.
    static bool InPseudoFolder(const QFileInfo& info) {
        thread_local QString folder;
        thread_local bool pseudo = false;
        const QString path = info.absolutePath();
        if (path != folder) {
            folder = path;
            pseudo = IsPseudoFolder(path);
        }
        return pseudo;
    }
};

QFileIconProvider& CarefulIcons() {
    static CarefulIconProvider provider;
    return provider;
}

class SystemDialogs : public TFileDialogs {
public:
    std::optional<TFileChoice> ChooseFileToSave(QWidget* parent, const TFileRequest& request) override {
        // Qt's own dialog rather than the desktop's: it speaks the window's language, not the desktop's.
        // It asks nothing about replacing a file: it would ask about the name as typed, and the caller
        // may add a suffix to it (AskReplace).
        QStringList filters;
        for (const std::string& filter : request.Filters) {
            filters << ToQt(filter);
        }
        QFileDialog dialog(parent, ToQt(request.Title), ToQt(request.Folder),
                           filters.join(QStringLiteral(";;")));
        dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
        dialog.setIconProvider(&CarefulIcons());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.selectNameFilter(filters.value(0));
        dialog.selectFile(ToQt(request.FileName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        const QString path = dialog.selectedFiles().constFirst();
        if (path.isEmpty()) {
            return std::nullopt;
        }
        return TFileChoice{FromQt(path),
                           int(std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter())))};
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
        QFileDialog dialog(parent, ToQt(request.Title), ToQt(request.Folder),
                           filters.join(QStringLiteral(";;")));
        dialog.setOptions(QFileDialog::DontUseNativeDialog);
        dialog.setIconProvider(&CarefulIcons());
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty() ||
            dialog.selectedFiles().constFirst().isEmpty()) {
            return std::nullopt;
        }
        return FromQt(dialog.selectedFiles().constFirst());
    }

    bool ConfirmYesNo(QWidget* parent, const std::string& title, const std::string& question) override {
        return QMessageBox::question(parent, ToQt(title), ToQt(question), QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    }

    std::optional<std::string> AskText(QWidget* parent, const std::string& title, const std::string& label,
                                       const std::string& initial) override {
        bool accepted = false;
        const QString text = QInputDialog::getText(parent, ToQt(title), ToQt(label), QLineEdit::Normal,
                                                   ToQt(initial), &accepted);
        if (!accepted) {
            return std::nullopt;
        }
        return FromQt(text.trimmed());
    }

    bool AskReplace(QWidget* parent, const std::string& path) override {
        // The question Qt's file dialog asks, in its words, which Qt's translations put in the
        // window's language; the file's whole name, so the suffix added shows.
        const QString name = QFileInfo(ToQt(path)).fileName();
        const QString question =
            QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?");
        const QString title = parent ? parent->window()->windowTitle() : QString();
        return QMessageBox::warning(parent, title, question.arg(name), QMessageBox::Yes | QMessageBox::No,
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
    if (choice && choice->Path.empty()) {
        return std::nullopt;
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

void RememberFolder(const std::string& path) {
    const QString folder = QFileInfo(ToQt(path)).absolutePath();
    if (!IsPseudoFolder(folder)) {
        LastFolder() = folder;
    }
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
