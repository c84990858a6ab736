// Keeping an exercise: the sheet saved as PNG, SVG and PDF and printed, and the log of fixes and
// soundings saved as CSV, all started through the window's keys and menu and read back with real
// readers (Qt's image and XML readers, poppler's pdftotext and pdfinfo, Python's csv module).

#include "support/TestDialogs.h"
#include "support/TestWindow.h"

#include "LogWindow.h"
#include "NumberTexts.h"
#include "PdfStream.h"
#include "Random.h"
#include "SaveFiles.h"
#include "SheetExport.h"
#include "TCircle.h"
#include "TLine.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <csignal>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace {

const std::string kOddLineName = "Галс, \"Б\"\nвторой";

// What the exercise did, in order, as the window shows it.
struct Done {
    std::string kinds;             // 'F' for a fix, 'S' for an automatic sounding
    std::vector<std::string> fixX; // the fix lists' texts, fix by fix
    std::vector<std::string> fixY;
    std::vector<std::string> lines; // the line of every event
    std::vector<int> numbers;       // the fix number every event carries
};

// A known exercise through the window's own operations: a line of three fixes, a turn to the left,
// an end of line, and a second line named with a comma, a quote and a line break, whose last fix lies
// left of the tab's visible area.
Done RunExercise(TestWindow& w) {
    TForm1& f = w.Form();
    Done done;
    RandSeed(20240501);
    std::string line = "1";
    int number = 0;
    const auto fix = [&] {
        w.TakeFix();
        done.kinds += 'F';
        done.lines.push_back(line);
        done.numbers.push_back(++number);
    };
    const auto ticks = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const size_t before = w.ItemsOn(f.Panel5).size();
            w.Tick();
            if (w.ItemsOn(f.Panel5).size() != before) {
                done.kinds += 'S';
                done.lines.push_back(line);
                done.numbers.push_back(number);
            }
        }
    };
    const auto keepFixLists = [&] {
        for (int i = 0; i < f.ListBox1->Items().Count(); ++i) {
            done.fixX.push_back(f.ListBox1->Items()[i]);
            done.fixY.push_back(f.ListBox2->Items()[i]);
        }
    };
    w.ClickSwitch();
    // Ticks come from here only: a slow machine's own timer would move the vessel between two saves.
    f.Timer1->SetInterval(1000 * 1000 * 1000);
    ticks(1);
    fix();
    ticks(3);
    fix();
    w.DragDial(QPointF(-300, 0)); // course 270, to the left
    ticks(4);
    fix();
    keepFixLists();
    w.EndLine();
    f.Edit1->SetText(kOddLineName);
    line = kOddLineName;
    number = 0;
    ticks(5);
    fix();
    ticks(6);
    fix();
    keepFixLists();
    return done;
}

// On at full speed to the south-east for so many ticks, a fix every so many.
void DriftFar(TestWindow& w, int ticks, int fixEvery) {
    TForm1& f = w.Form();
    w.TypeSpeed(QStringLiteral("10"), true);
    w.TurnTo(135);
    for (int i = 0; i < ticks; ++i) {
        f.Timer1Timer(f.Timer1);
        if (i % fixEvery == 0) {
            w.TakeFix();
        }
    }
}

// Answers the save and print dialogs of one window for the test that owns it, and counts what they
// were asked.
class Dialogs {
public:
    explicit Dialogs(TestWindow& w) {
        m_dialogs.SaveAnswer = [this](const TFileRequest& request) -> std::optional<TFileChoice> {
            requests.push_back(request);
            if (path.isEmpty()) {
                return std::nullopt;
            }
            for (size_t i = 0; i < request.Filters.size(); ++i) {
                const QString filter = ToQt(request.Filters[i]);
                if (filter.contains(filterWith) && filter.contains(QStringLiteral("поверх")) == overChart) {
                    return TFileChoice{FromQt(path), int(i)};
                }
            }
            return TFileChoice{FromQt(path), 0};
        };
        m_dialogs.PrintAnswer = [this]() -> std::optional<std::string> {
            ++printRequests;
            return printTo.isEmpty() ? std::nullopt : std::optional<std::string>(FromQt(printTo));
        };
        m_dialogs.ReplaceAnswer = [this](const std::string&) { return replace; };
        m_dialogs.TextAnswer = [this](const std::string&) { return trainee; };
        m_dialogs.PrinterChoice = [this](QPrinter& printer) {
            if (printerChoice) {
                printerChoice(printer);
            }
        };
        w.Form().Keeping().SetDialogs(m_dialogs);
    }
    const std::vector<std::string>& TraineesOffered() const { return m_dialogs.TextOffered; }

    // The next save dialog answers path with the first filter that names filterWith and puts the
    // tracing over the chart or not.
    void Choose(const QString& p, const QString& with, bool over) {
        path = p;
        filterWith = with;
        overChart = over;
    }

    std::vector<TFileRequest> requests;
    QString path;
    QString filterWith;
    bool overChart = false;
    QString printTo;
    int printRequests = 0;
    bool replace = true;                                // the answer to "replace the file?"
    std::optional<std::string> trainee = std::string(); // the name typed; none cancels
    std::function<void(QPrinter&)> printerChoice;       // paper, orientation, pages

private:
    TestDialogs m_dialogs;
};

void PressControl(QWidget* window, Qt::Key key) {
    PressKeysIn(window, QKeyCombination(Qt::ControlModifier, key));
}

// A save or print runs beside the window; waits for the one a command started to end.
void WaitForKeeping(TestWindow& w) {
    QTRY_VERIFY_WITH_TIMEOUT(!w.Form().Keeping().Busy(), 120000);
}

// Presses Ctrl+key on the window and waits for what it started; a box that opens is answered and
// returned.
ErrorBoxSeen Command(TestWindow& w, Qt::Key key) {
    return AnswerErrorBox([&] {
        PressControl(w.Window(), key);
        WaitForKeeping(w);
    });
}

// Saves the sheet as path by the window's Ctrl+S, the dialog's filter the first that names `with`
// and puts the tracing over the chart or not; true when no box opened.
bool SaveAs(TestWindow& w, Dialogs& dialogs, const QString& path, const QString& with, bool over) {
    dialogs.Choose(path, with, over);
    return !Command(w, Qt::Key_S).shown;
}

QString Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return QStringLiteral("<failed>");
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

int PdfPages(const QString& path) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption)
            .match(Run(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A word of a PDF page as poppler's pdftotext -bbox places it, in points from the page's top left.
struct PdfWord {
    QString text;
    QRectF box;
};

struct PdfPage {
    QSizeF size; // in points
    std::vector<PdfWord> words;

    QString Text() const {
        QStringList all;
        for (const PdfWord& w : words) {
            all << w.text;
        }
        return all.join(QLatin1Char(' '));
    }
    std::vector<PdfWord> Find(const QString& text) const {
        std::vector<PdfWord> found;
        std::copy_if(words.begin(), words.end(), std::back_inserter(found),
                     [&](const PdfWord& w) { return w.text == text; });
        return found;
    }
    // The millimetres a chart unit (a metre on the ground by default) measures at the stated scale
    // 1:N; 0 when none is stated.
    double StatedScale() const {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Масштаб 1:(\\d+)")).match(Text());
        return m.hasMatch() ? 1000 / m.captured(1).toDouble() : 0;
    }
    // The grid's coordinates along the frame's top edge: each number's value and the centre of its
    // text, which the sheet centres on its grid line, in millimetres.
    std::vector<std::pair<double, double>> TopGridLabels() const {
        std::vector<std::pair<double, double>> labels;
        double top = 1e9;
        const QRegularExpression number(QStringLiteral("^-?\\d+$"));
        // Below the page's header, whose name ends its line.
        double header = 0;
        for (const QString& name : {QStringLiteral("Карта"), QStringLiteral("Калька")}) {
            for (const PdfWord& w : Find(name)) {
                header = std::max(header, w.box.bottom());
            }
        }
        for (const PdfWord& w : words) {
            if (number.match(w.text).hasMatch() && w.box.top() > header) {
                top = std::min(top, w.box.top());
            }
        }
        for (const PdfWord& w : words) {
            if (number.match(w.text).hasMatch() && std::fabs(w.box.top() - top) < 0.5) {
                labels.emplace_back(w.text.toDouble(), w.box.center().x() * 25.4 / 72);
            }
        }
        return labels;
    }
};

constexpr double kPointsToMm = 25.4 / 72;
// The height pdftotext gives a word of Liberation Sans, in font sizes: its ascent and descent.
constexpr double kWordHeightPerPoint = 0.905 + 0.212;

std::vector<PdfPage> ReadPdf(const QString& path) {
    std::vector<PdfPage> pages;
    QXmlStreamReader xml(
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        const QXmlStreamAttributes a = xml.attributes();
        const auto number = [&a](const char* name) { return a.value(QLatin1String(name)).toDouble(); };
        if (xml.name() == QStringLiteral("page")) {
            pages.push_back({QSizeF(number("width"), number("height")), {}});
        } else if (xml.name() == QStringLiteral("word") && !pages.empty()) {
            const QRectF box(QPointF(number("xMin"), number("yMin")),
                             QPointF(number("xMax"), number("yMax")));
            pages.back().words.push_back({xml.readElementText(), box});
        }
    }
    return pages;
}

// Every text of the file is between 8 and 12 points; the first one that is not, or nothing.
QString TextOutOfSize(const std::vector<PdfPage>& pages) {
    for (size_t p = 0; p < pages.size(); ++p) {
        for (const PdfWord& w : pages[p].words) {
            const double points = w.box.height() / kWordHeightPerPoint;
            if (points < 8 - 0.05 || points > 12 + 0.05) {
                return QStringLiteral("page %1: «%2» at %3 pt").arg(p + 1).arg(w.text).arg(points);
            }
        }
    }
    return {};
}

// The millimetres a chart unit measures between the first and the last of the grid's coordinates
// along the top edge.
double MeasuredScale(const PdfPage& page) {
    const auto labels = page.TopGridLabels();
    if (labels.size() < 2) {
        return 0;
    }
    return (labels.back().second - labels.front().second) / (labels.back().first - labels.front().first);
}

QString TitleRegex(const Done& done) {
    // The odd line name goes on the title's one line with its line break as a space.
    return QStringLiteral(
               "Ловремина — \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d — галсы: 1, Галс, \"Б\" второй — ОМС: %1, "
               "глубин: %2")
        .arg(std::count(done.kinds.begin(), done.kinds.end(), 'F'))
        .arg(std::count(done.kinds.begin(), done.kinds.end(), 'S'));
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

std::vector<TLabel*> Depths(TestWindow& w) {
    std::vector<TLabel*> depths;
    for (TControl* c : w.ItemsOn(w.Form().Panel5)) {
        depths.push_back(dynamic_cast<TLabel*>(c));
    }
    return depths;
}

// A CSV file as Python's csv module reads it: {"bom": whether it starts with one, "rows": [[...]]}.
QJsonObject ReadCsv(const QString& path) {
    const QString json = Run(QStringLiteral("python3"), {QStringLiteral(CSV_READER), path});
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// Sets the decimal separator the number texts use while it lives.
class DecimalSeparatorSet {
public:
    explicit DecimalSeparatorSet(const std::string& separator) : m_before(DecimalSeparator()) {
        SetDecimalSeparator(separator);
    }
    ~DecimalSeparatorSet() { SetDecimalSeparator(m_before); }
    DecimalSeparatorSet(const DecimalSeparatorSet&) = delete;
    DecimalSeparatorSet& operator=(const DecimalSeparatorSet&) = delete;

private:
    std::string m_before;
};

QWidget* LogWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle().startsWith(QStringLiteral("Журнал"))) {
            return widget;
        }
    }
    return nullptr;
}

// Plots at least `items` items through the window's handlers, as fast as they run: fixes a new line
// every 30, enough for a save that takes seconds. The vessel is set down on a new place of the sheet
// for each fix, as a copy drops a mark drawn exactly over the same one.
void PlotMany(TForm1& f, long items) {
    long fixes = 0;
    while (long(f.Panel2->Items().Size() + f.Panel5->Items().Size()) < items) {
        f.Ellipse1->Position.SetPoint({100.0f + float(fixes % 300), 100.0f + float(fixes / 300 % 200)});
        f.Button1Click(f.Button1);
        if (++fixes % 30 == 0) {
            f.Button2Click(f.Button2);
        }
    }
}

// Enough items that every format takes well over the half second before the progress shows.
constexpr long kManyItems = 100000;

QProgressDialog* ShownProgress() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* progress = qobject_cast<QProgressDialog*>(widget); progress && progress->isVisible()) {
            return progress;
        }
    }
    return nullptr;
}

