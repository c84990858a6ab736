// The field's exchange formats on the real window: every export opens in GDAL's own ogrinfo with the
// features and places the exercise has, GPX's degrees agree with PROJ's cs2cs, a GPX plan comes back
// from its own file within a millimetre, and a bad or foreign file is refused in the box with the plan
// left as it was. GDAL itself is loaded only by the first of these commands.

#include "support/TestDialogs.h"
#include "support/TestWindow.h"

#include "Dispatch.h"
#include "Exception.h"
#include "Seabed.h"
#include "Survey.h"
#include "SurveyKeeping.h"
#include "SurveyPlan.h"
#include "SurveyRecord.h"
#include "Unit1.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <set>

namespace {

// An interval so long that Timer1 does not fire by itself during a test. The tests move the
// exercise on with Tick(n), so the number of soundings does not depend on how fast the machine is.
constexpr int kNeverTicks = 1000 * 1000 * 1000;

// UTM zone 37N, two metres a chart unit.
SurveyRules::GroundFrame Utm() {
    SurveyRules::GroundFrame ground;
    ground.unitMetres = 2;
    ground.crs = "EPSG:32637";
    ground.crsName = "WGS 84 / UTM zone 37N";
    // The origin is repeated as plain numbers in aGridMadeByGdalGivesItsDepths, both in the grid's
    // header and in its cell arithmetic, and the system's code 32637 is spelt out in several
    // checks. Change them together.
    ground.eastOrigin = 412000;
    ground.northOrigin = 6210000;
    return ground;
}

// The numbers 1, 2 and 7 leave a gap, so a line's number cannot be mistaken for its place in the
// list. The second line runs the opposite way to the first, which shows whether start and end keep
// their order, and only the first has its last field set.
SurveyRules::SurveyPlan ThreeLines(const SurveyRules::GroundFrame& ground) {
    SurveyRules::SurveyPlan plan;
    plan.ground = ground;
    plan.lines.push_back({1, {118.5, 402.5}, {418.5, 402.5}, 10, 20});
    plan.lines.push_back({2, {418.5, 452.5}, {118.5, 452.5}, 10, std::nullopt});
    // Quarters, eighths and halves are exact in binary, so these coordinates can be compared
    // exactly after a trip through the local grid's metres.
    plan.lines.push_back({7, {120.25, 100.125}, {600.75, 610.5}, 10, std::nullopt});
    return plan;
}

// The three lines given to a window as a plan on a chart without a georeference.
SurveyRules::SurveyPlan SetLocalPlan(TForm1& f) {
    SurveyRules::SurveyPlan plan = ThreeLines(SurveyRules::GroundFrame());
    // ThreeLines has to be given some frame, so a default one goes in and is taken out again here.
    // It is the empty optional that makes the plan a local one. The plan is returned so that a
    // test can compare it with what the window holds later.
    plan.ground.reset();
    f.Keeping().SetPlan(plan);
    return plan;
}

// Looks for the library among the files mapped into this process, which Linux lists in
// /proc/self/maps. Where that file cannot be opened the answer is false, so a test that expects
// GDAL to be loaded fails there.
bool GdalInProcess() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libgdal");
}

// Runs a command-line tool and returns what it printed. A tool that cannot start, takes over a
// minute or exits with an error gives a text beginning with "<failed" instead. Callers either look
// for that prefix or find none of the output they parse, so a tool that is not installed fails the
// test.
QString Run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    // cs2cs reads its standard input to the end; without closing the channel it would wait for
    // more until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return QStringLiteral("<failed: ") + QString::fromUtf8(process.readAllStandardError()) +
               QStringLiteral(">");
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What ogrinfo says of a file's layers, or of the one named: GDAL reads a GPX file as several.
QString OgrInfo(const QString& path, const QString& layer, const QString& what) {
    QStringList arguments{QStringLiteral("-ro"), what, path};
    if (layer.isEmpty()) {
        // ogrinfo only lists the names of the layers unless it is told to read them all or is
        // given one. With what as "-so" the command becomes "ogrinfo -ro -al -so path" here, and
        // "ogrinfo -ro -so path routes" when the layer is routes.
        arguments.insert(1, QStringLiteral("-al"));
    } else {
        arguments << layer;
    }
    return Run(QStringLiteral("ogrinfo"), arguments);
}

// ogrinfo's count of features, summed over the layers read.
int FeatureCount(const QString& path, const QString& layer = {}) {
    const QString summary = OgrInfo(path, layer, QStringLiteral("-so"));
    int count = 0;
    // Tells a file that holds no features from an output with no count in it. The first gives 0
    // and the second -1, so a failed ogrinfo cannot pass for an empty layer.
    bool any = false;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("Feature Count: (\\d+)")).globalMatch(summary);
    while (it.hasNext()) {
        count += it.next().captured(1).toInt();
        any = true;
    }
    return any ? count : -1;
}

