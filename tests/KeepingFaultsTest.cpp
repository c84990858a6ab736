// Keeping that never loses a file. Every fault a save can meet, in every format the trainer writes (the
// sheet as PDF, SVG and PNG, printing to a file, the log as CSV), leaves the old file as it was, with
// nothing beside it, and says so in a box; a replaced file keeps its mode and owner; what lies at the
// path (a link, a pipe, a folder) is looked at, and the question before replacing is asked about the
// name written, before anything is written; and only a folder that a save went into is remembered.
//
// A full disk is a tmpfs of 64 KiB where one can be mounted (as root, which CI is), else the file size
// limit stands in for it; the test prints which. Short writes, a disk that fills at a chosen byte, a
// write that stalls and failed syncs and renames are injected at the write's own system calls
// (testing/WriteFaults.h), as SQLite tests its I/O.

#include "support/TestDialogs.h"
#include "support/TestWindow.h"

#include "ExerciseFile.h"
#include "Random.h"
#include "WriteFaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The exercise file is kept by the same write; it is not among AddFormatRows' formats.
enum class Format { Pdf, Svg, Png, Csv, PrintToFile, Exercise };

const char* Suffix(Format format) {
    switch (format) {
    case Format::Svg:
        return "svg";
    case Format::Png:
        return "png";
    case Format::Csv:
        return "csv";
    case Format::Exercise:
        return "lovremina";
    case Format::Pdf:
    case Format::PrintToFile:
        break;
    }
    return "pdf";
}

void AddFormatRows(const char* what, const std::function<void(const QString&, Format)>& row) {
    const std::pair<const char*, Format> formats[] = {{"PDF", Format::Pdf},
                                                      {"SVG", Format::Svg},
                                                      {"PNG", Format::Png},
                                                      {"the log's CSV", Format::Csv},
                                                      {"printing to a file", Format::PrintToFile}};
    for (const auto& [name, format] : formats) {
        row(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(what)), format);
    }
}

constexpr int kFixes = 60;

// An exercise long enough that every format writes more than a full disk's last few KiB: 60 fixes on
// six lines with eight ticks between them, and the soundings those lay.
void RunExercise(TestWindow& w) {
    RandSeed(20240501);
    w.ClickSwitch();
    for (int i = 0; i < kFixes; ++i) {
        w.Tick(8);
        w.TakeFix();
        if (i % 10 == 9) {
            w.EndLine();
        }
    }
}

QWidget* LogWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle().startsWith(QStringLiteral("Журнал"))) {
            return widget;
        }
    }
    return nullptr;
}

void PressControl(QWidget* window, Qt::Key key, Qt::KeyboardModifiers more = {}) {
    PressKeysIn(window, QKeyCombination(Qt::ControlModifier | more, key));
}

// Answers one window's dialogs: the save and print dialogs with path (a cancel when it is empty) and
// the file type that holds the format, and the question before replacing with replace.
class Answers {
public:
    explicit Answers(TestWindow& w) {
        dialogs.SaveAnswer = [this](const TFileRequest& request) -> std::optional<TFileChoice> {
            requests.push_back(request);
            if (path.isEmpty()) {
                return std::nullopt;
            }
            for (size_t i = 0; i < request.Filters.size(); ++i) {
                const QString filter = ToQt(request.Filters[i]);
                if (filter.contains(QStringLiteral("*.") + QLatin1String(Suffix(format))) &&
                    !filter.contains(QStringLiteral("поверх"))) {
                    return TFileChoice{FromQt(path), int(i)};
                }
            }
            return TFileChoice{FromQt(path), 0};
        };
        dialogs.PrintAnswer = [this]() -> std::optional<std::string> {
            return path.isEmpty() ? std::nullopt : std::optional<std::string>(FromQt(path));
        };
        dialogs.ReplaceAnswer = [this](const std::string&) { return replace; };
        w.Form().Keeping().SetDialogs(dialogs);
    }

    TestDialogs dialogs;
    std::vector<TFileRequest> requests;
    QString path;
    Format format = Format::Pdf;
    bool replace = true;
};

// A save or print runs beside the window; waits for the one a command started to end.
void WaitForKeeping(TestWindow& w) {
    QTRY_VERIFY_WITH_TIMEOUT(!w.Form().Keeping().Busy(), 120000);
}

// Keeps the exercise in format at path through the window's keys (the log's button for the CSV), as
// the trainee would; a box that opens is answered and returned.