// The chart's context menu, opened as a right click opens it: its entries that are enabled, or those
// that are not, without the keys they show.
QStringList MenuEntries(TForm1& f, bool enabled) {
    QStringList entries;
    QWidget* page = NativeWidget(f.TabItem1);
    // The right click that opens the menu is in the window, which a window manager makes the active
    // one first. Without that, a window shown meanwhile (the job's progress) takes the activation, and
    // the change of active window closes the menu before it is read.
    page->window()->activateWindow();
    if (!QTest::qWaitFor([page] { return QApplication::activeWindow() == page->window(); })) {
        return {QStringLiteral("<the window did not become active>")};
    }
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            return;
        }
        poll.stop();
        for (const QAction* action : menu->actions()) {
            if (action->isEnabled() == enabled) {
                entries << action->text().section(QLatin1Char('\t'), 0, 0);
            }
        }
        menu->close();
    });
    poll.start();
    const QPoint at(300, 200);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, page->mapToGlobal(at));
    QApplication::sendEvent(page, &event);
    return entries;
}

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

const QString kBusyText = QStringLiteral(
    "Карта ещё сохраняется или печатается. Дождитесь конца или нажмите «Отмена» в окне хода работы.");

} // namespace

// What an SVG file draws, each shape's place mapped through the groups' transforms into the file's
// coordinates.
struct Svg {
    struct Shape {
        QString kind;    // circle, ellipse, polyline, rect, text
        QPointF at;      // centre, first point, corner or text origin
        QPointF end;     // a polyline's last point
        double size = 0; // a circle's radius
        QString text;
    };
    std::vector<Shape> shapes;
    QSizeF viewBox;
    QString title;
    QString description;

    std::vector<Shape> Of(const QString& kind) const {
        std::vector<Shape> found;
        std::copy_if(shapes.begin(), shapes.end(), std::back_inserter(found),
                     [&](const Shape& s) { return s.kind == kind; });
        return found;
    }
};

QTransform ParseTransform(const QString& text) {
    const QRegularExpressionMatch moved =
        QRegularExpression(QStringLiteral("translate\\(([^,]+),([^)]+)\\)")).match(text);
    if (moved.hasMatch()) {
        return QTransform::fromTranslate(moved.captured(1).toDouble(), moved.captured(2).toDouble());
    }
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("matrix\\(([^,]+),([^,]+),([^,]+),([^,]+),([^,]+),([^)]+)\\)"))
            .match(text);
    if (!m.hasMatch()) {
        return {};
    }
    return QTransform(m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                      m.captured(4).toDouble(), m.captured(5).toDouble(), m.captured(6).toDouble());
}

Svg ReadSvg(const QString& path) {
    Svg svg;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return svg;
    }
    QXmlStreamReader xml(&file);
    std::vector<QTransform> groups{QTransform()};
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QStringLiteral("g")) {
            groups.pop_back();
        }
        if (!xml.isStartElement()) {
            continue;
        }
        const QXmlStreamAttributes a = xml.attributes();
        const auto number = [&a](const char* name) { return a.value(QLatin1String(name)).toDouble(); };
        const QTransform& t = groups.back();
        const QString name = xml.name().toString();
        if (name == QStringLiteral("svg")) {
            const QStringList box = a.value(QStringLiteral("viewBox")).toString().split(QLatin1Char(' '));
            svg.viewBox = QSizeF(box.value(2).toDouble(), box.value(3).toDouble());
        } else if (name == QStringLiteral("title")) {
            svg.title = xml.readElementText();
        } else if (name == QStringLiteral("desc")) {
            svg.description = xml.readElementText();
        } else if (name == QStringLiteral("g")) {
            groups.push_back(ParseTransform(a.value(QStringLiteral("transform")).toString()) * t);
        } else if (name == QStringLiteral("circle")) {
            svg.shapes.push_back({name, t.map(QPointF(number("cx"), number("cy"))), {}, number("r"), {}});
        } else if (name == QStringLiteral("ellipse")) {
            svg.shapes.push_back({name, t.map(QPointF(number("cx"), number("cy"))), {}, 0, {}});
        } else if (name == QStringLiteral("rect")) {
            svg.shapes.push_back({name, t.map(QPointF(number("x"), number("y"))), {}, 0, {}});
        } else if (name == QStringLiteral("polyline")) {
            const QStringList points =
                a.value(QStringLiteral("points")).toString().simplified().split(QLatin1Char(' '));
            const auto point = [&t](const QString& p) {
                const QStringList xy = p.split(QLatin1Char(','));
                return t.map(QPointF(xy.value(0).toDouble(), xy.value(1).toDouble()));
            };
            svg.shapes.push_back({name, point(points.first()), point(points.last()), 0, {}});
        } else if (name == QStringLiteral("text")) {
            const QPointF at = t.map(QPointF(number("x"), number("y")));
            svg.shapes.push_back({name, at, {}, 0, xml.readElementText()});
        }
    }
    if (xml.hasError()) {
        qWarning() << "SVG:" << xml.errorString();
        svg.shapes.clear();
    }
    return svg;
}

// A picture file's pages, one under the other with 8 mm of grey between: A4 here, in the locale the
// tests run in. SVG's lengths are 96 to the inch.
constexpr double kSvgPerMm = 96 / 25.4;
struct PictureLayout {
    double perMm = kSvgPerMm;
    double page = 0; // a page's height
    double gap = 8 * kSvgPerMm;
    int pages = 0;

    static PictureLayout Of(QSizeF size, double perMm) {
        PictureLayout l;
        l.perMm = perMm;
        l.gap = 8 * perMm;
        const bool portrait = std::fabs(size.width() - 210 * perMm) < 2;
        l.page = (portrait ? 297 : 210) * perMm;
        l.pages = int(std::lround((size.height() + l.gap) / (l.page + l.gap)));
        return l;
    }
    int PageOf(QPointF p) const { return int(std::floor(p.y() / (page + gap))); }
    // Within the map frame of its page: below the header, above the legend and title block.
    bool OnMap(QPointF p, int pageIndex) const {
        const double y = p.y() - pageIndex * (page + gap);
        return PageOf(p) == pageIndex && y > 18 * perMm && y < page - 44 * perMm;
    }
};

// The scale a sheet states, "Масштаб 1:3000", in millimetres a chart unit of a metre.
double StatedScaleIn(const QString& text) {
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Масштаб 1:([0-9]+)")).match(text);
    return m.hasMatch() ? 1000 / m.captured(1).toDouble() : 0;
}

// The centres of the fixes, from the fix lists' texts.
std::vector<QPointF> FixCentres(const Done& done) {
    std::vector<QPointF> centres;
    for (size_t i = 0; i < done.fixX.size(); ++i) {
        centres.emplace_back(StrToFloat(done.fixX[i]), StrToFloat(done.fixY[i]));
    }
    return centres;
}

bool Near(QPointF a, QPointF b, double tolerance) {
    return std::fabs(a.x() - b.x()) <= tolerance && std::fabs(a.y() - b.y()) <= tolerance;
}

// Where a control's box corner lies on the chart; the tracing shows where the window lays it.
QPointF OnChart(const TControl* c) {
    double x = 0;
    double y = 0;
    c->LocalToHost().Map(0, 0, x, y);
    return QPointF(x, y);
}

// Where the corner of an item plotted on a panel lies on the chart.
QPointF OnChart(const TPanel& panel, size_t index) {
    double x = 0;
    double y = 0;
    panel.ItemToHost(index).Map(0, 0, x, y);
    return QPointF(x, y);
}

class ExportTest : public QObject {
    Q_OBJECT

private slots:
    // The sheet's pages one under the other: every fix, the marker, the tracks and the depths where
    // the chart has them, at the scale the sheet states.
    void svgHoldsEveryShapeAndTextWhereTheWindowHasIt() {
        TestWindow w;
        TForm1& f = w.Form();
        const Done done = RunExercise(w);
        Dialogs dialogs(w);
        QTemporaryDir dir;
        const QString over = dir.filePath(QStringLiteral("over.svg"));
        const QString below = dir.filePath(QStringLiteral("below.svg"));
        QVERIFY(SaveAs(w, dialogs, over, QStringLiteral("*.svg"), true));
        QVERIFY(SaveAs(w, dialogs, below, QStringLiteral("*.svg"), false));
        // The same pages as a PDF of each.
        for (const QString& pdf : {QStringLiteral("over.pdf"), QStringLiteral("below.pdf")}) {
            QVERIFY(SaveAs(w, dialogs, dir.filePath(pdf), QStringLiteral("*.pdf"),
                           pdf.startsWith(QStringLiteral("over"))));
        }

        const std::vector<QPointF> fixes = FixCentres(done);
        const std::vector<TLabel*> depths = Depths(w);
        QCOMPARE(depths.size(), done.kinds.size());
        const std::pair<int, int> joined[] = {{1, 0}, {2, 1}, {4, 3}}; // two tracks on the first line

        for (const QString& path : {over, below}) {
            const bool overChart = path == over;
            const Svg svg = ReadSvg(path);
            QCOMPARE(svg.title, QStringLiteral("Ловремина"));
            QVERIFY(QRegularExpression(TitleRegex(done)).match(svg.description).hasMatch());
            const PictureLayout layout = PictureLayout::Of(svg.viewBox, kSvgPerMm);
            QCOMPARE(
                PdfPages(dir.filePath(overChart ? QStringLiteral("over.pdf") : QStringLiteral("below.pdf"))),
                layout.pages);
            const auto onMap = [&](const QString& kind, int page = 0) {
                std::vector<Svg::Shape> found;
                for (const Svg::Shape& shape : svg.Of(kind)) {
                    if (layout.OnMap(shape.at, page)) {
                        found.push_back(shape);
                    }
                }
                return found;
            };
            double stated = 0;
            for (const Svg::Shape& text : svg.Of(QStringLiteral("text"))) {
                stated = std::max(stated, StatedScaleIn(text.text));
            }
            QVERIFY(stated > 0);
            const double perUnit = stated * kSvgPerMm;

            // The SVG writer writes a fix mark as a circle, the marker as an ellipse, a track as a
            // two-point polyline and every label as one text.
            const auto circles = onMap(QStringLiteral("circle"));
            QCOMPARE(circles.size(), fixes.size());
            const QPointF origin = circles[0].at - fixes[0] * perUnit;
            const auto place = [&](QPointF chart) { return origin + chart * perUnit; };
            for (size_t i = 0; i < fixes.size(); ++i) {
                QVERIFY2(Near(circles[i].at, place(fixes[i]), 1e-2), qPrintable(QString::number(i)));
                QCOMPARE(circles[i].size, 9.5); // in the mark's own units, which the group scales
            }
            const auto ellipses = onMap(QStringLiteral("ellipse"));
            QCOMPARE(ellipses.size(), size_t(1));
            QPointF markerCentre;
            f.Ellipse1->LocalToHost().Map(12.5, 32.5, markerCentre.rx(), markerCentre.ry());
            QVERIFY(Near(ellipses[0].at, place(markerCentre), 1e-2));
            // Tracks from the newer fix to the older, pulled in by a unit at each end, and none between
            // the lines; the grid's lines are polylines too.
            const auto tracks = onMap(QStringLiteral("polyline"));
            const auto joins = [&](int newer, int older) {
                return std::count_if(tracks.begin(), tracks.end(), [&](const Svg::Shape& t) {
                    return Near(t.at, place(fixes[size_t(newer)]), 1.1 * perUnit) &&
                           Near(t.end, place(fixes[size_t(older)]), 1.1 * perUnit);
                });
            };
            for (const auto& [newer, older] : joined) {
                QCOMPARE(joins(newer, older), 1);
            }
            QCOMPARE(joins(3, 2), 0);
            QStringList chartTexts;
            for (const Svg::Shape& text : onMap(QStringLiteral("text"))) {
                chartTexts << text.text;
            }
            QVERIFY(chartTexts.contains(QStringLiteral("г= 1")));
            QVERIFY(!chartTexts.filter(QRegularExpression(QStringLiteral("^г= Галс, \"Б\""))).isEmpty());

            // Each depth on the tracing's page, or over the chart: starting at the label's left, its
            // baseline within the label's box.
            const int tracingPage = overChart ? 0 : 1;
            const auto texts = onMap(QStringLiteral("text"), tracingPage);
            for (size_t i = 0; i < depths.size(); ++i) {
                const QPointF corner =
                    place(OnChart(*f.Panel5, i)) + QPointF(0, tracingPage * (layout.page + layout.gap));
                const bool found = std::any_of(texts.begin(), texts.end(), [&](const Svg::Shape& text) {
                    return text.text == ToQt(depths[i]->Text()) &&
                           std::fabs(text.at.x() - corner.x()) < 1e-2 && text.at.y() > corner.y() &&
                           text.at.y() < corner.y() + 17 * perUnit;
                });
                QVERIFY2(found, qPrintable(QStringLiteral("depth %1").arg(i)));
            }
        }
    }