// Every coordinate pair of the file's geometries as ogrinfo prints them, in order.
std::vector<std::pair<double, double>> Places(const QString& path, const QString& layer = {}) {
    // The pattern also matches inside MULTILINESTRING, which is how GDAL gives GPX tracks, since
    // it takes one or more opening brackets. It stops at the first closing bracket, so only the
    // first part of a geometry with several parts is read. A type printed with a Z before its
    // bracket does not match.
    const QString all = OgrInfo(path, layer, QStringLiteral("-q"));
    std::vector<std::pair<double, double>> places;
    QRegularExpressionMatchIterator geometries =
        QRegularExpression(QStringLiteral("(?:LINESTRING|POINT) \\(+([^()]*)\\)")).globalMatch(all);
    while (geometries.hasNext()) {
        for (const QString& pair : geometries.next().captured(1).split(QLatin1Char(','))) {
            const QStringList xy = pair.trimmed().split(QLatin1Char(' '));
            // A missing number reads as 0 and anything after the second is dropped. In a GPX layer
            // the first is the longitude and the second the latitude.
            places.emplace_back(xy.value(0).toDouble(), xy.value(1).toDouble());
        }
    }
    return places;
}

// A file that cannot be opened reads as empty text, so the checks on its contents fail instead of
// stopping the run.
QString Text(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The function returns void because QVERIFY and QCOMPARE leave with a bare return. They leave only
// this function: a failed write marks the test as failed, but the caller goes on.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Two lines of a few fixes, soundings between them.
void RunTwoLines(TestWindow& w) {
    // Three fixes fall on the first line and two on the second.
    // everyExportOpensInGdalWithTheExercisesPlaces relies on this split when it expects 5 fixes
    // and tracks of 3 and 2 points.
    w.ClickSwitch();
    w.Form().Timer1->SetInterval(kNeverTicks);
    w.TakeFix();
    w.Tick(12);
    w.TakeFix();
    w.Tick(12);
    w.TakeFix();
    w.EndLine();
    w.TurnTo(90);
    w.Tick(3);
    w.TakeFix();
    w.Tick(12);
    w.TakeFix();
}

void PressKeys(TestWindow& w, QKeyCombination keys) {
    PressKeysIn(w.Window(), keys);
}

void OpenWithKeys(TestWindow& w, TestDialogs& dialogs, const std::string& path) {
    // The answers must be in place before the keys are pressed, because the command asks for the
    // file while it runs. The path is captured by value, as the answer outlives this function.
    dialogs.OpenAnswer = [path](const TFileRequest&) { return path; };
    dialogs.YesNoAnswer = [](const std::string&) { return true; };
    PressKeys(w, QKeyCombination(Qt::ControlModifier, Qt::Key_O));
}

// The grid the test makes: 80 x 80 cells of 16 m from (412000, 6210000) south-east, a whole metre each.
constexpr int kGridCells = 80;
// A step to the next column changes the depth by 3 and a step to the next row by 7, modulo 10, so
// a sounding read one row or one column off shows a wrong number: (2, 5) gives 29 % 10 = 9, (2, 6)
// gives 2 and (3, 5) gives 6. A step down and right together adds 10 and gives the same depth, so
// that shift alone would not show.
int GridValue(int row, int column) {
    return (row * 7 + column * 3) % 10;
}

// The tracing's depths, each with its place on the chart.
std::vector<std::pair<std::string, SurveyRules::PointD>> Soundings(TForm1& f) {
    std::vector<std::pair<std::string, SurveyRules::PointD>> soundings;
    // The items are placed relative to the sheet, so the sheet's corner is added to get a place on
    // the chart. The list keeps the order of the items, which means that comparing two windows'
    // lists compares the order too.
    const SurveyRules::PointF sheet = f.Exercise().StartLayout().sheet;
    const TItemStore& items = f.Panel5->Items();
    for (std::size_t i = 0; i < items.Size(); ++i) {
        soundings.emplace_back(items.Text(i),
                               SurveyRules::PointD{double(items.Position(i).X) + double(sheet.x),
                                                   double(items.Position(i).Y) + double(sheet.y)});
    }
    return soundings;
}

// Finds the dialog by its title, so a change of title must be made here too. A hidden one is
// passed over, and nullptr means that none is open.
QWidget* SeabedDialog() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowTitle() == QStringLiteral("Дно") && top->isVisible()) {
            return top;
        }
    }
    return nullptr;
}

} // namespace