ErrorBoxSeen Keep(TestWindow& w, Answers& answers, Format format, const QString& path) {
    answers.format = format;
    answers.path = path;
    switch (format) {
    case Format::Pdf:
    case Format::Svg:
    case Format::Png:
        return AnswerErrorBox([&] {
            PressControl(w.Window(), Qt::Key_S);
            WaitForKeeping(w);
        });
    case Format::PrintToFile:
        return AnswerErrorBox([&] {
            PressControl(w.Window(), Qt::Key_P);
            WaitForKeeping(w);
        });
    case Format::Exercise:
        return AnswerErrorBox([&] { PressControl(w.Window(), Qt::Key_S, Qt::ShiftModifier); });
    case Format::Csv:
        break;
    }
    if (!LogWindow()) {
        PressControl(w.Window(), Qt::Key_L);
    }
    QWidget* log = LogWindow();
    if (!log) {
        qWarning("no log window opened");
        return {};
    }
    return AnswerErrorBox([&] { QTest::mouseClick(log->findChild<QPushButton*>(), Qt::LeftButton); });
}

// The box's text up to the reason, for a failure to keep format at path.
QString FailureLead(Format format, const QString& path) {
    if (format == Format::PrintToFile) {
        return QStringLiteral("Не удалось напечатать карту в файл «%1»: ").arg(path);
    }
    return QStringLiteral("Не удалось сохранить %1 в «%2»: ")
        .arg(format == Format::Csv        ? QStringLiteral("журнал")
             : format == Format::Exercise ? QStringLiteral("упражнение")
                                          : QStringLiteral("карту"),
             path);
}

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return QStringLiteral("<failed>");
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Whether the file at path is a whole one of format, read back by a real reader: poppler's pdfinfo
// counts the PDF's pages, the chart's and the tracing's, the overview's when the exercise went beyond
// the chart's frame and the debrief's when a line was run; Qt's XML reader reads the SVG to its end,
// past a circle for every fix (and the legend's and the overview's); Qt's image reader decodes the PNG;
// Python's csv module reads the CSV's rows, one per event and the header; the exercise file reads back
// with more inputs than the log's events (every tick is one).
bool Whole(Format format, const QString& path, size_t events) {
    switch (format) {
    case Format::Pdf:
    case Format::PrintToFile:
        return Run(QStringLiteral("pdfinfo"), {path})
            .contains(QRegularExpression(QStringLiteral("Pages:\\s+[2-4]\\n")));
    case Format::Svg: {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return false;
        }
        QXmlStreamReader xml(&file);
        int circles = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            circles += xml.isStartElement() && xml.name() == QStringLiteral("circle") ? 1 : 0;
        }
        return !xml.hasError() && circles >= kFixes;
    }
    case Format::Png: {
        QImageReader reader(path);
        return !reader.read().isNull();
    }
    case Format::Csv: {
        const QJsonObject read =
            QJsonDocument::fromJson(
                Run(QStringLiteral("python3"), {QStringLiteral(CSV_READER), path}).toUtf8())
                .object();
        return read[QStringLiteral("rows")].toArray().size() == qsizetype(events + 1);
    }
    case Format::Exercise: {
        const ExerciseReading read = ReadExerciseFile(FromQt(path));
        return read.Journal && read.Journal->Size() > events;
    }
    }
    return false;
}