    // A PNG holds the same pages as the SVG, at its stated resolution: each fix's face and outline
    // where the SVG has the fix.
    void pngHoldsTheMarksTheTracksAndTheDepths() {
        TestWindow w;
        Done done = RunExercise(w);
        // No tick between the two saves: the map frame shows the sheet and what lies around it as far
        // as it reaches, so a vessel that moved on would move the frame's view.
        w.Form().Timer1->SetInterval(1000 * 1000 * 1000);
        Dialogs dialogs(w);
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("below")); // the filter adds ".png"
        const QString svgPath = dir.filePath(QStringLiteral("below.svg"));
        QVERIFY(SaveAs(w, dialogs, png, QStringLiteral("*.png"), false));
        QVERIFY(SaveAs(w, dialogs, svgPath, QStringLiteral("*.svg"), false));

        const QImage image(png + QStringLiteral(".png"));
        QCOMPARE(image.dotsPerMeterX(), 5906); // 150 to the inch
        const double perMm = 150 / 25.4;
        const PictureLayout layout = PictureLayout::Of(image.size(), perMm);
        const Svg svg = ReadSvg(svgPath);
        QCOMPARE(layout.pages, PictureLayout::Of(svg.viewBox, kSvgPerMm).pages);
        QVERIFY(std::abs(image.width() - int(std::lround(svg.viewBox.width() / kSvgPerMm * perMm))) <= 1);
        // Within two pixels of a point: the colour closest to a wanted one, and the darkest grey.
        const auto near = [&](QPointF svgPoint, const std::function<int(QRgb)>& score) {
            const QPoint p = (svgPoint / kSvgPerMm * perMm).toPoint();
            int best = INT_MAX;
            for (int y = p.y() - 2; y <= p.y() + 2; ++y) {
                for (int x = p.x() - 2; x <= p.x() + 2; ++x) {
                    best = std::min(best, score(image.pixel(x, y)));
                }
            }
            return best;
        };
        const auto face = [](QRgb c) { return std::abs(qGray(c) - 0xE0); };
        const auto dark = [](QRgb c) { return qGray(c); };
        const PictureLayout inSvg = PictureLayout::Of(svg.viewBox, kSvgPerMm);
        double stated = 0;
        for (const Svg::Shape& text : svg.Of(QStringLiteral("text"))) {
            stated = std::max(stated, StatedScaleIn(text.text));
        }
        const double radius = 9.5 * stated * kSvgPerMm;
        int marks = 0;
        for (const Svg::Shape& circle : svg.Of(QStringLiteral("circle"))) {
            if (!inSvg.OnMap(circle.at, 0)) {
                continue;
            }
            ++marks;
            QCOMPARE(near(circle.at, face), 0);
            QVERIFY(near(circle.at + QPointF(radius, 0), dark) < 100);
            QVERIFY(near(circle.at - QPointF(radius, 0), dark) < 100);
        }
        QCOMPARE(marks, int(done.fixX.size()));
        // Every depth's digit is ink on the tracing's page.
        int digits = 0;
        for (const Svg::Shape& text : svg.Of(QStringLiteral("text"))) {
            if (inSvg.OnMap(text.at, 1) && text.text.size() == 1 && text.text[0].isDigit()) {
                // Ink within the digit's box, above its baseline.
                const QPoint at = (text.at / kSvgPerMm * perMm).toPoint();
                const int height = int(12 * stated * perMm);
                int darkest = 255;
                for (int y = at.y() - height; y <= at.y(); ++y) {
                    for (int x = at.x(); x <= at.x() + height / 2; ++x) {
                        darkest = std::min(darkest, qGray(image.pixel(x, y)));
                    }
                }
                digits += darkest < 128 ? 1 : 0;
            }
        }
        QVERIFY(digits >= int(std::count(done.kinds.begin(), done.kinds.end(), 'S')));
    }

    void pdfAndPrintCarryTheTitleBlockOnEveryPage() {
        TestWindow w;
        const Done done = RunExercise(w);
        Dialogs dialogs(w);
        QTemporaryDir dir;
        const QString pages = dir.filePath(QStringLiteral("pages.pdf"));
        const QString over = dir.filePath(QStringLiteral("over.pdf"));
        const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
        QVERIFY(SaveAs(w, dialogs, pages, QStringLiteral("*.pdf"), false));
        QVERIFY(SaveAs(w, dialogs, over, QStringLiteral("*.pdf"), true));
        dialogs.printTo = printed;
        QVERIFY(!Command(w, Qt::Key_P).shown);
        QCOMPARE(dialogs.printRequests, 1);

        // The last fix lies beyond the map's frame, so an overview of everything follows the chart and
        // the tracing; the debrief of the lines run comes last.
        const QRegularExpression title(TitleRegex(done));
        const struct {
            QString path;
            int pages;
        } expected[] = {{pages, 4}, {over, 3}, {printed, 4}};
        for (const auto& e : expected) {
            QCOMPARE(PdfPages(e.path), e.pages);
            for (int page = 1; page <= e.pages; ++page) {
                const QString text = Run(QStringLiteral("pdftotext"),
                                         {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), e.path, QStringLiteral("-")});
                QVERIFY2(title.match(text).hasMatch(), qPrintable(e.path + QStringLiteral(": ") + text));
                // The chart's numbers on the first page, the depths on the page that holds the tracing.
                if (page == 1) {
                    QVERIFY(text.contains(QStringLiteral("г= 1")));
                }
            }
        }
        // The numbers are text too: within the grid's coordinates, the chart's page holds the fix
        // numbers and the two lines' captions, the tracing's page a number for every depth.
        const std::vector<PdfPage> read = ReadPdf(pages);
        QCOMPARE(read.size(), size_t(4));
        const auto insideGrid = [](const PdfPage& page) {
            const auto labels = page.TopGridLabels();
            QStringList inside;
            if (labels.empty()) {
                return inside;
            }
            const double top = page.Find(QString::number(labels.front().first)).front().box.bottom();
            double bottom = 0;
            for (const PdfWord& w : page.Find(QString::number(labels.front().first))) {
                bottom = std::max(bottom, w.box.top());
            }
            const double left = labels.front().second / kPointsToMm;
            const double right = labels.back().second / kPointsToMm;
            for (const PdfWord& w : page.words) {
                if (w.box.top() > top && w.box.bottom() < bottom && w.box.left() > left - 5 &&
                    w.box.right() < right + 5) {
                    inside << w.text;
                }
            }
            return inside;
        };
        const QStringList onChart = insideGrid(read[0]);
        QCOMPARE(onChart.filter(QRegularExpression(QStringLiteral("^\\d$"))).size(), 5 + 1);
        QCOMPARE(onChart.count(QStringLiteral("г=")), 2);
        QCOMPARE(int(insideGrid(read[1]).filter(QRegularExpression(QStringLiteral("^\\d+$"))).size()),
                 int(done.kinds.size()));
    }

    // A plan that holds the depths to an order of S-44 has the debrief's page say what the checks
    // found, under the totals and above the instructor's remarks.
    void theDebriefPageSaysWhatTheSurveysChecksFound() {
        TestWindow w;
        RunExercise(w);
        SurveyRules::SurveyPlan plan;
        for (const double y : {100.0, 150.0}) {
            SurveyRules::PlannedLine line;
            line.number = int(y) / 50 - 1;
            line.start = {100, y};
            line.end = {400, y};
            plan.lines.push_back(line);
        }
        plan.order = SurveyRules::S44Order::Order1a;
        w.Form().Keeping().SetPlan(plan);
        Dialogs dialogs(w);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("checked.pdf"));
        QVERIFY(SaveAs(w, dialogs, path, QStringLiteral("*.pdf"), false));
        const int last = PdfPages(path);
        const QString text = Run(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-f"), QString::number(last), QStringLiteral("-l"),
                                  QString::number(last), path, QStringLiteral("-")})
                                 .simplified();
        const qsizetype area = text.indexOf(QStringLiteral("Площадь плана пройдена на"));
        const qsizetype crossings = text.indexOf(QStringLiteral("Пересечения галсов (IHO S-44, порядок 1a)"));
        const qsizetype remarks = text.indexOf(QStringLiteral("Замечания преподавателя"));
        QVERIFY2(area > 0 && crossings > area && remarks > crossings, qPrintable(text));
    }

    // Printed on each paper, the survey sheet lies whole on the first page at the scale the page
    // states, the largest of the scales a sheet is drawn at that fits; its grid's coordinates stand
    // that far apart, and every text is between 8 and 12 points.
    void theSheetIsWholeAtItsStatedScaleOnEveryPaper_data() {
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("scale");
        const int portrait = int(QPageLayout::Portrait);
        const int landscape = int(QPageLayout::Landscape);
        const QSize design(0, 0);
        const QSize large(1500, 1000);
        // At 1 m a chart unit, the round scales are 1:3000 (0.33 mm a unit, the largest that keeps the
        // labels' size), 1:4000, 1:5000, 1:7500, 1:10000, …
        const double n3000 = 1000.0 / 3000;
        const double n7500 = 1000.0 / 7500;
        QTest::newRow("A4 portrait") << int(QPageSize::A4) << portrait << design << n3000;
        QTest::newRow("A4 landscape") << int(QPageSize::A4) << landscape << design << n3000;
        QTest::newRow("Letter portrait") << int(QPageSize::Letter) << portrait << design << n3000;
        QTest::newRow("Letter landscape") << int(QPageSize::Letter) << landscape << design << n3000;
        // The sheet is 1300 by 685 units: 1:7500 (173 by 91 mm) fits it on every page.
        QTest::newRow("A4 portrait, a large window") << int(QPageSize::A4) << portrait << large << n7500;
        QTest::newRow("A4 landscape, a large window") << int(QPageSize::A4) << landscape << large << n7500;
        QTest::newRow("Letter portrait, a large window")
            << int(QPageSize::Letter) << portrait << large << n7500;
        QTest::newRow("Letter landscape, a large window")
            << int(QPageSize::Letter) << landscape << large << n7500;
        // Left to the sheet, the orientation is the one it is largest on.
        QTest::newRow("A4, a large window") << int(QPageSize::A4) << -1 << large << n7500;
        QTest::newRow("Letter, a large window") << int(QPageSize::Letter) << -1 << large << n7500;
    }

    void theSheetIsWholeAtItsStatedScaleOnEveryPaper() {
        QFETCH(int, paper);
        QFETCH(int, orientation);
        QFETCH(QSize, window);
        QFETCH(double, scale);
        TestWindow w;
        TForm1& f = w.Form();
        if (!window.isEmpty()) {
            w.Window()->resize(window);
            QCoreApplication::processEvents();
        }
        RunExercise(w);
        Dialogs dialogs(w);
        QTemporaryDir dir;
        dialogs.printTo = dir.filePath(QStringLiteral("printed.pdf"));
        dialogs.printerChoice = [&](QPrinter& printer) {
            printer.setPageSize(QPageSize(QPageSize::PageSizeId(paper)));
            if (orientation >= 0) {
                printer.setPageOrientation(QPageLayout::Orientation(orientation));
            }
        };
        QVERIFY(!Command(w, Qt::Key_P).shown);
        const std::vector<PdfPage> pages = ReadPdf(dialogs.printTo);
        QVERIFY(!pages.empty());
        QSizeF size = QPageSize(QPageSize::PageSizeId(paper)).size(QPageSize::Point);
        if (orientation != int(QPageLayout::Portrait)) {
            size.transpose();
        }
        QVERIFY(std::fabs(pages[0].size.width() - size.width()) < 1);
        QVERIFY(std::fabs(pages[0].size.height() - size.height()) < 1);
        const double stated = pages[0].StatedScale();
        QCOMPARE(f.Panel3->Width(), window.isEmpty() ? 325.0f : 1300.0f);
        QCOMPARE(stated, scale);
        // Whole on the printable area, 10 mm in from the paper's edges.
        const double sheetWidth = f.Panel3->Width();
        QVERIFY(sheetWidth * stated <= size.width() * kPointsToMm - 20);
        QVERIFY(f.Panel3->Height() * stated <= size.height() * kPointsToMm - 20);
        // The sheet's width measured on the grid is its width at the stated scale, within half a
        // millimetre.
        const double measured = MeasuredScale(pages[0]);
        QVERIFY2(std::fabs(measured - stated) * sheetWidth <= 0.5,
                 qPrintable(QStringLiteral("%1 mm a unit measured").arg(measured)));
        QVERIFY(pages[0].TopGridLabels().size() >= 3);
        QVERIFY2(TextOutOfSize(pages).isEmpty(), qPrintable(TextOutOfSize(pages)));
    }

    // A long drift takes the vessel far beyond the sheet: the sheet keeps its scale and its labels their
    // size, and what lies beyond the map's frame goes on a page of its own, without texts.
    // The PDF drawn anew by poppler at the PNG's resolution shows what the PNG shows, page by page:
    // the marks, tracks, depths and texts where the PNG has them, within the map frame, at the same
    // weight. The two differ only at the edges of their antialiasing and their glyphs.
    // Each vector file drawn again by a renderer of the desktop's, poppler for the PDF and librsvg for
    // the SVG, at the PNG's 150 dpi, against the PNG's pages.
    void aVectorPageShowsWhatItsPngPageShows_data() {
        QTest::addColumn<QString>("format");
        // How far along a line ink may lie from the other's: the two may put an edge a pixel apart and a
        // word's end a little further. An SVG's texts are laid out at its 96 dpi, where Qt's widths
        // differ from those at the PNG's 150 dpi, and a viewer lays them out again itself: librsvg ends
        // the header's line some 3 pixels further, and the debrief's last columns start up to 7 pixels
        // nearer.
        QTest::addColumn<int>("reach");
        // The share of either's ink, in hundredths, that may have none of the other's near. The
        // debrief's page is words alone, which is where the SVG's layout differs most: 1.04 % there.
        QTest::addColumn<int>("percent");
        QTest::newRow("pdf") << QStringLiteral("pdf") << 2 << 1;
        QTest::newRow("svg") << QStringLiteral("svg") << 8 << 2;
    }
    void aVectorPageShowsWhatItsPngPageShows() {
        QFETCH(QString, format);
        QFETCH(int, reach);
        QFETCH(int, percent);
        TestWindow w;
        RunExercise(w);
        // On past the map frame's edge, so that the frame cuts marks and tracks, and an overview
        // follows.
        DriftFar(w, 300, 25);
        w.Form().Timer1->SetInterval(1000 * 1000 * 1000); // the same moment in both files
        Dialogs dialogs(w);
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("sheet.png"));
        const QString vector = dir.filePath(QStringLiteral("sheet.") + format);
        QVERIFY(SaveAs(w, dialogs, png, QStringLiteral("*.png"), false));
        QVERIFY(SaveAs(w, dialogs, vector, QStringLiteral("*.") + format, false));
        const QImage image(png);
        const PictureLayout layout = PictureLayout::Of(image.size(), 150 / 25.4);
        QCOMPARE(layout.pages, 4);
        std::vector<QImage> pages;
        if (format == QStringLiteral("pdf")) {
            QVERIFY(Run(QStringLiteral("pdftoppm"),
                        {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"), vector,
                         dir.filePath(QStringLiteral("page"))}) != QStringLiteral("<failed>"));
            QCOMPARE(PdfPages(vector), layout.pages);
            for (int p = 0; p < layout.pages; ++p) {
                pages.emplace_back(dir.filePath(QStringLiteral("page-%1.png").arg(p + 1)));
            }
        } else {
            // The SVG holds the pages one under the other, as the PNG does.
            const QString drawnPath = dir.filePath(QStringLiteral("drawn.png"));
            QVERIFY(Run(QStringLiteral("rsvg-convert"),
                        {QStringLiteral("-d"), QStringLiteral("150"), QStringLiteral("-p"),
                         QStringLiteral("150"), QStringLiteral("-b"), QStringLiteral("white"),
                         QStringLiteral("-o"), drawnPath, vector}) != QStringLiteral("<failed>"));
            const QImage drawn(drawnPath);
            QVERIFY(std::abs(drawn.height() - image.height()) <= layout.pages);
            // Each page starts where the grey between pages ends: the SVG's pages lie at whole pixels of
            // its own 96 dpi, which at 150 dpi drift from the PNG's by a pixel a page.
            // A gap is some 47 rows grey at both edges; ink that strays there is not taken for one.
            std::vector<int> tops{0};
            int grey = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                if (qGray(drawn.pixel(0, y)) < 230 && qGray(drawn.pixel(drawn.width() - 1, y)) < 230) {
                    ++grey;
                    continue;
                }
                if (grey >= 20) {
                    tops.push_back(y);
                }
                grey = 0;
            }
            QCOMPARE(int(tops.size()), layout.pages);
            for (const int top : tops) {
                pages.push_back(drawn.copy(0, top, drawn.width(), int(std::lround(layout.page))));
            }
        }
        for (int p = 0; p < layout.pages; ++p) {
            const QImage& drawn = pages[size_t(p)];
            // Renderers round the paper's size in pixels up or to the nearest.
            QVERIFY(std::abs(drawn.width() - image.width()) <= 1);
            QVERIFY(std::abs(drawn.height() - layout.page) <= 1);
            const int top = int(std::lround(p * (layout.page + layout.gap)));
            const QImage own =
                image.copy(0, top, image.width(), std::min(int(layout.page), image.height() - top));
            const int width = std::min(drawn.width(), own.width());
            const int height = std::min(drawn.height(), own.height());
            // Ink of one that the other has nowhere near, within `reach` along a line and two pixels
            // across: never a mark, a track or a word elsewhere.
            const auto unexplained = [&](const QImage& one, const QImage& other) {
                constexpr int kAcross = 2;
                std::vector<char> across(size_t(width) * size_t(height), 0);
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        if (qGray(other.pixel(x, y)) < 192) {
                            for (int dx = std::max(0, x - reach); dx <= std::min(width - 1, x + reach);
                                 ++dx) {
                                across[size_t(y) * size_t(width) + size_t(dx)] = 1;
                            }
                        }
                    }
                }
                long strong = 0;
                long alone = 0;
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        if (qGray(one.pixel(x, y)) >= 128) {
                            continue;
                        }
                        ++strong;
                        bool near = false;
                        for (int dy = std::max(0, y - kAcross);
                             dy <= std::min(height - 1, y + kAcross) && !near; ++dy) {
                            near = across[size_t(dy) * size_t(width) + size_t(x)] != 0;
                        }
                        alone += near ? 0 : 1;
                    }
                }
                return std::make_pair(alone, strong);
            };
            const auto [pngAlone, pngInk] = unexplained(own, drawn);
            const auto [vectorAlone, vectorInk] = unexplained(drawn, own);
            QVERIFY(pngInk > 5000);
            // As much ink in all: strokes of the same weight, the same texts.
            QVERIFY2(std::abs(vectorInk - pngInk) * 5 < pngInk,
                     qPrintable(QStringLiteral("page %1: %2 dark pixels in the %3, %4 in the PNG")
                                    .arg(p + 1)
                                    .arg(vectorInk)
                                    .arg(format)
                                    .arg(pngInk)));
            QVERIFY2(pngAlone * 100 < pngInk * percent && vectorAlone * 100 < vectorInk * percent,
                     qPrintable(QStringLiteral("page %1: the PNG's %2 of %3 dark pixels and the %4's %5 "
                                               "of %6 have no ink of the other near")
                                    .arg(p + 1)
                                    .arg(pngAlone)
                                    .arg(pngInk)
                                    .arg(format)
                                    .arg(vectorAlone)
                                    .arg(vectorInk)));
        }
    }

    // A page's drawing reaches the file as it is drawn, not when the page ends, so that a page of a
    // million marks needs no more memory than a page of ten. Its texts are there to be searched,
    // and a text its font cannot show is still drawn.
    void aPdfPageGoesToTheFileAsItIsDrawn() {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("pages.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        PdfStream::Settings settings;
        settings.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        settings.dotsPerInch = 300;
        settings.title = QStringLiteral("Проба");
        settings.creator = QStringLiteral("Ловремина");
        PdfStream pdf(file, settings);
        QPainter painter;
        QVERIFY(painter.begin(&pdf));
        const qint64 begun = file.size();
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(QColor(0xE0, 0xE0, 0xE0));
        for (int i = 0; i < 20000; ++i) {
            painter.drawEllipse(QRectF(i % 100 * 20 + 0.37 * (i % 7), i / 100 * 15, 12, 12));
        }
        QVERIFY2(
            file.size() - begun > 64 * 1024,
            qPrintable(QStringLiteral("%1 bytes written while the page was drawn").arg(file.size() - begun)));
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSizeF(12);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(100, 3150), QStringLiteral("Промер 12,5 м"));
        // Characters the face lacks, and a text written right to left: drawn as outlines.
        painter.drawText(QPointF(1200, 3150), QStringLiteral("測量 שלום"));
        QVERIFY(pdf.NewPage());
        painter.drawText(QPointF(100, 100), QStringLiteral("Вторая страница"));
        QVERIFY(painter.end());
        file.close();

        const QString path = file.fileName();
        QCOMPARE(PdfPages(path), 2);
        const std::vector<PdfPage> pages = ReadPdf(path);
        QCOMPARE(pages.size(), size_t(2));
        QVERIFY(pages[0].Text().contains(QStringLiteral("Промер 12,5 м")));
        QCOMPARE(pages[1].Text(), QStringLiteral("Вторая страница"));
        const QString fonts = Run(QStringLiteral("pdffonts"), {path});
        QVERIFY2(
            QRegularExpression(QStringLiteral("LiberationSans\\s+CID TrueType\\s+Identity-H\\s+yes yes yes"))
                .match(fonts)
                .hasMatch(),
            qPrintable(fonts));
        QVERIFY(Run(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"), QStringLiteral("1"),
                     QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), path,
                     dir.filePath(QStringLiteral("page"))}) != QStringLiteral("<failed>"));
        const QImage drawn(dir.filePath(QStringLiteral("page-1.png")));
        QVERIFY(!drawn.isNull());
        // Ink where the outlined text stands: 300 device pixels an inch from the margin, here 100.
        const QPoint at = ((QPointF(1200, 3150) + QPointF(10, 10) / 25.4 * 300) / 3).toPoint();
        int darkest = 255;
        for (int y = at.y() - 15; y <= at.y(); ++y) {
            for (int x = at.x(); x <= at.x() + 60; ++x) {
                darkest = std::min(darkest, qGray(drawn.pixel(x, y)));
            }
        }
        QVERIFY(darkest < 100);
        // Every mark drawn: the last row's too, on grey paper between black rings.
        const QPoint last =
            ((QPointF(99 * 20 + 6, 199 * 15 + 6) + QPointF(10, 10) / 25.4 * 300) / 3).toPoint();
        QVERIFY(std::abs(qGray(drawn.pixel(last)) - 0xE0) < 8);
    }

    // Strokes, fills and texts under every kind of transform come out of the PDF as Qt's own raster
    // engine draws them: as wide, as dashed, and texts ending where Qt's layout ends them.
    void aPdfDrawsAsQtDraws() {
        constexpr int kDpi = 150;
        constexpr int kCell = 280;
        const std::vector<std::function<void(QPainter&)>> cases = {
            [](QPainter& p) { // a plain pen
                p.setPen(QPen(Qt::black, 3));
                p.drawLine(QPointF(20, 140), QPointF(260, 140));
            },
            [](QPainter& p) { // a pen in units four times a pixel
                p.scale(4, 4);
                p.setPen(QPen(Qt::black, 0.75));
                p.drawLine(QPointF(5, 35), QPointF(65, 35));
                p.drawLine(QPointF(35, 5), QPointF(35, 65));
            },
            [](QPainter& p) { // a cosmetic pen under unequal scales
                p.scale(10, 0.1);
                QPen pen(Qt::black, 2);
                pen.setCosmetic(true);
                p.setPen(pen);
                p.drawLine(QPointF(2, 1400), QPointF(26, 1400));
                p.drawLine(QPointF(14, 200), QPointF(14, 2600));
            },
            [](QPainter& p) { // a pen of its units under unequal scales
                p.scale(0.2, 5);
                p.setPen(QPen(Qt::black, 1));
                p.drawRect(QRectF(200, 8, 1000, 40));
            },
            [](QPainter& p) { // a turned dashed pen
                p.translate(140, 140);
                p.rotate(30);
                p.scale(3, 3);
                p.setPen(QPen(Qt::black, 1, Qt::DashLine));
                p.drawLine(QPointF(-40, 0), QPointF(40, 0));
            },
            [](QPainter& p) { // a sheared outline
                p.translate(40, 40);
                p.shear(0.5, 0);
                p.setPen(QPen(Qt::black, 2));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(0, 0, 120, 180));
            },
            [](QPainter& p) { // a mark: fill and stroke
                p.setPen(QPen(Qt::black, 2));
                p.setBrush(QColor(0xE0, 0xE0, 0xE0));
                p.drawEllipse(QRectF(60, 60, 160, 160));
            },
            [](QPainter& p) { // a text set right in its box
                QFont font(QStringLiteral("Liberation Sans"));
                font.setPointSizeF(11);
                p.setFont(font);
                p.setPen(Qt::black);
                p.drawText(QRectF(0, 100, 270, 40), Qt::AlignRight | Qt::AlignVCenter,
                           QStringLiteral("Масштаб: 1 ед. = 0,35 мм"));
            },
            [](QPainter& p) { // a long bold line set right, across its row, which it has to itself
                QFont font(QStringLiteral("Liberation Sans"));
                font.setPointSizeF(14);
                font.setBold(true);
                p.setFont(font);
                p.setPen(Qt::black);
                p.drawText(
                    QRectF(0, 100, 4 * kCell - 10, 40), Qt::AlignRight | Qt::AlignVCenter,
                    QStringLiteral("Ловремина — 16.12.2026 18:51 — галсы: 1, 2 — ОМС: 4, промеров: 13"));
            },
        };
        const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
        const auto paint = [&](QPainter& p) {
            for (size_t i = 0; i < cases.size(); ++i) {
                p.save();
                p.translate(double(i % 4) * kCell, double(i / 4) * kCell);
                cases[i](p);
                p.restore();
            }
        };
        QImage own(layout.fullRectPixels(kDpi).size(), QImage::Format_RGB32);
        own.fill(Qt::white);
        own.setDotsPerMeterX(int(std::lround(kDpi / 0.0254)));
        own.setDotsPerMeterY(int(std::lround(kDpi / 0.0254)));
        {
            QPainter p(&own);
            p.setRenderHint(QPainter::Antialiasing);
            paint(p);
        }
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("cases.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        PdfStream::Settings settings;
        settings.layout = layout;
        settings.dotsPerInch = kDpi;
        PdfStream pdf(file, settings);
        {
            QPainter p;
            QVERIFY(p.begin(&pdf));
            paint(p);
            QVERIFY(p.end());
        }
        file.close();
        QVERIFY(Run(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"), file.fileName(),
                     dir.filePath(QStringLiteral("page"))}) != QStringLiteral("<failed>"));
        const QImage drawn(dir.filePath(QStringLiteral("page-1.png")));
        QVERIFY(!drawn.isNull());
        for (size_t i = 0; i < cases.size(); ++i) {
            const QRect cell(int(i % 4) * kCell, int(i / 4) * kCell,
                             i + 1 == cases.size() ? 4 * kCell : kCell, kCell);
            long a = 0;
            long b = 0;
            int rightA = -1;
            int rightB = -1;
            // Ink summed over grey levels, which two ways of smoothing edges share out differently.
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    const int inkA = 255 - qGray(own.pixel(x, y));
                    const int inkB = 255 - qGray(drawn.pixel(x, y));
                    a += inkA;
                    b += inkB;
                    rightA = inkA > 127 ? std::max(rightA, x) : rightA;
                    rightB = inkB > 127 ? std::max(rightB, x) : rightB;
                }
            }
            QVERIFY2(
                a > 100 * 255 && std::abs(a - b) * 5 <= a,
                qPrintable(QStringLiteral("case %1: ink %2 in the PDF, %3 from Qt").arg(i).arg(b).arg(a)));
            QVERIFY2(std::abs(rightA - rightB) <= 2,
                     qPrintable(QStringLiteral("case %1: ink ends at %2 in the PDF, %3 from Qt")
                                    .arg(i)
                                    .arg(rightB)
                                    .arg(rightA)));
        }
    }

    // A save that fails at once says so in its box alone: the progress of a job that has ended
    // never shows, not even while the box waits for an answer.
    void aFailedSaveShowsNoProgressBesideItsBox() {
        TestWindow w;
        RunExercise(w);
        Dialogs dialogs(w);
        QTemporaryDir dir;
        dialogs.Choose(dir.filePath(QStringLiteral("нет такой папки/карта.pdf")), QStringLiteral("*.pdf"),
                       false);
        QElapsedTimer open;
        bool progress = false;
        const ErrorBoxSeen seen = AnswerErrorBox(
            [&] {
                PressControl(w.Window(), Qt::Key_S);
                WaitForKeeping(w);
            },
            [&] {
                if (!open.isValid()) {
                    open.start();
                }
                progress = progress || ShownProgress() != nullptr;
                return open.elapsed() > 1000; // twice the time before a job's progress shows
            });
        QVERIFY(seen.shown);
        QVERIFY(seen.text.contains(QStringLiteral("нет такого файла или папки")));
        QVERIFY(!progress);
    }

    void theScaleStaysWhenTheVesselDriftsFar() {
        TestWindow w;
        TForm1& f = w.Form();
        RunExercise(w);
        Dialogs dialogs(w);
        QTemporaryDir dir;
        const QString near = dir.filePath(QStringLiteral("near.pdf"));
        const QString far = dir.filePath(QStringLiteral("far.pdf"));
        QVERIFY(SaveAs(w, dialogs, near, QStringLiteral("*.pdf"), false));
        DriftFar(w, 600, 50);
        QVERIFY(f.Ellipse1->Position.X() > 2000);
        QVERIFY(SaveAs(w, dialogs, far, QStringLiteral("*.pdf"), false));
        const std::vector<PdfPage> a = ReadPdf(near);
        const std::vector<PdfPage> b = ReadPdf(far);
        QCOMPARE(b.size(), size_t(4));
        QVERIFY(a[0].StatedScale() > 0);
        QCOMPARE(b[0].StatedScale(), a[0].StatedScale());
        QVERIFY(std::fabs(MeasuredScale(b[0]) - MeasuredScale(a[0])) < 1e-4);
        const std::vector<PdfWord> captionA = a[0].Find(QStringLiteral("г="));
        const std::vector<PdfWord> captionB = b[0].Find(QStringLiteral("г="));
        QVERIFY(captionA.size() >= 2 && captionB.size() >= 2);
        QCOMPARE(captionB.front().box.height(), captionA.front().box.height());
        // The overview has its own, smaller scale, and no label of the chart.
        const PdfPage& overview = b[2];
        QVERIFY(overview.Text().contains(QStringLiteral("Обзор")));
        QVERIFY(overview.StatedScale() > 0 && overview.StatedScale() < b[0].StatedScale());
        QCOMPARE(overview.Find(QStringLiteral("г=")).size(), size_t(1)); // the legend's
        QVERIFY(overview.words.size() < 80);
        QVERIFY2(TextOutOfSize(b).isEmpty(), qPrintable(TextOutOfSize(b)));
    }

    // The trainee's name is asked before the file or the printer, remembered for the next time, and
    // printed in the title block; no name prints no line, and a cancel saves nothing.
    void theTitleBlockNamesTheTrainee() {
        TestWindow w;
        RunExercise(w);
        Dialogs dialogs(w);
        QTemporaryDir dir;
        const QString named = dir.filePath(QStringLiteral("named.pdf"));
        const QString unnamed = dir.filePath(QStringLiteral("unnamed.pdf"));
        dialogs.trainee = "Петрова Анна";
        QVERIFY(SaveAs(w, dialogs, named, QStringLiteral("*.pdf"), false));
        QVERIFY(ReadPdf(named).at(0).Text().contains(QStringLiteral("Обучаемый: Петрова Анна")));

        // Cancelled, neither a save nor a print asks further.
        dialogs.trainee = std::nullopt;
        const size_t requests = dialogs.requests.size();
        QVERIFY(!Command(w, Qt::Key_S).shown);
        dialogs.printTo = dir.filePath(QStringLiteral("printed.pdf"));
        QVERIFY(!Command(w, Qt::Key_P).shown);
        QCOMPARE(dialogs.requests.size(), requests);
        QCOMPARE(dialogs.printRequests, 0);
        QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("named.pdf")});
        QCOMPARE(dialogs.TraineesOffered().back(), std::string("Петрова Анна"));

        dialogs.trainee = std::string();
        QVERIFY(SaveAs(w, dialogs, unnamed, QStringLiteral("*.pdf"), false));
        const QString text = ReadPdf(unnamed).at(0).Text();
        QVERIFY(text.contains(QStringLiteral("Масштаб")));
        QVERIFY(!text.contains(QStringLiteral("Обучаемый")));
        QVERIFY(!text.contains(QStringLiteral("Петрова")));
        // No plan, no planned lines in the legend; the lines run have their debrief.
        QVERIFY(!text.contains(QStringLiteral("плановый")));
        QVERIFY(ReadPdf(unnamed).back().Find(QStringLiteral("Разбор")).size() > 0);
    }

    // The print dialog's page range prints those pages alone.
    void aPrintHoldsThePagesAskedFor_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("names"); // none: nothing is printed, and a box says why
        QTest::newRow("all") << 0 << 0
                             << QStringList{QStringLiteral("Карта"), QStringLiteral("Калька"),
                                            QStringLiteral("Обзор"), QStringLiteral("Разбор")};
        QTest::newRow("the first") << 1 << 1 << QStringList{QStringLiteral("Карта")};
        QTest::newRow("the second and third")
            << 2 << 3 << QStringList{QStringLiteral("Калька"), QStringLiteral("Обзор")};
        QTest::newRow("the last") << 4 << 4 << QStringList{QStringLiteral("Разбор")};
        QTest::newRow("on past the last")
            << 3 << 9 << QStringList{QStringLiteral("Обзор"), QStringLiteral("Разбор")};
        QTest::newRow("past the last") << 5 << 9 << QStringList{};
    }

    void aPrintHoldsThePagesAskedFor() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, names);
        TestWindow w;
        RunExercise(w);
        Dialogs dialogs(w);
        QTemporaryDir dir;
        dialogs.printTo = dir.filePath(QStringLiteral("printed.pdf"));
        dialogs.printerChoice = [&](QPrinter& printer) {
            if (from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(from, to);
            }
        };
        const ErrorBoxSeen box = Command(w, Qt::Key_P);
        if (names.isEmpty()) {
            QVERIFY(box.shown);
            QCOMPARE(box.text,
                     QStringLiteral("Карта не напечатана: страниц в ней 4, а выбраны страницы с 5 по 9."));
            QCOMPARE(FilesIn(dir.path()), QStringList{});
            return;
        }
        QVERIFY(!box.shown);
        QCOMPARE(PdfPages(dialogs.printTo), int(names.size()));
        const std::vector<PdfPage> pages = ReadPdf(dialogs.printTo);
        for (qsizetype i = 0; i < names.size(); ++i) {
            QVERIFY2(pages.at(size_t(i)).Text().contains(names[i]), qPrintable(names[i]));
        }
    }

    // The debrief table follows the sheet's pages, a row a line, over as many pages as it takes with
    // its header on each; planned lines are drawn in chart coordinates, their numbers at their
    // starts, and the legend names them.
    void theDebriefTableRunsOverPagesUnderItsHeader() {
        TestWindow w;
        TForm1& f = w.Form();
        RunExercise(w);
        constexpr int kRows = 90;
        TSheetContent content;
        content.Chart = f.Panel2;
        content.Tracing = f.Panel5;
        content.Summary = [] { return std::string("галсы: 1"); };
        content.Debrief = [] {
            TSheetTable table;
            table.columns = {"Галс", "ОМС", "Промеров", "Отклонение, ед."};
            for (int i = 1; i <= kRows; ++i) {
                table.rows.push_back({FromQt(QStringLiteral("Л-%1").arg(i, 3, 10, QLatin1Char('0'))),
                                      std::to_string(i % 7), std::to_string(i * 3), "0,5"});
            }
            return table;
        };
        content.Planned = [] {
            return std::vector<TPlannedStroke>{{150, 150, 400, 150, "7"}, {150, 250, 400, 250, "8"}};
        };
        TSheetExport exporter(f, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("debrief.pdf"));
        QVERIFY(!AnswerErrorBox([&] {
                     exporter.Write(FromQt(path), TSheetFormat::Pdf, TTracingPlacement::SecondPage);
                     QTRY_VERIFY_WITH_TIMEOUT(!exporter.Busy(), 60000);
                 }).shown);
        const std::vector<PdfPage> pages = ReadPdf(path);
        QStringList rows;
        int tablePages = 0;
        for (size_t p = 0; p < pages.size(); ++p) {
            if (pages[p].Find(QStringLiteral("Разбор")).empty()) {
                QCOMPARE(tablePages, 0); // the table's pages are the last
                continue;
            }
            ++tablePages;
            const std::vector<PdfWord> header = pages[p].Find(QStringLiteral("Отклонение,"));
            QCOMPARE(header.size(), size_t(1));
            for (const PdfWord& word : pages[p].words) {
                if (word.text.startsWith(QStringLiteral("Л-"))) {
                    QVERIFY(word.box.top() > header.front().box.bottom());
                    rows << word.text;
                }
            }
        }
        QVERIFY2(tablePages >= 2, qPrintable(QString::number(tablePages)));
        QCOMPARE(rows.size(), kRows);
        for (int i = 0; i < kRows; ++i) {
            QCOMPARE(rows[i], QStringLiteral("Л-%1").arg(i + 1, 3, 10, QLatin1Char('0')));
        }
        QVERIFY2(TextOutOfSize(pages).isEmpty(), qPrintable(TextOutOfSize(pages)));

        // The plan: in the legend, and each number right where its line starts on the grid.
        const PdfPage& chart = pages.at(0);
        QVERIFY(!chart.Find(QStringLiteral("плановый")).empty());
        const auto labels = chart.TopGridLabels();
        QVERIFY(labels.size() >= 2);
        const double mmPerUnit = MeasuredScale(chart);
        const double startMm = labels.front().second + (150 - labels.front().first) * mmPerUnit;
        for (const QString& number : {QStringLiteral("7"), QStringLiteral("8")}) {
            const std::vector<PdfWord> found = chart.Find(number);
            QVERIFY2(std::any_of(found.begin(), found.end(),
                                 [&](const PdfWord& word) {
                                     return std::fabs(word.box.right() * kPointsToMm - startMm) < 1;
                                 }),
                     qPrintable(number));
        }
    }

    void theLogGrowsLiveAndItsCsvReadsBackWhole() {
        TestWindow w;
        TForm1& f = w.Form();
        Done done = RunExercise(w);
        QCOMPARE(f.Edit1->Text(), kOddLineName);
        Dialogs dialogs(w);
        QVERIFY(!Command(w, Qt::Key_L).shown);
        QWidget* log = LogWindow();
        QVERIFY(log);
        QVERIFY(!log->isModal());
        QCOMPARE(log->windowTitle(), QStringLiteral("Журнал — %1 записей").arg(done.kinds.size()));

        // Live: the vessel goes on and the soundings come in while the log is open.
        const size_t before = done.kinds.size();
        for (int i = 0; i < 6; ++i) {
            const size_t depths = f.Panel5->Items().Size();
            w.Tick();
            if (f.Panel5->Items().Size() != depths) {
                done.kinds += 'S';
                done.lines.push_back(kOddLineName);
                done.numbers.push_back(2);
            }
        }
        QCOMPARE(done.kinds.size(), before + 2);
        // Rows that come faster than five a second show together within 0.2 s.
        QTRY_COMPARE_WITH_TIMEOUT(log->windowTitle(),
                                  QStringLiteral("Журнал — %1 записей").arg(done.kinds.size()), 1000);

        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("log.csv"));
        dialogs.Choose(csv, QStringLiteral("*.csv"), false);
        auto* save = log->findChild<QPushButton*>();
        QVERIFY(save);
        QCOMPARE(save->text(), QStringLiteral("Сохранить CSV…"));
        QVERIFY(!AnswerErrorBox([&] { QTest::mouseClick(save, Qt::LeftButton); }).shown);
        QCOMPARE(ToQt(dialogs.requests.back().Filters.at(0)), QStringLiteral("Таблица CSV (*.csv)"));

        const QJsonObject read = ReadCsv(csv);
        QVERIFY(read[QStringLiteral("bom")].toBool());
        const QJsonArray rows = read[QStringLiteral("rows")].toArray();
        QCOMPARE(rows.size(), qsizetype(done.kinds.size() + 1));
        QCOMPARE(rows[0].toArray().toVariantList(),
                 (QVariantList{"Событие", "Галс", "№ ОМС", "Время, с", "Восток, м", "Север, м",
                               "Восток глубины, м", "Север глубины, м", "Глубина, м"}));
        const std::vector<TLabel*> depths = Depths(w);
        QCOMPARE(depths.size(), done.kinds.size());
        size_t fix = 0;
        double lastTime = 0;
        for (size_t i = 0; i < done.kinds.size(); ++i) {
            const QJsonArray row = rows[qsizetype(i) + 1].toArray();
            const auto cell = [&row](int c) { return row[c].toString(); };
            QCOMPARE(row.size(), 9);
            const bool isFix = done.kinds[i] == 'F';
            QCOMPARE(cell(0), isFix ? QStringLiteral("ОМС") : QStringLiteral("глубина"));
            QCOMPARE(cell(1), ToQt(done.lines[i])); // the odd name comes back whole
            QCOMPARE(cell(2), QString::number(done.numbers[i]));
            const double time = StrToFloat(FromQt(cell(3)));
            QVERIFY(time >= lastTime);
            lastTime = time;
            // Eastings and northings in metres of the local grid at 1 m a unit, to the centimetre: the
            // chart's x, and 1000 less its y; a depth's place on the tracing lies the sheet's corner off.
            const auto metres = [](double v) { return std::round(v * 100) / 100; };
            if (isFix) {
                QCOMPARE(StrToFloat(FromQt(cell(4))), metres(StrToFloat(done.fixX[fix])));
                QCOMPARE(StrToFloat(FromQt(cell(5))), metres(1000 - StrToFloat(done.fixY[fix])));
            } else {
                QCOMPARE(cell(4), QString());
                QCOMPARE(cell(5), QString());
            }
            fix += isFix ? 1 : 0;
            QCOMPARE(StrToFloat(FromQt(cell(6))),
                     metres(double(depths[i]->Position.X()) + double(f.Panel5->Position.X())));
            QCOMPARE(StrToFloat(FromQt(cell(7))),
                     metres(1000 - double(depths[i]->Position.Y()) - double(f.Panel5->Position.Y())));
            QCOMPARE(cell(8), ToQt(depths[i]->Text()));
        }
        QCOMPARE(fix, done.fixX.size());
        // The odd name goes to the file quoted, its quote doubled, with its line break.
        QVERIFY(Bytes(csv).contains("\"Галс, \"\"Б\"\"\nвторой\""));

        // Closing the log changes nothing in the exercise: the vessel goes on, the items stay.
        const size_t items = f.Panel2->Items().Size();
        const float y = f.Ellipse1->Position.Y();
        const float x = f.Ellipse1->Position.X();
        log->close();
        QVERIFY(!log->isVisible());
        QVERIFY(QtTimer(f.Timer1)->isActive());
        w.Tick();
        QCOMPARE(f.Ellipse1->Position.X(), x - 10);
        QCOMPARE(f.Ellipse1->Position.Y(), y);
        QCOMPARE(f.Panel2->Items().Size(), items);
    }

    void theChartsMenuOffersSavePrintAndLog() {
        TestWindow w;
        TForm1& f = w.Form();
        Dialogs dialogs(w);
        w.ClickSwitch();
        w.TakeFix();
        QWidget* page = NativeWidget(f.TabItem1);
        QStringList offered;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) {
                return;
            }
            for (QAction* action : menu->actions()) {
                offered << action->text();
            }
            for (QAction* action : menu->actions()) {
                if (action->text().startsWith(QStringLiteral("Журнал"))) {
                    menu->setActiveAction(action);
                }
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        poll.start();
        const QPoint at(300, 200);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, page->mapToGlobal(at));
        QApplication::sendEvent(page, &event);
        poll.stop();
        QCOMPARE(
            offered,
            (QStringList{QStringLiteral("Сохранить карту…\tCtrl+S"), QStringLiteral("Печать…\tCtrl+P"),
                         QStringLiteral("Журнал…\tCtrl+L"), QStringLiteral("Обзор\tCtrl+M"),
                         QStringLiteral("Сохранить упражнение…\tCtrl+Shift+S"),
                         QStringLiteral("Открыть упражнение…\tCtrl+O"),
                         QStringLiteral("Открыть план…\tCtrl+Shift+O"), QStringLiteral("Дно…"),
                         QStringLiteral("Указатель рулевого…"), QStringLiteral("Выход NMEA…"),
                         QStringLiteral("Подключиться к занятию…\tCtrl+J"), QStringLiteral("Выгрузить план…"),
                         QStringLiteral("Выгрузить ход…"), QStringLiteral("Выгрузить глубины…"),
                         QStringLiteral("Выгрузить дно в GeoTIFF…"),
                         QStringLiteral("Загрузить план из GPX или GeoJSON…")}));
        QWidget* log = LogWindow();
        QVERIFY(log);
        QCOMPARE(log->windowTitle(), QStringLiteral("Журнал — 1 запись"));
    }

    // The system's save dialog is Qt's own, and speaks the window's language whatever the locale.
    void theSaveDialogSpeaksRussian() {
        TestWindow w;
        QStringList buttons;
        QString title;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            title = dialog->windowTitle();
            for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
                buttons << button->text().remove(u'&');
            }
            dialog->close();
        });
        TFileRequest request;
        request.Title = "Сохранить карту…";
        request.Filters = {"PDF (*.pdf)"};
        request.FileName = "sheet.pdf";
        QVERIFY(!SystemFileDialogs().ChooseFileToSave(w.Window(), request));
        QCOMPARE(title, QStringLiteral("Сохранить карту…"));
        QVERIFY2(buttons.contains(QStringLiteral("Сохранить")) && buttons.contains(QStringLiteral("Отмена")),
                 qPrintable(buttons.join(u',')));
    }

    void aFailedWriteSaysWhereLeavesTheFilesAndTheVesselGoesOn_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason"); // in Russian, Qt's own words or the system's error
        QTest::newRow("the path is a folder") << "folder"
                                              << "по этому пути лежит папка.";
        QTest::newRow("the path lies under a regular file") << "under a file"
                                                            << "часть пути — файл, а не папка.";
        QTest::newRow("the folder is /proc") << "proc"
                                             << "нет такого файла или папки.";
        QTest::newRow("the disk fills up while the old file stays") << "full"
                                                                    << "файл больше, чем позволено.";
        QTest::newRow("the folder is read-only") << "read-only"
                                                 << "нет прав на запись.";
    }

    void aFailedWriteSaysWhereLeavesTheFilesAndTheVesselGoesOn() {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString path;
        QString untouched; // a file that must keep its bytes
        const QByteArray old("the previous file");
        const auto makeFile = [&old](const QString& name) {
            QFile file(name);
            return file.open(QIODevice::WriteOnly) && file.write(old) == old.size();
        };
        if (failure == QStringLiteral("folder")) {
            path = dir.filePath(QStringLiteral("sheet.png"));
            QVERIFY(QDir().mkpath(path));
            untouched = path + QStringLiteral("/inside.png");
        } else if (failure == QStringLiteral("under a file")) {
            untouched = dir.filePath(QStringLiteral("plain"));
            path = untouched + QStringLiteral("/sheet.png");
        } else if (failure == QStringLiteral("proc")) {
            path = QStringLiteral("/proc/sheet.png");
        } else {
            path = dir.filePath(QStringLiteral("sheet.png"));
            untouched = path;
        }
        if (!untouched.isEmpty()) {
            QVERIFY(makeFile(untouched));
        }
        if (failure == QStringLiteral("read-only")) {
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        // The file size limit stands in for a full disk: a write past it fails as ENOSPC would.
        rlimit oldLimit{};
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        if (failure == QStringLiteral("full")) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit small = oldLimit;
            small.rlim_cur = 200;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        }

        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        w.TakeFix();
        w.TakeFix();
        f.Timer1->SetInterval(10); // real ticks, quickly
        Dialogs dialogs(w);
        dialogs.Choose(path, QStringLiteral("*.png"), false);
        const float before = f.Ellipse1->Position.Y();
        // A read-only folder does not stop root, under which CI runs: the write is then checked as an
        // ordinary user would make it.
        const bool asUser = failure == QStringLiteral("read-only") && geteuid() == 0;
        if (asUser) {
            setfsuid(65534);
        }
        const ErrorBoxSeen seen = AnswerErrorBox(
            [&] {
                PressControl(w.Window(), Qt::Key_S);
                WaitForKeeping(w);
            },
            [&] { return f.Ellipse1->Position.Y() <= before - 20; });
        if (asUser) {
            setfsuid(0);
        }
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        QVERIFY(seen.shown);
        QVERIFY(seen.criticalIcon);
        QVERIFY2(seen.text.startsWith(QStringLiteral("Не удалось сохранить карту в «%1»: ").arg(path)),
                 qPrintable(seen.text));
        QCOMPARE(seen.text.mid(seen.text.indexOf(QStringLiteral("»: ")) + 3), reason);
        QVERIFY(QtTimer(f.Timer1)->isActive());
        QVERIFY(f.Ellipse1->Position.Y() <= before - 20);
        if (!untouched.isEmpty()) {
            QCOMPARE(Bytes(untouched), old);
        }
        // Nothing else is left behind: no half-written or temporary file.
        const QStringList left =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QCOMPARE(left.size(), untouched.isEmpty() ? 0 : 1);
        if (failure == QStringLiteral("folder")) {
            QCOMPARE(QDir(path).entryList(QDir::Files | QDir::Hidden).size(), 1);
        }
    }

    // The window answers and the vessel goes on while a long save runs: the timer's real ticks are
    // counted while the job runs.
    void theVesselGoesOnWhileTheSheetIsSaved() {
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        PlotMany(f, kManyItems);
        f.Timer1->SetInterval(10);
        int ticksWhileSaving = 0;
        QObject::connect(QtTimer(f.Timer1), &QTimer::timeout,
                         [&] { ticksWhileSaving += f.Keeping().Busy(); });
        const float before = f.Ellipse1->Position.Y();
        Dialogs dialogs(w);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheet.svg"));
        dialogs.Choose(path, QStringLiteral("*.svg"), false);
        QVERIFY(!AnswerErrorBox([&] {
                     PressControl(w.Window(), Qt::Key_S);
                     QVERIFY(f.Keeping().Busy());
                     WaitForKeeping(w);
                 }).shown);
        QVERIFY2(ticksWhileSaving >= 10, qPrintable(QString::number(ticksWhileSaving)));
        QVERIFY(f.Ellipse1->Position.Y() < before);
        QVERIFY(Bytes(path).endsWith("</svg>\n"));
    }

    // A mark drawn exactly over the same mark leaves nothing of the first to see, and the copy drops
    // it; a different mark at the same place, or the same one a little way off, stays.
    void aMarkDrawnOverTheSameMarkIsCopiedOnce() {
        TestWindow w;
        TForm1& f = w.Form();
        w.TakeFix();
        w.TakeFix(); // the same circle, a different number
        w.EndLine();
        w.TakeFix(); // the same circle and number "1" again, on a new line
        f.Ellipse1->Position.SetPoint({f.Ellipse1->Position.X() + 0.25f, f.Ellipse1->Position.Y()});
        w.TakeFix(); // a quarter unit off
        Dialogs dialogs(w);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheet.svg"));
        QVERIFY(SaveAs(w, dialogs, path, QStringLiteral("*.svg"), true));
        const Svg svg = ReadSvg(path);
        const PictureLayout layout = PictureLayout::Of(svg.viewBox, kSvgPerMm);
        const auto circles = svg.Of(QStringLiteral("circle"));
        QCOMPARE(std::count_if(circles.begin(), circles.end(),
                               [&](const Svg::Shape& c) { return layout.OnMap(c.at, 0); }),
                 2);
        QStringList numbers;
        for (const Svg::Shape& text : svg.Of(QStringLiteral("text"))) {
            if (layout.OnMap(text.at, 0)) {
                numbers << text.text;
            }
        }
        // The chart's texts come in the order they were laid, after the grid's: the first line's "1"
        // lies under the second's.
        numbers = numbers.mid(numbers.indexOf(QStringLiteral("г= 1")));
        QCOMPARE(numbers.mid(0, 5),
                 (QStringList{QStringLiteral("г= 1"), QStringLiteral("2"), QStringLiteral("1"),
                              QStringLiteral("г= 2"), QStringLiteral("2")}));
    }

    // Thousands of lines run over the same ground: each mark lies over the last of its look, and the
    // copy keeps the last of each, with its text, and every line's caption.
    void marksPlottedOverAndOverKeepTheirTexts() {
        TestWindow w;
        TForm1& f = w.Form();
        constexpr int kLines = 3000;
        for (int i = 0; i < kLines; ++i) {
            f.Button1Click(f.Button1);
            f.Button1Click(f.Button1);
            f.Button2Click(f.Button2);
        }
        Dialogs dialogs(w);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheet.svg"));
        QVERIFY(SaveAs(w, dialogs, path, QStringLiteral("*.svg"), false));
        const Svg svg = ReadSvg(path);
        const PictureLayout layout = PictureLayout::Of(svg.viewBox, kSvgPerMm);
        std::set<QString> captions;
        std::map<QString, int> numbers;
        for (const Svg::Shape& text : svg.Of(QStringLiteral("text"))) {
            if (!layout.OnMap(text.at, 0)) {
                continue;
            }
            if (text.text.startsWith(QStringLiteral("г= "))) {
                captions.insert(text.text);
            } else {
                ++numbers[text.text];
            }
        }
        QCOMPARE(int(captions.size()), kLines);
        QVERIFY(captions.count(QStringLiteral("г= %1").arg(kLines)) == 1);
        QCOMPARE(numbers[QStringLiteral("1")], 1);
        QCOMPARE(numbers[QStringLiteral("2")], 1);
    }

    // The file holds what was plotted when the command came, in every piece the file is written in,
    // and nothing plotted after it.
    void theSheetIsWhatWasPlottedAtTheCommand() {
        TestWindow w;
        TForm1& f = w.Form();
        // Enough steps that the save is still under way after two fixes, few enough to read back quickly.
        PlotMany(f, 40000);
        const auto fixesOnChart = [&f] { return std::ptrdiff_t(f.Panel2->Items().Count(TItemKind::Circle)); };
        const auto fixesAtCommand = fixesOnChart();
        Dialogs dialogs(w);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheet.svg"));
        dialogs.Choose(path, QStringLiteral("*.svg"), true);
        PressControl(w.Window(), Qt::Key_S);
        QVERIFY(f.Keeping().Busy());
        w.TakeFix();
        w.TakeFix();
        QVERIFY(f.Keeping().Busy());
        WaitForKeeping(w);
        QCOMPARE(fixesOnChart(), fixesAtCommand + 2);
        const Svg svg = ReadSvg(path);
        const PictureLayout layout = PictureLayout::Of(svg.viewBox, kSvgPerMm);
        const auto onMap = [&](const QString& kind) {
            const auto shapes = svg.Of(kind);
            return std::count_if(shapes.begin(), shapes.end(),
                                 [&](const Svg::Shape& c) { return layout.OnMap(c.at, 0); });
        };
        QCOMPARE(onMap(QStringLiteral("circle")), fixesAtCommand);
        QCOMPARE(onMap(QStringLiteral("ellipse")), 1);
    }

    void aStoppedSaveLeavesTheOldFileAndNothingElse_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("closeWindow"); // or press the progress's "Отмена"
        for (const char* format : {"png", "svg", "pdf"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, cancelled").arg(QLatin1String(format))))
                << QString::fromLatin1(format) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, window closed").arg(QLatin1String(format))))
                << QString::fromLatin1(format) << true;
        }
    }

    void aStoppedSaveLeavesTheOldFileAndNothingElse() {
        QFETCH(QString, format);
        QFETCH(bool, closeWindow);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheet.") + format);
        const QByteArray old("the previous sheet");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
        }
        auto w = std::make_unique<TestWindow>();
        PlotMany(w->Form(), kManyItems);
        Dialogs dialogs(*w);
        dialogs.Choose(path, QStringLiteral("*.") + format, false);
        const ErrorBoxSeen seen = AnswerErrorBox([&] {
            PressControl(w->Window(), Qt::Key_S);
            QVERIFY(w->Form().Keeping().Busy());
            if (closeWindow) {
                QTest::qWait(200);
                QVERIFY(w->Form().Keeping().Busy());
                QVERIFY(w->Window()->close());
                QVERIFY(!w->Form().Keeping().Busy());
                w.reset();
            } else {
                QTRY_VERIFY(ShownProgress());
                QCOMPARE(ShownProgress()->labelText(),
                         QStringLiteral("Сохранение карты в «sheet.%1»…").arg(format));
                auto* cancel = ShownProgress()->findChild<QPushButton*>();
                QVERIFY(cancel);
                QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
                QTest::mouseClick(cancel, Qt::LeftButton);
                WaitForKeeping(*w);
            }
        });
        QVERIFY2(!seen.shown, qPrintable(seen.text));
        QCOMPARE(Bytes(path), old);
        QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("sheet.") + format});
        QVERIFY(!ShownProgress());
    }

    void aSecondCommandWhileOneRunsIsAnswered_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("save again") << int(Qt::Key_S);
        QTest::newRow("print") << int(Qt::Key_P);
    }

    void aSecondCommandWhileOneRunsIsAnswered() {
        QFETCH(int, key);
        TestWindow w;
        TForm1& f = w.Form();
        PlotMany(f, kManyItems);
        Dialogs dialogs(w);
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first.svg"));
        dialogs.Choose(first, QStringLiteral("*.svg"), false);
        dialogs.printTo = dir.filePath(QStringLiteral("printed.pdf"));
        // The job waits on its thread until the menu has been looked at: a fast writer would otherwise
        // be done before it.
        // Static, so that a check that fails and leaves the hook set leaves it nothing dangling; and
        // such a check lets the job go, so the window can close and the failure be told.
        static std::atomic<bool> release;
        release = false;
        SetSheetJobFaultForTesting([] {
            while (!release.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const auto letGo = qScopeGuard([] { release = true; });
        PressControl(w.Window(), Qt::Key_S);
        QVERIFY(f.Keeping().Busy());
        const ErrorBoxSeen seen = AnswerErrorBox([&] { PressControl(w.Window(), Qt::Key(key)); });
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, kBusyText);
        // Nothing was asked: the refusal comes before any dialog.
        QCOMPARE(dialogs.requests.size(), size_t(1));
        QCOMPARE(dialogs.printRequests, 0);
        // The menu shows the two greyed while the job runs, and the rest as ever.
        // Asked again until the menu is seen: on a loaded machine it may open only once the box above
        // has gone. The job is held, so what it shows cannot change meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(
            MenuEntries(f, false),
            (QStringList{QStringLiteral("Сохранить карту…"), QStringLiteral("Печать…")}), 10000);
        release = true;
        QVERIFY(!AnswerErrorBox([&] { WaitForKeeping(w); }).shown);
        SetSheetJobFaultForTesting({});
        QVERIFY(MenuEntries(f, false).isEmpty());
        QCOMPARE(MenuEntries(f, true).size(), 16);
        QVERIFY(Bytes(first).endsWith("</svg>\n"));
        QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("first.svg")});
    }

    // Whatever a writer throws on the job's thread is one box; the old file stays, nothing is left
    // beside it, and the exercise goes on.
    void anExceptionInTheJobIsOneBoxAndTheOldFileStays_data() {
        QTest::addColumn<bool>("standard");
        QTest::newRow("a std::exception") << true;
        QTest::newRow("anything else") << false;
    }

    void anExceptionInTheJobIsOneBoxAndTheOldFileStays() {
        QFETCH(bool, standard);
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        w.Tick(3);
        w.TakeFix();
        Dialogs dialogs(w);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sheet.png"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the old sheet");
        }
        SetSheetJobFaultForTesting([standard] {
            if (standard) {
                throw std::runtime_error("нет памяти для страницы");
            }
            throw 42;
        });
        dialogs.Choose(path, QStringLiteral("*.png"), true);
        const ErrorBoxSeen seen = AnswerErrorBox([&] {
            PressControl(w.Window(), Qt::Key_S);
            WaitForKeeping(w);
        });
        SetSheetJobFaultForTesting({});
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QStringLiteral("Error"));
        QVERIFY2(seen.text.startsWith(QStringLiteral("Карта не сохранена и не напечатана: ")),
                 qPrintable(seen.text));
        if (standard) {
            QVERIFY2(seen.text.contains(QStringLiteral("нет памяти для страницы")), qPrintable(seen.text));
        }
        QCOMPARE(Bytes(path), QByteArray("the old sheet"));
        QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("sheet.png")});
        QVERIFY(!f.Keeping().Busy());
        // The exercise runs on, and the next save works.
        const int fixes = w.S().Model().n;
        w.Tick(1);
        w.TakeFix();
        QCOMPARE(w.S().Model().n, fixes + 1);
        dialogs.Choose(path, QStringLiteral("*.png"), true);
        QVERIFY(!AnswerErrorBox([&] {
                     PressControl(w.Window(), Qt::Key_S);
                     WaitForKeeping(w);
                 }).shown);
        QVERIFY(Bytes(path).startsWith("\x89PNG"));
    }

    // A straight run of 30,000 units east: the PNG is the sheet's pages at their resolution, the map
    // page with the first fix, the overview with the whole run, whatever the run's length.
    void aPngOfAFarRunHoldsItsPages() {
        TestWindow w;
        TForm1& f = w.Form();
        w.TypeSpeed(QStringLiteral("10"), true);
        w.TurnTo(90);
        w.ClickSwitch();
        w.TakeFix();
        for (int i = 0; i < 3000; ++i) {
            f.Timer1Timer(f.Timer1);
        }
        w.TakeFix();
        w.ClickSwitch();
        QVERIFY(StrToFloat(f.ListBox1->Items()[1]) > 29000);
        Dialogs dialogs(w);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("run.png"));
        const QString pdf = dir.filePath(QStringLiteral("run.pdf"));
        QVERIFY(SaveAs(w, dialogs, path, QStringLiteral("*.png"), false));
        QVERIFY(SaveAs(w, dialogs, pdf, QStringLiteral("*.pdf"), false));
        const QImage image(path);
        const PictureLayout layout = PictureLayout::Of(image.size(), 150 / 25.4);
        const std::vector<PdfPage> pages = ReadPdf(pdf);
        QCOMPARE(layout.pages, int(pages.size()));
        // Whole pixels a page and a gap.
        QVERIFY(std::abs(int(std::lround(layout.pages * layout.page + (layout.pages - 1) * layout.gap)) -
                         image.height()) <= layout.pages);
        // A fix's face on the map page, and ink on the overview's.
        const auto count = [&](int page, const std::function<bool(QRgb)>& wanted) {
            int found = 0;
            const int top = int(page * (layout.page + layout.gap));
            for (int y = top; y < top + int(layout.page); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    found += wanted(image.pixel(x, y)) ? 1 : 0;
                }
            }
            return found;
        };
        QVERIFY(count(0, [](QRgb c) { return qGray(c) == 0xE0; }) > 100);
        for (size_t i = 0; i < pages.size(); ++i) {
            if (pages[i].Text().contains(QStringLiteral("Обзор"))) {
                QVERIFY(count(int(i), [](QRgb c) { return qGray(c) < 100; }) > 1000);
            }
        }
    }

    void theDialogOpensWhereTheLastFileWent() {
        TestWindow w;
        Dialogs dialogs(w);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("a"))));
        const QString first = dir.filePath(QStringLiteral("a/sheet.svg"));
        // A name that says its format wins over the file type left selected.
        QVERIFY(SaveAs(w, dialogs, first, QStringLiteral("*.png"), true));
        QVERIFY(Bytes(first).startsWith("<?xml"));
        dialogs.Choose(QString(), QString(), false); // the user cancels: nothing is written
        QVERIFY(!Command(w, Qt::Key_S).shown);
        QCOMPARE(dialogs.requests.size(), size_t(2));
        QCOMPARE(ToQt(dialogs.requests[1].Folder), dir.filePath(QStringLiteral("a")));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("a"))).entryList(QDir::Files).size(), 1);
        QCOMPARE(ToQt(dialogs.requests[1].Title), QStringLiteral("Сохранить карту"));
        QCOMPARE(dialogs.requests[1].Filters.size(), size_t(6));
    }

    // A spreadsheet reads the file the same whatever the locale it was written in: points in the
    // numbers, a byte-order mark for the Cyrillic, and no text that it would run as a formula, while a
    // negative number stays a number.
    void theCsvReadsTheSameInEveryLocale() {
        const DecimalSeparatorSet comma(",");
        TestWindow w;
        TForm1& f = w.Form();
        Done done = RunExercise(w);
        const QStringList formulaLike{"=1+1", "-x", "@a", "\tb"};
        for (const QString& name : formulaLike) {
            f.Edit1->SetText("1");
            w.EndLine();
            f.Edit1->SetText(FromQt(name));
            w.TakeFix();
        }
        Dialogs dialogs(w);
        QVERIFY(!Command(w, Qt::Key_L).shown);
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("log.csv"));
        dialogs.Choose(csv, QStringLiteral("*.csv"), false);
        QVERIFY(!AnswerErrorBox([] {
                     QTest::mouseClick(LogWindow()->findChild<QPushButton*>(), Qt::LeftButton);
                 }).shown);

        const QJsonObject read = ReadCsv(csv);
        QVERIFY(read[QStringLiteral("bom")].toBool());
        const QJsonArray rows = read[QStringLiteral("rows")].toArray();
        QCOMPARE(rows.size(), qsizetype(f.Keeping().Record().Events().size() + 1));
        QCOMPARE(rows[0].toArray()[0].toString(), QStringLiteral("Событие"));
        int negative = 0;
        int fractional = 0;
        QStringList lineCells;
        for (qsizetype r = 1; r < rows.size(); ++r) {
            const QJsonArray row = rows[r].toArray();
            lineCells << row[1].toString();
            for (int c = 2; c < 9; ++c) {
                const QString cell = row[c].toString();
                if (cell.isEmpty()) {
                    continue;
                }
                bool number = false;
                cell.toDouble(&number); // the C locale's reading, as a spreadsheet's import does
                QVERIFY2(number, qPrintable(QStringLiteral("row %1 column %2: %3").arg(r).arg(c).arg(cell)));
                negative += cell.startsWith(u'-') ? 1 : 0;
                fractional += cell.contains(u'.') ? 1 : 0;
            }
        }
        // The run has fixes left of the sheet's origin and fractional coordinates and times.
        QVERIFY(negative > 0);
        QVERIFY(fractional > 0);
        for (const QString& name : formulaLike) {
            QVERIFY2(lineCells.contains(QLatin1Char('\'') + name), qPrintable(name));
            QVERIFY(!lineCells.contains(name));
        }
        QVERIFY(lineCells.contains(ToQt(kOddLineName))); // a plain name stays as it is
        // The window itself keeps the locale's numbers.
        auto* view = LogWindow()->findChild<QTableView*>();
        const QString shownX = view->model()->index(0, 4).data().toString();
        QCOMPARE(shownX, ToQt(done.fixX[0]));
        QVERIFY(shownX.contains(u',') || !shownX.contains(u'.'));
    }

    // A line named by a long paste: the log's and the debrief's cells show the name's start, which
    // keeps the tables quick to draw, and the CSV keeps it whole.
    void aLongLineNameShowsItsStartInTheTables() {
        TestWindow w;
        TForm1& f = w.Form();
        const QString name = QString(10000, QChar(0x429)); // "Щ" ten thousand times
        f.Edit1->SetText(FromQt(name));
        w.TakeFix();
        w.TakeFix();
        QVERIFY(!Command(w, Qt::Key_L).shown);
        QWidget* log = LogWindow();
        QVERIFY(log);
        const QList<QTableView*> views = log->findChildren<QTableView*>();
        QCOMPARE(views.size(), 2); // the log's and the debrief's
        for (QTableView* view : views) {
            // The debrief follows the run while its tab is in sight.
            log->findChild<QTabBar*>()->setCurrentIndex(view == views.front() ? 0 : 1);
            const QAbstractItemModel* model = view->model();
            QTRY_VERIFY(model->rowCount() > 0);
            bool named = false;
            for (int r = 0; r < model->rowCount(); ++r) {
                for (int c = 0; c < model->columnCount(); ++c) {
                    const QString text = model->index(r, c).data().toString();
                    QVERIFY2(text.size() <= 64, qPrintable(QString::number(text.size())));
                    named = named || text.contains(name.left(40));
                }
            }
            QVERIFY(named);
        }
        Dialogs dialogs(w);
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("log.csv"));
        dialogs.Choose(csv, QStringLiteral("*.csv"), false);
        log->findChild<QTabBar*>()->setCurrentIndex(0);
        QVERIFY(!AnswerErrorBox([&] {
                     QTest::mouseClick(log->findChild<QPushButton*>(), Qt::LeftButton);
                 }).shown);
        QVERIFY(QString::fromUtf8(Bytes(csv)).contains(name));
    }

    // The log shows the record through a model that asks it for the rows in sight: it follows new
    // rows with an insertion of just those, stays at the bottom while it is there and where the user
    // scrolled otherwise, shows every column whole at its opening size, and Escape closes it.
    void theLogIsAViewOverTheRecord() {
        TestWindow w;
        TForm1& f = w.Form();
        w.ClickSwitch();
        f.Timer1->SetInterval(1000 * 1000 *
                              1000); // ticks come from the test alone, so rows come when it says
        w.TakeFix();
        QVERIFY(!Command(w, Qt::Key_L).shown);
        QWidget* log = LogWindow();
        QVERIFY(log);
        auto* view = log->findChild<QTableView*>();
        QVERIFY(view);
        QVERIFY(!log->findChild<QTableWidget*>());
        QVERIFY(qobject_cast<QAbstractTableModel*>(view->model()));
        QVERIFY(!view->wordWrap());
        QAbstractItemModel* model = view->model();
        const SurveyRecord& record = f.Keeping().Record();

        // Enough rows to scroll, with the widest texts a run has: negative coordinates of 15 digits.
        w.DragDial(QPointF(-300, 37));
        for (int i = 0; i < 40; ++i) {
            w.Tick();
            w.TakeFix();
        }
        // Rows that come faster than five a second show together within 0.2 s.
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), int(record.Events().size()), 1000);
        QCOMPARE(log->windowTitle(), ToQt("Журнал — " + RecordCountText(int(record.Events().size()))));

        QHeaderView* header = view->horizontalHeader();
        for (int c = 0; c < model->columnCount(); ++c) {
            const int left = header->sectionViewportPosition(c);
            QVERIFY2(left >= 0 && left + header->sectionSize(c) <= view->viewport()->width(),
                     qPrintable(QStringLiteral("column %1 is out of sight").arg(c)));
            for (int r = 0; r < model->rowCount(); ++r) {
                const QString text = model->index(r, c).data().toString();
                QVERIFY2(view->fontMetrics().horizontalAdvance(text) < header->sectionSize(c),
                         qPrintable(QStringLiteral("'%1' does not fit column %2").arg(text).arg(c)));
            }
        }

        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy relaid(model, &QAbstractItemModel::layoutChanged);
        QScrollBar* bar = view->verticalScrollBar();
        view->scrollToBottom();
        QVERIFY(bar->maximum() > 0);
        // A row after a quiet spell shows at once, as every row does at the trainer's tick a second.
        for (int i = 0; i < 3; ++i) {
            const int rows = model->rowCount();
            QTest::qWait(250);
            w.TakeFix();
            QCOMPARE(inserted.size(), i + 1);
            QCOMPARE(inserted.last().at(1).toInt(), rows);
            QCOMPARE(inserted.last().at(2).toInt(), rows);
            QCOMPARE(bar->value(), bar->maximum());
        }
        bar->setValue(3);
        w.TakeFix();
        w.TakeFix();
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), int(record.Events().size()), 1000);
        QCOMPARE(bar->value(), 3);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(relaid.size(), 0);

        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(!log->isVisible());
    }
};

QTEST_MAIN(ExportTest)
#include "ExportTest.moc"