// Each slot makes its own window, dialogs and temporary folder, so no plan or file passes from one
// test to the next. Commands that ask for a file get it from the answers set on TestDialogs, and
// AnswerErrorBox reports what the box showed. Slots whose names end in _data supply the rows for
// the test of the same name.
class ExchangeTest : public QObject {
    Q_OBJECT

private slots:
    // This must stay the first test. QTest runs the slots in the order they are declared, and a
    // library loaded by an earlier one would still be mapped into the process, so the check that
    // GDAL is not loaded yet would fail.
    void everyExportOpensInGdalWithTheExercisesPlaces() {
        TestWindow w;
        TForm1& f = w.Form();
        QVERIFY2(!GdalInProcess(), "GDAL was loaded before it was asked for");
        TestDialogs dialogs;
        f.Keeping().SetDialogs(dialogs);
        const SurveyRules::GroundFrame ground = Utm();
        f.Keeping().SetPlan(ThreeLines(ground));
        RunTwoLines(w);
        // Setting a georeferenced plan and running two lines must get by without GDAL. The first
        // export below is what loads it.
        QVERIFY(!GdalInProcess());

        QTemporaryDir dir;
        // Sets the file and filter that the save dialog will answer with, runs the command and
        // returns the path. What a filter number means depends on the command: 0 is GPX and 1
        // GeoJSON for the plan and the run, but 0 is GeoJSON and 1 CSV for the soundings.
        const auto save = [&](void (SurveyKeeping::*command)(), const char* name, int filter) {
            QString path = dir.filePath(QString::fromLatin1(name));
            dialogs.SaveAnswer = [path, filter](const TFileRequest&) {
                return TFileChoice{path.toStdString(), filter};
            };
            (f.Keeping().*command)();
            return path;
        };
        const QString planGpx = save(&SurveyKeeping::ExportPlan, "plan.gpx", 0);
        // This also shows that GdalInProcess can see the library at all; without it the two
        // earlier checks could pass for the wrong reason.
        QVERIFY(GdalInProcess());
        const QString planJson = save(&SurveyKeeping::ExportPlan, "plan.geojson", 1);
        const QString runGpx = save(&SurveyKeeping::ExportRun, "run.gpx", 0);
        const QString runJson = save(&SurveyKeeping::ExportRun, "run.geojson", 1);
        const QString depthsJson = save(&SurveyKeeping::ExportSoundings, "depths.geojson", 0);
        const QString depthsCsv = save(&SurveyKeeping::ExportSoundings, "depths.csv", 1);
        // Nothing is left beside them: each went through a temporary, renamed into place.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 6);

        const SurveyRecord& record = f.Keeping().Record();
        const int fixes = record.Count(SurveyEvent::Kind::Fix);
        // Each event in the log carries a depth, a fix included, so the exported soundings are as
        // many as the events and not the events less the fixes.
        const int depths = int(record.Events().size());
        QCOMPARE(fixes, 5);
        // The layer is named because GDAL also gives the points of a route as a layer of their
        // own. Summed over all the layers, the count would take in the six ends as well as the
        // three routes.
        QCOMPARE(FeatureCount(planGpx, QStringLiteral("routes")), 3);
        QCOMPARE(FeatureCount(planJson), 3);
        QCOMPARE(FeatureCount(runGpx, QStringLiteral("tracks")), 2); // a track a line
        QCOMPARE(FeatureCount(runJson), 2 + fixes);                  // the tracks and the fixes
        QCOMPARE(FeatureCount(depthsJson), depths);
        QCOMPARE(FeatureCount(depthsCsv), depths);

        // The GeoJSON plan is in the exercise's own metres, start to end.
        const std::vector<std::pair<double, double>> planned = Places(planJson);
        QCOMPARE(int(planned.size()), 6);
        // Each line gives two places, start then end, so the line at index 2 has places 4 and 5.
        const SurveyRules::PlannedLine third = ThreeLines(ground).lines[2];
        QCOMPARE(planned[4].first, ground.East(third.start.x));
        QCOMPARE(planned[4].second, ground.North(third.start.y));
        QCOMPARE(planned[5].first, ground.East(third.end.x));
        QVERIFY(Text(planJson).contains(QStringLiteral("32637")));

        // The fixes of the run where the log has them, with their line and number.
        const std::vector<std::pair<double, double>> run = Places(runJson);
        std::vector<std::pair<double, double>> fixPlaces;
        for (const SurveyEvent& event : record.Events()) {
            if (event.kind == SurveyEvent::Kind::Fix) {
                fixPlaces.emplace_back(ground.East(event.x), ground.North(event.y));
            }
        }
        QCOMPARE(int(run.size()), 3 + 2 + fixes); // two tracks of 3 and 2 fixes, then the fixes
        // The tracks' five points come first, so fix i stands at 5 + i. QCOMPARE compares pairs
        // with their own ==, that is exactly, while for single doubles it allows a tiny relative
        // difference.
        for (int i = 0; i < fixes; ++i) {
            QCOMPARE(run[std::size_t(5 + i)], fixPlaces[std::size_t(i)]);
        }
        // Looks for the second fix of the second line. Its number is 2 and not 5, so the numbering
        // starts again on each line. The types are part of the check: the line goes out as text
        // and the number as an integer.
        const QString runText = Run(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"),
                                                                QStringLiteral("-q"), runJson});
        QVERIFY2(runText.contains(QRegularExpression(QStringLiteral(
                     "kind \\(String\\) = fix\\s+line \\(String\\) = 2\\s+number \\(Integer\\) = 2"))),
                 qPrintable(runText));