// Everything in a folder, hidden files too.
QStringList Entries(const QString& folder) {
    QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

const QByteArray kOld = QByteArray("the previous file, which must survive\n").repeated(200);

// A folder on a disk that is full but for a few KiB. Where a tmpfs of 64 KiB can be mounted (as
// root), it is one, filled up by a file of its own; elsewhere the file size limit (RLIMIT_FSIZE) stands
// in, which cuts a write at the same byte with EFBIG as a full disk does with ENOSPC.
class FullDisk {
public:
    static constexpr qint64 kRoom = 4096;

    explicit FullDisk(const QString& folder) : m_folder(folder) {
        m_tmpfs = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                          "size=64k") == 0;
        const int error = errno;
        static bool said = false;
        if (!said) {
            said = true;
            if (m_tmpfs) {
                std::printf("full disk: a tmpfs of 64 KiB, filled but for %lld bytes\n", kRoom);
            } else {
                std::printf(
                    "full disk: no tmpfs could be mounted (%s); RLIMIT_FSIZE of %lld bytes stands in\n",
                    std::strerror(error), kRoom);
            }
            std::fflush(stdout);
        }
    }
    ~FullDisk() {
        Release();
        if (m_tmpfs) {
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
        }
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Leaves kRoom bytes for whatever is written from now on.
    bool Fill() {
        if (m_tmpfs) {
            struct statvfs fs {};
            if (::statvfs(QFile::encodeName(m_folder).constData(), &fs) != 0) {
                return false;
            }
            const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
            return free > kRoom &&
                   WriteFile(m_folder + QStringLiteral("/filler"), QByteArray(free - kRoom, 'f'));
        }
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit small = m_before;
        small.rlim_cur = rlim_t(kRoom);
        m_limited = setrlimit(RLIMIT_FSIZE, &small) == 0;
        return m_limited;
    }
    void Release() {
        if (m_limited) {
            setrlimit(RLIMIT_FSIZE, &m_before);
            m_limited = false;
        }
    }

    QString Reason() const {
        return m_tmpfs ? QStringLiteral("на диске нет места.")
                       : QStringLiteral("файл больше, чем позволено.");
    }
    QStringList Others() const { return m_tmpfs ? QStringList{QStringLiteral("filler")} : QStringList(); }

private:
    QString m_folder;
    bool m_tmpfs = false;
    bool m_limited = false;
    rlimit m_before{};
};

struct stat Status(const QString& path) {
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status;
}

constexpr uid_t kNobody = 65534;

} // namespace

class KeepingFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void aFullDiskLeavesTheOldFile_data() {
        QTest::addColumn<int>("format");
        AddFormatRows("the disk full", [](const QString& name, Format format) {
            QTest::newRow(qPrintable(name)) << int(format);
        });
    }

    void aFullDiskLeavesTheOldFile() {
        QFETCH(int, format);
        const auto f = Format(format);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(folder));
        FullDisk disk(folder);
        const QString path = folder + QStringLiteral("/sheet.") + QLatin1String(Suffix(f));
        QVERIFY(WriteFile(path, kOld));

        TestWindow w;
        RunExercise(w);
        Answers answers(w);
        QVERIFY(disk.Fill());
        const ErrorBoxSeen seen = Keep(w, answers, f, path);
        disk.Release();

        QVERIFY2(seen.shown, "no box said that the file was not written");
        QCOMPARE(seen.text, FailureLead(f, path) + disk.Reason());
        QVERIFY(Bytes(path) == kOld);
        QCOMPARE(Entries(folder), (disk.Others() + QStringList{QFileInfo(path).fileName()}));
    }

    void shortWritesAndFailedSyncsAtTheWriteLayer_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("reason"); // empty when the file must come out whole
        const struct {
            const char* name;
            TWriteFaults::Fault fault;
            const char* reason;
        } faults[] = {
            {"each write(2) takes 7 bytes", TWriteFaults::Fault::Pieces, ""},
            {"the disk fills at byte 1000", TWriteFaults::Fault::FullAt, "на диске нет места."},
            {"write(2) stalls at byte 1000", TWriteFaults::Fault::StallAt, "запись не удалась."},
            {"fsync fails", TWriteFaults::Fault::SyncFails, "ошибка ввода-вывода."},
            {"the rename fails", TWriteFaults::Fault::RenameFails, "нет прав на запись."},
        };
        for (const auto& fault : faults) {
            AddFormatRows(fault.name, [&](const QString& name, Format format) {
                QTest::newRow(qPrintable(name))
                    << int(format) << int(fault.fault) << QString::fromUtf8(fault.reason);
            });
        }
    }

    void shortWritesAndFailedSyncsAtTheWriteLayer() {
        QFETCH(int, format);
        QFETCH(int, fault);
        QFETCH(QString, reason);
        const auto f = Format(format);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheet.") + QLatin1String(Suffix(f)));
        QVERIFY(WriteFile(path, kOld));

        TestWindow w;
        RunExercise(w);
        Answers answers(w);
        ErrorBoxSeen seen;
        long long writes = 0;
        long long taken = 0;
        {
            const TWriteFaults faults(TWriteFaults::Fault(fault), 1000);
            seen = Keep(w, answers, f, path);
            writes = faults.Writes();
            taken = faults.Taken();
        }

        QCOMPARE(Entries(dir.path()), QStringList{QFileInfo(path).fileName()});
        if (reason.isEmpty()) {
            QVERIFY2(!seen.shown, qPrintable(seen.text));
            QVERIFY2(Whole(f, path, w.Form().Keeping().Record().Events().size()), "the file is not whole");
            // The fault was met: a few KiB in pieces of 7 bytes.
            QVERIFY(taken > 1000);
            QVERIFY(writes >= taken / 7);
            return;
        }
        QVERIFY2(seen.shown, "no box said that the file was not written");
        QVERIFY(seen.criticalIcon);
        QCOMPARE(seen.text, FailureLead(f, path) + reason);
        QVERIFY(Bytes(path) == kOld);
        if (TWriteFaults::Fault(fault) == TWriteFaults::Fault::FullAt) {
            QCOMPARE(taken, 1000);
        }
    }

    void theReplaceQuestionIsAboutTheNameWritten_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("replace");
        const std::pair<const char*, Format> formats[] = {{"PDF", Format::Pdf},
                                                          {"SVG", Format::Svg},
                                                          {"PNG", Format::Png},
                                                          {"the log's CSV", Format::Csv},
                                                          {"the exercise", Format::Exercise}};
        for (const auto& [name, format] : formats) {
            for (const bool replace : {false, true}) {
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, typed without its suffix, %2")
                                   .arg(QLatin1String(name))
                                   .arg(replace ? QStringLiteral("replaced") : QStringLiteral("kept"))))
                    << int(format) << QStringLiteral("sheet") << replace;
            }
        }
        QTest::newRow("PDF, typed with its suffix, kept")
            << int(Format::Pdf) << QStringLiteral("sheet.pdf") << false;
    }

    void theReplaceQuestionIsAboutTheNameWritten() {
        QFETCH(int, format);
        QFETCH(QString, typed);
        QFETCH(bool, replace);
        const auto f = Format(format);
        QTemporaryDir dir;
        const QString written = dir.filePath(QStringLiteral("sheet.") + QLatin1String(Suffix(f)));
        QVERIFY(WriteFile(written, kOld));

        TestWindow w;
        RunExercise(w);
        Answers answers(w);
        answers.replace = replace;
        QVERIFY(!Keep(w, answers, f, dir.filePath(typed)).shown);
        QCOMPARE(answers.dialogs.ReplaceQuestions, std::vector<std::string>{FromQt(written)});
        QCOMPARE(Entries(dir.path()), QStringList{QFileInfo(written).fileName()});
        if (replace) {
            QVERIFY(Whole(f, written, w.Form().Keeping().Record().Events().size()));
        } else {
            QVERIFY(Bytes(written) == kOld);
        }

        // A name where nothing lies is written without a question.
        const QString fresh = dir.filePath(QStringLiteral("fresh"));
        QVERIFY(!Keep(w, answers, f, fresh).shown);
        QCOMPARE(answers.dialogs.ReplaceQuestions.size(), size_t(1));
        QVERIFY(QFileInfo::exists(fresh + QStringLiteral(".") + QLatin1String(Suffix(f))));
    }

    // The system's save dialog asks nothing when the name chosen exists: the command asks, about the
    // name it writes.
    void theSaveDialogLeavesTheQuestionToTheCommand() {
        TestWindow w;
        QTemporaryDir dir;
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("sheet.pdf")), kOld));
        bool asked = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->accept();
            }
        });
        poll.start();
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QMetaObject::invokeMethod(dialog, "accept"); // the dialog's Save button
        });
        TFileRequest request;
        request.Title = "Сохранить карту";
        request.Filters = {"PDF (*.pdf)"};
        request.FileName = "sheet.pdf";
        request.Folder = FromQt(dir.path());
        const std::optional<TFileChoice> choice = SystemFileDialogs().ChooseFileToSave(w.Window(), request);
        poll.stop();
        QVERIFY(!asked);
        QVERIFY(choice);
        QCOMPARE(ToQt(choice->Path), dir.filePath(QStringLiteral("sheet.pdf")));
    }

    // The question itself is Qt's own box in the window's language, naming the file as it is written.
    void theReplaceQuestionSpeaksRussian() {
        TestWindow w;
        for (const bool yes : {false, true}) {
            QString text;
            QStringList buttons;
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                text = box->text();
                for (QAbstractButton* button : box->buttons()) {
                    buttons << button->text().remove(u'&');
                }
                box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            QCOMPARE(SystemFileDialogs().AskReplace(w.Window(), "/somewhere/карта.pdf"), yes);
            QCOMPARE(text, QStringLiteral("карта.pdf уже существует.\nЗаменить его?"));
            buttons.sort();
            QCOMPARE(buttons, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
        }
    }

    void whatIsNoFileIsRefused_data() {
        QTest::addColumn<QString>("thing");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("reason");
        const QString link =
            QStringLiteral("по этому пути лежит символическая ссылка, а не файл; сохраните в "
                           "сам файл, на который она указывает, или под другим именем.");
        QTest::newRow("a symbolic link to a file") << "link" << int(Format::Pdf) << link;
        QTest::newRow("a symbolic link to a file, printing to a file")
            << "link" << int(Format::PrintToFile) << link;
        QTest::newRow("a symbolic link to a file, the log's CSV") << "link" << int(Format::Csv) << link;
        QTest::newRow("a symbolic link to nothing") << "dangling" << int(Format::Svg) << link;
        const QString pipe = QStringLiteral("по этому пути лежит именованный канал, а не файл.");
        QTest::newRow("a named pipe") << "fifo" << int(Format::Png) << pipe;
        QTest::newRow("a named pipe, the log's CSV") << "fifo" << int(Format::Csv) << pipe;
        QTest::newRow("a named pipe, printing to a file") << "fifo" << int(Format::PrintToFile) << pipe;
        QTest::newRow("a socket") << "socket" << int(Format::Pdf)
                                  << QStringLiteral("по этому пути лежит сокет, а не файл.");
        QTest::newRow("a device") << "device" << int(Format::Pdf)
                                  << QStringLiteral("по этому пути лежит устройство, а не файл.");
        QTest::newRow("a folder") << "folder" << int(Format::Svg)
                                  << QStringLiteral("по этому пути лежит папка.");
    }

    void whatIsNoFileIsRefused() {
        QFETCH(QString, thing);
        QFETCH(int, format);
        QFETCH(QString, reason);
        const auto f = Format(format);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheet.") + QLatin1String(Suffix(f)));
        const QByteArray native = QFile::encodeName(path);
        const QString real = dir.filePath(QStringLiteral("real.") + QLatin1String(Suffix(f)));
        const bool root = geteuid() == 0;
        int socketFd = -1;
        if (thing == QStringLiteral("link")) {
            // The file the link names belongs to someone else, as root can arrange.
            QVERIFY(WriteFile(real, kOld));
            if (root) {
                QCOMPARE(::chown(QFile::encodeName(real).constData(), kNobody, kNobody), 0);
            }
            QCOMPARE(::symlink(qPrintable(QFileInfo(real).fileName()), native.constData()), 0);
        } else if (thing == QStringLiteral("dangling")) {
            QCOMPARE(::symlink("nowhere.svg", native.constData()), 0);
        } else if (thing == QStringLiteral("fifo")) {
            QCOMPARE(::mkfifo(native.constData(), 0644), 0);
        } else if (thing == QStringLiteral("socket")) {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            QVERIFY(size_t(native.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
            QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        } else if (thing == QStringLiteral("device")) {
            if (!root) {
                QSKIP("making a device node needs root");
            }
            QCOMPARE(::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)), 0); // like /dev/null
        } else {
            QVERIFY(QDir().mkpath(path));
        }
        const struct stat before = Status(path);
        const QStringList entries = Entries(dir.path());

        TestWindow w;
        RunExercise(w);
        Answers answers(w);
        const ErrorBoxSeen seen = Keep(w, answers, f, path);
        if (socketFd >= 0) {
            ::close(socketFd);
        }

        QVERIFY2(seen.shown, "no box said that nothing was written");
        QCOMPARE(seen.text, FailureLead(f, path) + reason);
        // Nothing was asked, and whatever lay there lies there still, with nothing beside it.
        QVERIFY(answers.dialogs.ReplaceQuestions.empty());
        const struct stat after = Status(path);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(Entries(dir.path()), entries);
        if (thing == QStringLiteral("link")) {
            QCOMPARE(QFileInfo(path).symLinkTarget(), real);
            QVERIFY(Bytes(real) == kOld);
            QCOMPARE(Status(real).st_uid, root ? kNobody : geteuid());
        }
        if (thing == QStringLiteral("folder")) {
            QVERIFY(Entries(path).isEmpty());
        }
    }

    void aReplacedFileKeepsItsModeAndOwner_data() {
        QTest::addColumn<int>("format");
        AddFormatRows("replacing a file of mode 640", [](const QString& name, Format format) {
            QTest::newRow(qPrintable(name)) << int(format);
        });
    }

    void aReplacedFileKeepsItsModeAndOwner() {
        QFETCH(int, format);
        const auto f = Format(format);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheet.") + QLatin1String(Suffix(f)));
        QVERIFY(WriteFile(path, kOld));
        const QByteArray native = QFile::encodeName(path);
        QCOMPARE(::chmod(native.constData(), 0640), 0);
        // As root, the file is another user's; an ordinary user can only keep a file of their own.
        const bool root = geteuid() == 0;
        if (root) {
            QCOMPARE(::chown(native.constData(), kNobody, kNobody), 0);
        }
        const struct stat before = Status(path);

        TestWindow w;
        RunExercise(w);
        Answers answers(w);
        const ErrorBoxSeen seen = Keep(w, answers, f, path);
        QVERIFY2(!seen.shown, qPrintable(seen.text));
        QVERIFY(Whole(f, path, w.Form().Keeping().Record().Events().size()));
        const struct stat after = Status(path);
        QVERIFY(after.st_ino != before.st_ino); // a new file took the old one's place
        QCOMPARE(after.st_mode & 07777, mode_t(0640));
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(Entries(dir.path()), QStringList{QFileInfo(path).fileName()});
    }

    // A save cancelled once its writer has drawn everything (the window closed while the file was
    // being synced) still leaves the old file: the write looks at the word last, before the rename.
    void aCancelAfterTheDrawingStillKeepsTheOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheet.svg"));
        QVERIFY(WriteFile(path, kOld));
        std::atomic<bool> cancelled{false};
        const TWriteOutcome outcome = WriteWhole(
            FromQt(path),
            [&](QIODevice& device) {
                const bool put = device.write(QByteArray("the new sheet")) == 13;
                cancelled = true;
                return put;
            },
            &cancelled);
        QVERIFY(!outcome.Written);
        QVERIFY(Bytes(path) == kOld);
        QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("sheet.svg")});
        // Without the word, the same write replaces it.
        cancelled = false;
        QVERIFY(WriteWhole(
                    FromQt(path), [](QIODevice& device) { return device.write("new", 3) == 3; }, &cancelled)
                    .Written);
        QCOMPARE(Bytes(path), QByteArray("new"));
    }

    // A save killed mid-way leaves its hidden temporary file; the next save into that folder removes
    // it, and nothing else: not a temporary a live writer holds (another trainer saving into the same
    // folder), nor anything whose name, kind or owner is not that of a temporary of ours.
    void theNextSaveRemovesTheTemporariesOfKilledSavesOnly() {
        enum class Kind { File, Held, Link, Folder, Fifo, Others };
        const struct {
            const char* name;
            Kind kind;
            bool removed;
        } entries[] = {
            {".sheet.svg.k3XzQa~", Kind::File, true},  {".карта.pdf.Zz09aB~", Kind::File, true},
            {".a.000000~", Kind::File, true},          {".sheet.svg.k3XzQa~.bak", Kind::File, false},
            {".sheet.svg.k3XzQ~", Kind::File, false},  {".sheet.svg.k3XzQab~", Kind::File, false},
            {".sheet.svg.k3XzQa", Kind::File, false},  {"sheet.svg.k3XzQa~", Kind::File, false},
            {".sheet.svg-k3XzQa~", Kind::File, false}, {".sheet.svg.k3X-Qa~", Kind::File, false},
            {"..k3XzQa~", Kind::File, false},          {".held.svg.k3XzQa~", Kind::Held, false},
            {".link.svg.k3XzQa~", Kind::Link, false},  {".folder.k3XzQa~", Kind::Folder, false},
            {".fifo.k3XzQa~", Kind::Fifo, false},      {".theirs.k3XzQa~", Kind::Others, false},
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheet.svg"));
        QVERIFY(WriteFile(path, kOld));
        QStringList kept{QStringLiteral("sheet.svg")};
        int held = -1;
        for (const auto& entry : entries) {
            const QString at = dir.filePath(QString::fromUtf8(entry.name));
            const QByteArray native = QFile::encodeName(at);
            switch (entry.kind) {
            case Kind::File:
                QVERIFY(WriteFile(at, "a save that was killed"));
                break;
            case Kind::Held: {
                // As a saving trainer holds it: a write lock of its own opening of the file.
                QVERIFY(WriteFile(at, "a save under way"));
                held = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
                struct flock lock {};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                QCOMPARE(::fcntl(held, F_OFD_SETLK, &lock), 0);
                break;
            }
            case Kind::Link:
                QCOMPARE(::symlink("sheet.svg", native.constData()), 0);
                break;
            case Kind::Folder:
                QVERIFY(QDir().mkpath(at));
                break;
            case Kind::Fifo:
                QCOMPARE(::mkfifo(native.constData(), 0600), 0);
                break;
            case Kind::Others:
                if (geteuid() != 0) {
                    continue; // only root can give a file away
                }
                QVERIFY(WriteFile(at, "another user's"));
                QCOMPARE(::chown(native.constData(), kNobody, kNobody), 0);
                break;
            }
            if (!entry.removed) {
                kept << QString::fromUtf8(entry.name);
            }
        }
        kept.sort();

        TestWindow w;
        RunExercise(w);
        Answers answers(w);
        const ErrorBoxSeen seen = Keep(w, answers, Format::Svg, path);
        ::close(held);
        QVERIFY2(!seen.shown, qPrintable(seen.text));
        QVERIFY(Whole(Format::Svg, path, 0));
        QCOMPARE(Entries(dir.path()), kept);
    }

    // While a save writes, its temporary file is a live writer's: another trainer saving into the same
    // folder at that moment leaves it, and the save ends whole.
    void aLiveSavesTemporaryIsLeftToIt() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheet.svg"));
        QVERIFY(WriteFile(path, kOld));
        QStringList during;
        int removed = -1;
        const TWriteOutcome outcome = WriteWhole(FromQt(path), [&](QIODevice& device) {
            removed = RemoveStaleTemporaries(FromQt(dir.path()));
            during = Entries(dir.path());
            return device.write("new", 3) == 3;
        });
        QVERIFY(outcome.Written);
        QCOMPARE(removed, 0);
        QCOMPARE(during.size(), 2);
        QVERIFY(during.at(0).startsWith(QStringLiteral(".sheet.svg.")));
        QCOMPARE(Bytes(path), QByteArray("new"));
        QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("sheet.svg")});
    }

    // A failed save remembers nothing, and no pseudo file system is ever remembered: a dialog that
    // opened in /proc would list what are no files and hang reading /proc/kmsg.
    void aFolderIsRememberedOnlyOnceASaveIntoItSucceeded() {
        TestWindow w;
        RunExercise(w);
        Answers answers(w);
        QTemporaryDir dir;
        for (const char* name : {"a", "b", "c"}) {
            QVERIFY(QDir().mkpath(dir.filePath(QLatin1String(name))));
        }
        const auto nextFolder = [&] {
            answers.path.clear();
            PressControl(w.Window(), Qt::Key_S);
            return ToQt(answers.requests.back().Folder);
        };
        const QString a = dir.filePath(QStringLiteral("a"));
        QVERIFY(!Keep(w, answers, Format::Svg, a + QStringLiteral("/sheet.svg")).shown);
        QCOMPARE(nextFolder(), a);

        QVERIFY(Keep(w, answers, Format::Svg, QStringLiteral("/proc/sheet.svg")).shown);
        QCOMPARE(nextFolder(), a);
        QVERIFY(Keep(w, answers, Format::Svg, dir.filePath(QStringLiteral("b/missing/sheet.svg"))).shown);
        QCOMPARE(nextFolder(), a);
        const QString kept = dir.filePath(QStringLiteral("c/kept.svg"));
        QVERIFY(WriteFile(kept, kOld));
        answers.replace = false;
        QVERIFY(!Keep(w, answers, Format::Svg, kept).shown);
        QCOMPARE(nextFolder(), a);
        // What a save could reach as root: none of it is remembered even when written.
        for (const char* pseudo : {"/proc/self/sheet.svg", "/sys/kernel/sheet.svg", "/dev/sheet.svg",
                                   "/dev/pts/sheet.svg", "/dev/fd/sheet.svg"}) {
            RememberFolder(pseudo);
            QCOMPARE(nextFolder(), a);
        }
        answers.replace = true;
        QVERIFY(!Keep(w, answers, Format::Svg, kept).shown);
        QCOMPARE(nextFolder(), dir.filePath(QStringLiteral("c")));
    }
};

QTEST_MAIN(KeepingFaultsTest)
#include "KeepingFaultsTest.moc"