        // A sounding's easting, northing and depth in the CSV are the log's.
        const SurveyRules::PointF sheet = f.Exercise().StartLayout().sheet;
        // The log holds a depth's place relative to the sheet, so the sheet's corner is added
        // before the conversion to metres. The place of the fix itself, event.x and event.y above,
        // is already on the chart and is converted as it is.
        const SurveyEvent& last = record.Events().back();
        const QStringList rows = Text(depthsCsv).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One row for each sounding and one for the header; the empty piece after the last newline
        // has been skipped by the split.
        QCOMPARE(rows.size(), depths + 1);
        QCOMPARE(rows.front(), QStringLiteral("easting,northing,depth"));
        const QStringList lastRow = rows.back().split(QLatin1Char(','));
        QCOMPARE(lastRow.value(0).toDouble(), ground.East(last.depthX + double(sheet.x)));
        QCOMPARE(lastRow.value(1).toDouble(), ground.North(last.depthY + double(sheet.y)));
        QCOMPARE(lastRow.value(2).toDouble(), std::atof(last.depth));

        // GPX's degrees are PROJ's for three known places: a planned line's two ends and the last fix.
        const std::vector<std::pair<double, double>> gpxPlan = Places(planGpx, QStringLiteral("routes"));
        const std::vector<std::pair<double, double>> gpxRun = Places(runGpx, QStringLiteral("tracks"));
        QCOMPARE(int(gpxPlan.size()), 6);
        QCOMPARE(int(gpxRun.size()), 5);
        // Each pair holds the same place twice: first in the exercise's metres, then in degrees as
        // read from the GPX file.
        const std::pair<double, double> known[3][2] = {
            {planned[4], gpxPlan[4]}, {planned[5], gpxPlan[5]}, {fixPlaces.back(), gpxRun.back()}};
        QByteArray input;
        for (const auto& k : known) {
            // One "easting northing" line for each place, to a millionth of a metre, so that
            // rounding here stays far below the tolerance used further down.
            input +=
                QByteArray::number(k[0].first, 'f', 6) + ' ' + QByteArray::number(k[0].second, 'f', 6) + '\n';
        }
        const QStringList converted = Run(QStringLiteral("cs2cs"),
                                          {QStringLiteral("-f"), QStringLiteral("%.10f"),
                                           QStringLiteral("EPSG:32637"), QStringLiteral("EPSG:4326")},
                                          input)
                                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(converted.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // cs2cs gives EPSG:4326 in its own order: latitude, then longitude.
            const QStringList latLon =
                converted[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            // A billionth of a degree of latitude is about a tenth of a millimetre on the ground.
            QVERIFY2(std::fabs(latLon.value(0).toDouble() - known[i][1].second) < 1e-9,
                     qPrintable(converted[i]));
            QVERIFY2(std::fabs(latLon.value(1).toDouble() - known[i][1].first) < 1e-9,
                     qPrintable(converted[i]));
        }
    }

    // Without a georeference GPX, which is in degrees, is refused; GeoJSON is in the local grid's metres.
    void aLocalGridHasNoDegrees() {
        TestWindow w;
        TForm1& f = w.Form();
        TestDialogs dialogs;
        f.Keeping().SetDialogs(dialogs);
        const SurveyRules::SurveyPlan plan = SetLocalPlan(f);
        QTemporaryDir dir;
        const QString gpx = dir.filePath(QStringLiteral("plan.gpx"));
        dialogs.SaveAnswer = [gpx](const TFileRequest&) { return TFileChoice{gpx.toStdString(), 0}; };
        // DispatchCommand is what turns the command's exception into the error box; called
        // directly, the command would throw into the test.
        const ErrorBoxSeen box = AnswerErrorBox([&] { DispatchCommand([&] { f.Keeping().ExportPlan(); }); });
        QVERIFY(box.shown);
        QVERIFY2(box.text.contains(QStringLiteral("не привязана")), qPrintable(box.text));
        // The refusal must come before anything is written, so not even an empty file may be left.
        QVERIFY(!QFile::exists(gpx));

        const QString json = dir.filePath(QStringLiteral("plan.geojson"));
        dialogs.SaveAnswer = [json](const TFileRequest&) { return TFileChoice{json.toStdString(), 1}; };
        f.Keeping().ExportPlan();
        const std::vector<std::pair<double, double>> places = Places(json);
        QCOMPARE(int(places.size()), 6);
        // A local grid's metres are chart units with the vertical axis turned over, as north grows
        // upwards and chart y downwards: 402.5 becomes 1000 - 402.5 = 597.5, and x stays as it is.
        QCOMPARE(places[0], std::make_pair(118.5, 1000 - 402.5));

        // And it comes back as it went.
        f.Keeping().SetPlan({});
        dialogs.OpenAnswer = [json](const TFileRequest&) { return json.toStdString(); };
        f.Keeping().ImportPlan();
        QCOMPARE(f.Keeping().Plan().lines.size(), std::size_t(3));
        // An exact comparison: y = 610.5 goes out as 389.5 and comes back as 1000 - 389.5 = 610.5,
        // with no rounding on the way.
        QCOMPARE(f.Keeping().Plan().lines[2].end, plan.lines[2].end);
    }

    // Without a georeference a GeoJSON's places have nothing to be placed by but the trainer's own
    // plan, which is in the grid's metres: a field's file in degrees (a GeoJSON that names no system is
    // in WGS 84's, whatever its numbers), or one in a projected system, is refused in the box like GPX,
    // the plan left as it was.
    void aLocalGridRefusesAFieldsPlaces_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The tail of a collection, with the brackets that close it. Each row puts its own opening
        // brace and leading members in front, so the rows differ only in the name and the
        // coordinate system.
        const QByteArray line =
            "\"features\": [{\"type\": \"Feature\", \"properties\": {\"number\": 3}, \"geometry\": "
            "{\"type\": \"LineString\", \"coordinates\": [[37.6, 55.7], [37.61, 55.7]]}}]}";
        QTest::newRow("degrees, no system named")
            << QByteArray("{\"type\": \"FeatureCollection\", \"name\": \"survey lines\", ") + line;
        QTest::newRow("degrees, WGS 84 named")
            << QByteArray("{\"type\": \"FeatureCollection\", \"crs\": {\"type\": \"name\", \"properties\": "
                          "{\"name\": \"urn:ogc:def:crs:OGC:1.3:CRS84\"}}, ") +
                   line;
        // This row has the name planned_lines but also names a projected system, so the name alone
        // must not get a file accepted.
        QTest::newRow("the trainer's own, in a projected system")
            << QByteArray("{\"type\": \"FeatureCollection\", \"name\": \"planned_lines\", \"crs\": "
                          "{\"type\": \"name\", \"properties\": {\"name\": "
                          "\"urn:ogc:def:crs:EPSG::32637\"}}, ") +
                   line;
    }
    void aLocalGridRefusesAFieldsPlaces() {
        QFETCH(QByteArray, bytes);
        TestWindow w;
        TForm1& f = w.Form();
        TestDialogs dialogs;
        f.Keeping().SetDialogs(dialogs);
        const SurveyRules::SurveyPlan plan = SetLocalPlan(f);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lines.geojson"));
        WriteBytes(path, bytes);
        dialogs.OpenAnswer = [path](const TFileRequest&) { return path.toStdString(); };
        const ErrorBoxSeen box = AnswerErrorBox([&] { DispatchCommand([&] { f.Keeping().ImportPlan(); }); });
        QVERIFY(box.shown);
        QVERIFY2(box.text.contains(QStringLiteral("карта не привязана")), qPrintable(box.text));
        // The whole plan is compared, so a change to a line's number or to the georeference would
        // show as well as a moved line.
        QVERIFY(f.Keeping().Plan() == plan);
    }

    void aGpxPlanComesBackWithinAMillimetre() {
        TestWindow w;
        TForm1& f = w.Form();
        TestDialogs dialogs;
        f.Keeping().SetDialogs(dialogs);
        const SurveyRules::GroundFrame ground = Utm();
        const SurveyRules::SurveyPlan plan = ThreeLines(ground);
        f.Keeping().SetPlan(plan);
        QTemporaryDir dir;
        const QString gpx = dir.filePath(QStringLiteral("plan.gpx"));
        dialogs.SaveAnswer = [gpx](const TFileRequest&) { return TFileChoice{gpx.toStdString(), 0}; };
        f.Keeping().ExportPlan();
        // The plan is emptied first, so that an import which did nothing could not pass by leaving
        // the old lines in place.
        f.Keeping().SetPlan({});
        QVERIFY(f.Keeping().Plan().lines.empty());
        dialogs.OpenAnswer = [gpx](const TFileRequest&) { return gpx.toStdString(); };
        f.Keeping().ImportPlan();
        const SurveyRules::SurveyPlan& back = f.Keeping().Plan();
        QCOMPARE(back.lines.size(), plan.lines.size());
        for (std::size_t i = 0; i < plan.lines.size(); ++i) {
            QCOMPARE(back.lines[i].number, plan.lines[i].number);
            for (const auto& [a, b] : {std::pair(back.lines[i].start, plan.lines[i].start),
                                       std::pair(back.lines[i].end, plan.lines[i].end)}) {
                // The difference is in chart units and is turned into metres before it is judged.
                // At two metres a unit, a millimetre is 0.0005 of a unit. The numbers of the
                // lines, unlike their places, must come back exactly.
                const double metres = std::hypot(a.x - b.x, a.y - b.y) * ground.unitMetres;
                QVERIFY2(metres < 0.001, qPrintable(QString::number(metres)));
            }
        }
    }

    void aBadOrForeignFileChangesNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("пуст");
        QTest::newRow("plain text") << QByteArray("line 1 from here to there\n")
                                    << QStringLiteral("это не GPX и не GeoJSON");
        // Well-formed JSON that is no feature collection gets the same answer as plain text.
        QTest::newRow("an exercise file")
            << QByteArray("{\"format\": \"lovremina-exercise\", \"events\": []}")
            << QStringLiteral("это не GPX и не GeoJSON");
        QTest::newRow("cut short")
            << QByteArray(
                   "{\"type\": \"FeatureCollection\", \"features\": [{\"type\": \"Feature\", \"geometry\": ")
            << QStringLiteral("это не GPX и не GeoJSON");
        QTest::newRow("points only")
            << QByteArray("{\"type\": \"FeatureCollection\", \"features\": [{\"type\": \"Feature\", "
                          "\"properties\": {}, "
                          "\"geometry\": {\"type\": \"Point\", \"coordinates\": [39, 56]}}]}")
            << QStringLiteral("в файле нет линий");
        QTest::newRow("a line of one point")
            << QByteArray("{\"type\": \"FeatureCollection\", \"features\": [{\"type\": \"Feature\", "
                          "\"properties\": {}, "
                          "\"geometry\": {\"type\": \"LineString\", \"coordinates\": [[39, 56]]}}]}")
            << QStringLiteral("меньше двух точек");
        // The coordinates would fit the exercise's own zone, since 412000 and 6210000 are its
        // origin. Only the name of the system shows that the line lies elsewhere.
        QTest::newRow("another projected system")
            << QByteArray(
                   "{\"type\": \"FeatureCollection\", \"crs\": {\"type\": \"name\", \"properties\": "
                   "{\"name\": "
                   "\"urn:ogc:def:crs:EPSG::32630\"}}, \"features\": [{\"type\": \"Feature\", "
                   "\"properties\": {}, "
                   "\"geometry\": {\"type\": \"LineString\", \"coordinates\": [[412000, 6210000], [412100, "
                   "6210000]]}}]}")
            << QStringLiteral("в другой системе координат");
        // The two routes run in different places, so it is the repeated number alone that has the
        // file refused.
        QTest::newRow("the same number twice")
            << QByteArray("<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" "
                          "xmlns=\"http://www.topografix.com/GPX/1/1\">"
                          "<rte><number>4</number><rtept lat=\"56\" lon=\"39\"/><rtept lat=\"56.001\" "
                          "lon=\"39\"/></rte>"
                          "<rte><number>4</number><rtept lat=\"56\" lon=\"39.001\"/><rtept lat=\"56.001\" "
                          "lon=\"39.001\"/></rte></gpx>")
            << QStringLiteral("встречается дважды");
        QTest::newRow("a GPX of waypoints only")
            << QByteArray("<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" "
                          "xmlns=\"http://www.topografix.com/GPX/1/1\">"
                          "<wpt lat=\"56\" lon=\"39\"/></gpx>")
            << QStringLiteral("в файле нет маршрутов");
        // The length is given because the bytes contain zeros: built from the literal alone, the
        // array would end at the first of them, after 8 bytes of the 16.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                                << QStringLiteral("это не GPX и не GeoJSON");
    }
    void aBadOrForeignFileChangesNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        TestWindow w;
        TForm1& f = w.Form();
        TestDialogs dialogs;
        f.Keeping().SetDialogs(dialogs);
        const SurveyRules::SurveyPlan plan = ThreeLines(Utm());
        f.Keeping().SetPlan(plan);
        QTemporaryDir dir;
        // All the rows use this one name, the GPX ones too. They still reach the messages
        // particular to GPX, so the format has to be told from the contents and not from the
        // extension.
        const QString path = dir.filePath(QStringLiteral("lines.json"));
        WriteBytes(path, bytes);
        dialogs.OpenAnswer = [path](const TFileRequest&) { return path.toStdString(); };
        const ErrorBoxSeen box = AnswerErrorBox([&] { DispatchCommand([&] { f.Keeping().ImportPlan(); }); });
        QVERIFY(box.shown);
        // The message names the file first and gives the reason after it; the reason differs from
        // row to row and is checked separately.
        QVERIFY2(box.text.startsWith(QStringLiteral("Не удалось загрузить план из «") + path +
                                     QStringLiteral("»: ")),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(says), qPrintable(box.text));
        QVERIFY(f.Keeping().Plan() == plan);
    }

    // A grid made by gdal_translate and chosen in "Дно…" gives every sounding the grid's value where it
    // stands (no error stated). The exercise keeps the grid's name and checksum: opened again it goes
    // on sounding the grid, and once the grid is gone it says so and opens with its recorded depths.
    // A bed made from a number goes out as a GeoTIFF that GDAL's own tools read: in the exercise's
    // system, a cell a chart unit over the sheet, each the bed's depth at the cell's centre. Without a
    // bed there is nothing to write, and a box says so.
    void theSeaBedGoesOutAsAGeoTiff() {
        TestWindow w;
        TForm1& f = w.Form();
        TestDialogs dialogs;
        f.Keeping().SetDialogs(dialogs);
        const SurveyRules::GroundFrame ground = Utm();
        f.Keeping().SetGround(ground);
        QTemporaryDir dir;
        const QString tif = dir.filePath(QStringLiteral("bed.tif"));
        dialogs.SaveAnswer = [tif](const TFileRequest&) { return TFileChoice{tif.toStdString(), 0}; };
        // Called without DispatchCommand, so the exception itself is what is checked. The save
        // answer is already set, so the lack of a bed is the only thing that can stop the export.
        QVERIFY_THROWS_EXCEPTION(Exception, f.Keeping().ExportBathymetry());
        QVERIFY(!QFile::exists(tif));

        f.Keeping().ChooseSeabed(7);
        f.Keeping().ExportBathymetry();
        // If gdalinfo fails, Run's text is not JSON and parses to an empty object. The size then
        // reads as 0 by 0 and the next checks fail.
        const QJsonObject info =
            QJsonDocument::fromJson(Run(QStringLiteral("gdalinfo"), {QStringLiteral("-json"), tif}).toUtf8())
                .object();
        const QJsonArray size = info.value(QStringLiteral("size")).toArray();
        // There is a cell for each chart unit, and a sheet with a fractional width or height gets
        // one more cell to cover the remainder.
        QCOMPARE(size.at(0).toInt(), int(std::ceil(f.Panel3->Width())));
        QCOMPARE(size.at(1).toInt(), int(std::ceil(f.Panel3->Height())));
        QVERIFY2(info.value(QStringLiteral("coordinateSystem"))
                     .toObject()
                     .value(QStringLiteral("wkt"))
                     .toString()
                     .contains(QStringLiteral("32637")),
                 "the grid names another system");
        // The expected depths come from a second bed made from the same seed, so the test relies
        // on a seed giving the same bed each time.
        const SurveyRules::Seabed bed(SurveyRules::SeabedParameters::FromSeed(7));
        const double x0 = f.Panel3->Position.X();
        const double y0 = f.Panel3->Position.Y();
        // The half units put each point at the centre of a cell, where the file holds the bed's
        // own depth: x0 + 10.5 is the middle of the eleventh column. The last point is near the
        // far corner, where a wrong cell size would show most.
        for (const SurveyRules::PointD at :
             {SurveyRules::PointD{x0 + 10.5, y0 + 20.5}, SurveyRules::PointD{x0 + 200.5, y0 + 100.5},
              SurveyRules::PointD{x0 + f.Panel3->Width() - 0.5, y0 + f.Panel3->Height() - 0.5}}) {
            // With -geoloc the tool takes coordinates in the file's own system, so the
            // georeference written to the file is tested along with the depths.
            const QString value = Run(QStringLiteral("gdallocationinfo"),
                                      {QStringLiteral("-valonly"), QStringLiteral("-geoloc"), tif,
                                       QString::number(ground.East(at.x), 'f', 3),
                                       QString::number(ground.North(at.y), 'f', 3)});
            QVERIFY2(std::fabs(value.trimmed().toDouble() - bed.Depth(at)) < 1e-4,
                     qPrintable(value + QStringLiteral(" at ") + QString::number(at.x) +
                                QStringLiteral(", ") + QString::number(at.y)));
        }
    }

    // A BAG holds heights, positive up as its standard has them: the grid it is made from holds each
    // depth's negative, and its system comes with a vertical datum beside the exercise's.
    void aGridMadeByGdalGivesItsDepths_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("sign");
        QTest::newRow("GeoTIFF") << QStringLiteral("GTiff") << QStringLiteral("bed.tif") << 1;
        QTest::newRow("BAG") << QStringLiteral("BAG") << QStringLiteral("bed.bag") << -1;
    }
    void aGridMadeByGdalGivesItsDepths() {
        QFETCH(QString, format);
        QFETCH(QString, name);
        QFETCH(int, sign);
        QTemporaryDir dir;
        // The header gives the lower left corner, so the northing is the top edge less the height:
        // 6210000 - 80 * 16 = 6208720. The rows that follow run from north to south, which makes
        // row 0 the northernmost, as GridValue's callers expect.
        QByteArray ascii = "ncols 80\nnrows 80\nxllcorner 412000\nyllcorner 6208720\ncellsize 16\n";
        for (int r = 0; r < kGridCells; ++r) {
            for (int c = 0; c < kGridCells; ++c) {
                ascii += QByteArray::number(sign * GridValue(r, c)) + (c + 1 < kGridCells ? " " : "\n");
            }
        }
        WriteBytes(dir.filePath(QStringLiteral("bed.asc")), ascii);
        const QString tif = dir.filePath(name);
        const QString made =
            Run(QStringLiteral("gdal_translate"),
                {QStringLiteral("-q"), QStringLiteral("-of"), format, QStringLiteral("-a_srs"),
                 QStringLiteral("EPSG:32637"), dir.filePath(QStringLiteral("bed.asc")), tif});
        // Run does not throw, so a GDAL that cannot write this format is caught here, with its own
        // message.
        QVERIFY2(!made.startsWith(QStringLiteral("<failed")), qPrintable(made));

        TestWindow live;
        TForm1& f = live.Form();
        TestDialogs dialogs;
        f.Keeping().SetDialogs(dialogs);
        const SurveyRules::GroundFrame ground = Utm();
        f.Keeping().SetGround(ground);
        f.Keeping().ShowSeabed();
        QWidget* dialog = SeabedDialog();
        QVERIFY(dialog);
        // The answer has to be set before the click, since the button asks for the file at once.
        // Choosing a file must also switch the dialog to the grid and show the path.
        dialogs.OpenAnswer = [tif](const TFileRequest&) { return tif.toStdString(); };
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("browse")), Qt::LeftButton);
        QVERIFY(dialog->findChild<QRadioButton*>(QStringLiteral("grid"))->isChecked());
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("gridPath"))->text(), tif);
        // With no error stated, a sounding must be exactly the grid's value. Any other setting
        // could shift the depths away from what expected() works out.
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("gridError"))->setValue(0);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("apply")), Qt::LeftButton);
        QVERIFY(f.Keeping().SeabedInForce() && f.Keeping().SeabedInForce()->IsGrid());

        live.ClickSwitch();
        f.Timer1->SetInterval(kNeverTicks);
        live.TakeFix();
        live.Tick(20);
        live.TurnTo(135);
        live.Tick(20);
        // Goes from a place on the chart to metres, then to a cell of 16 m, counting columns east
        // and rows south from the origin. An easting of 412100 and a northing of 6209950 give
        // column 6 and row 3, so the text is (21 + 18) % 10 = "9".
        const auto expected = [&](const SurveyRules::PointD& at) {
            const int column = int(std::floor((ground.East(at.x) - 412000) / 16));
            const int row = int(std::floor((6210000 - ground.North(at.y)) / 16));
            return std::to_string(GridValue(row, column));
        };
        const auto soundings = Soundings(f);
        // Makes sure that the loop below has enough soundings to check; over an empty list it
        // would pass without testing anything.
        QVERIFY(soundings.size() >= 12);
        std::set<std::string> seen;
        for (const auto& [text, at] : soundings) {
            QCOMPARE(text, expected(at));
            seen.insert(text);
        }
        QVERIFY(seen.size() >= 4); // the grid's values, not one depth everywhere

        const std::string saved = dir.filePath(QStringLiteral("grid.lovremina")).toStdString();
        dialogs.SaveAnswer = [saved](const TFileRequest&) { return TFileChoice{saved, 0}; };
        PressKeys(live, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S));
        QVERIFY(Text(QString::fromStdString(saved)).contains(QStringLiteral("\"kind\": \"grid\"")));
        // These ticks come after the save, so their soundings are not in the file. The reopened
        // exercise has to make the same ones itself from the grid. The list in soundings was taken
        // before the save and stays equal to what the file recorded.
        live.Tick(15);

        TestWindow reopened;
        TestDialogs reopenedDialogs;
        reopened.Form().Keeping().SetDialogs(reopenedDialogs);
        OpenWithKeys(reopened, reopenedDialogs, saved);
        QVERIFY(reopened.Form().Keeping().SeabedInForce() == f.Keeping().SeabedInForce());
        reopened.ClickSwitch();
        reopened.Form().Timer1->SetInterval(kNeverTicks);
        reopened.Tick(15);
        // Texts, places and order must all agree, for the recorded soundings and for those made
        // since by each window on its own.
        QCOMPARE(Soundings(reopened.Form()), Soundings(f));

        // The grid gone: said in the box, and the exercise opens with what it recorded.
        QVERIFY(QFile::rename(tif, dir.filePath(QStringLiteral("elsewhere"))));
        TestWindow orphan;
        TestDialogs orphanDialogs;
        orphan.Form().Keeping().SetDialogs(orphanDialogs);
        // The keys go through the window's own handling of commands, so DispatchCommand is not
        // needed to get the box.
        const ErrorBoxSeen box = AnswerErrorBox([&] { OpenWithKeys(orphan, orphanDialogs, saved); });
        QVERIFY(box.shown);
        QVERIFY2(box.text.contains(QStringLiteral("«") + name + QStringLiteral("»")) &&
                     box.text.contains(QStringLiteral("не найдена")),
                 qPrintable(box.text));
        // No bed is left in force, yet the recorded depths are all there: they come from the file
        // and are not read from the grid again.
        QVERIFY(!orphan.Form().Keeping().SeabedInForce());
        QCOMPARE(Soundings(orphan.Form()), soundings);
    }
};

// The main function made here creates the application before the tests and runs the slots. The
// class is declared in a .cpp file, so the moc file has to be included after it for Q_OBJECT to
// link.
QTEST_MAIN(ExchangeTest)
#include "ExchangeTest.moc"
