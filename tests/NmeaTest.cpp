// The NMEA output, switched on in its window, read by an independent reader (Python's pynmea2) on a
// real UDP socket: every sentence whole, its checksum right, the position the exercise's own through
// the georeference, and the speed, course and depth the exercise's.

#include "Exception.h"
#include "NmeaOutput.h"
#include "SurveyKeeping.h"
#include "SurveyRecord.h"
#include "Unit1.h"
#include "support/TestWindow.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <map>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The latitude of a point on the central meridian of a UTM zone, from its northing, by the meridian
// arc's series (WGS 84): independent of PROJ, which the trainer converts with, and good to a
// millimetre.
double UtmCentralLatitude(double northing) {
    constexpr double a = 6378137.0;
    constexpr double f = 1 / 298.257223563;
    constexpr double k0 = 0.9996;
    const double e2 = f * (2 - f);
    const double e4 = e2 * e2;
    const double e6 = e4 * e2;
    const auto arc = [&](double phi) {
        return a *
               ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * phi -
                (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * std::sin(2 * phi) +
                (15 * e4 / 256 + 45 * e6 / 1024) * std::sin(4 * phi) - (35 * e6 / 3072) * std::sin(6 * phi));
    };
    const double m = northing / k0;
    double phi = m / a;
    for (int i = 0; i < 20; ++i) {
        phi += (m - arc(phi)) / (a * (1 - e2 / 4));
    }
    return phi * 180 / M_PI;
}

// A reader started on a free port, which takes count datagrams, or ends after quietSeconds without one.
class Listener {
public:
    explicit Listener(int count, int quietSeconds = 5) {
        m_process.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(NMEA_LISTENER), QString::number(count), QString::number(quietSeconds)});
        if (m_process.waitForReadyRead(10000)) {
            m_port = m_process.readLine().trimmed().toInt();
        }
    }
    int Port() const { return m_port; }
    // Ends the reading: what was sent before has reached the port before this.
    void Stop() {
        const int end = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(m_port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QVERIFY(::sendto(end, "END", 3, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 3);
        ::close(end);
    }
    // Every datagram read, once the reader has ended; the trainer's event loop runs meanwhile.
    void Rows(std::vector<QJsonObject>& rows, int waitMs = 15000) {
        QTRY_VERIFY_WITH_TIMEOUT(m_process.state() == QProcess::NotRunning, waitMs);
        for (const QByteArray& line : m_process.readAllStandardOutput().split('\n')) {
            if (!line.trimmed().isEmpty()) {
                rows.push_back(QJsonDocument::fromJson(line).object());
            }
        }
    }
    QString Errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    int m_port = 0;
};

template <typename T> T* Child(QWidget* window, const char* name) {
    return window->findChild<T*>(QLatin1String(name));
}

QWidget* NmeaWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == QStringLiteral("Выход NMEA") && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

// UTM zone 37N, the vessel's centre at easting 500000 (the zone's central meridian, 39° E) and
// northing 6000000 as it starts.
void StartOnCentralMeridian(TForm1& f) {
    const SurveyRules::ExerciseStart& start = f.Exercise().StartLayout();
    SurveyRules::GroundFrame ground;
    ground.crs = "EPSG:32637";
    ground.crsName = "WGS 84 / UTM zone 37N";
    ground.eastOrigin = 500000 - (start.marker.x + start.markerWidth / 2.0);
    ground.northOrigin = 6000000 + (start.marker.y + start.markerHeight / 2.0);
    f.Keeping().SetGround(ground);
}

} // namespace

class NmeaTest : public QObject {
    Q_OBJECT

private slots:
    void aPlotterReadsTheVesselAsTheExerciseHasIt() {
        TestWindow w;
        TForm1& f = w.Form();
        StartOnCentralMeridian(f);
        // Due north at 10 units a tick, a fix for a depth.
        w.ClickSwitch();
        f.Timer1->SetInterval(1000 * 1000 * 1000); // ticks come from here
        w.Tick(3);
        w.TakeFix();
        const double north = 6000000 + 30; // three ticks of 10 m due north

        Listener listener(10); // two seconds of five sentences
        QVERIFY2(listener.Port() > 0, qPrintable(listener.Errors()));
        f.Keeping().Nmea().ShowWindow();
        QWidget* window = NmeaWindow();
        QVERIFY(window);
        Child<QLineEdit>(window, "address")->setText(QStringLiteral("127.0.0.1"));
        Child<QSpinBox>(window, "port")->setValue(listener.Port());
        QTest::mouseClick(Child<QPushButton>(window, "on"), Qt::LeftButton);
        QVERIFY(f.Keeping().Nmea().Running());
        std::vector<QJsonObject> rows;
        listener.Rows(rows);
        QTest::mouseClick(Child<QPushButton>(window, "off"), Qt::LeftButton);
        QVERIFY(!f.Keeping().Nmea().Running());

        QCOMPARE(int(rows.size()), 10);
        std::map<QString, int> seen;
        const double depth = std::atof(f.Keeping().Record().Events().back().depth);
        for (const QJsonObject& row : rows) {
            QVERIFY2(!row.contains(QStringLiteral("error")),
                     qPrintable(row.value(QStringLiteral("error")).toString()));
            QVERIFY(row.value(QStringLiteral("crlf")).toBool());
            const QString type = row.value(QStringLiteral("type")).toString();
            ++seen[type];
            if (row.contains(QStringLiteral("lat"))) {
                QVERIFY2(std::fabs(row.value(QStringLiteral("lon")).toDouble() - 39) < 1e-6,
                         qPrintable(type));
                // Four decimals of a minute: within 0.2 m.
                QVERIFY2(std::fabs(row.value(QStringLiteral("lat")).toDouble() - UtmCentralLatitude(north)) <
                             2e-6,
                         qPrintable(QString::number(row.value(QStringLiteral("lat")).toDouble(), 'f', 8)));
            }
            if (row.contains(QStringLiteral("knots"))) {
                QCOMPARE(row.value(QStringLiteral("knots")).toDouble(), 19.4); // 10 m/s
                QCOMPARE(row.value(QStringLiteral("course")).toDouble(), 0.0);
            }
            if (type == QStringLiteral("HDT")) {
                QCOMPARE(row.value(QStringLiteral("heading")).toDouble(), 0.0);
            }
            if (type == QStringLiteral("DPT")) {
                QCOMPARE(row.value(QStringLiteral("depth")).toDouble(), depth);
            }
        }
        for (const char* type : {"RMC", "GGA", "VTG", "HDT", "DPT"}) {
            QVERIFY2(seen[QLatin1String(type)] == 2, type);
        }
    }

    // A minute under way at the trainer's own pace, a tick and a batch of sentences each second, due
    // north along the zone's central meridian with a fix every ten seconds and the speed typed down to
    // 5 halfway. Every sentence reads with its checksum; the positions are the vessel's after its ticks
    // and the depths the record's, each in the order the exercise had them, and the speed the one the
    // vessel last moved at.
    void aMinuteUnderWayIsSentAsTheExerciseRanIt() {
        TestWindow w;
        TForm1& f = w.Form();
        StartOnCentralMeridian(f);

        Listener listener(1000, 60);
        QVERIFY2(listener.Port() > 0, qPrintable(listener.Errors()));
        f.Keeping().Nmea().ShowWindow();
        QWidget* window = NmeaWindow();
        QVERIFY(window);
        Child<QLineEdit>(window, "address")->setText(QStringLiteral("127.0.0.1"));
        Child<QSpinBox>(window, "port")->setValue(listener.Port());
        QTest::mouseClick(Child<QPushButton>(window, "on"), Qt::LeftButton);
        w.ClickSwitch(); // the trainer's own timer: a tick a second
        w.TakeFix();
        for (int second = 1; second <= 60; ++second) {
            QTest::qWait(1000);
            if (second % 10 == 0) {
                w.TakeFix();
            }
            if (second == 30) {
                w.TypeSpeed(QStringLiteral("5"), true);
            }
        }
        QTest::mouseClick(Child<QPushButton>(window, "off"), Qt::LeftButton);
        listener.Stop();
        std::vector<QJsonObject> rows;
        listener.Rows(rows, 20000);

        // Where the vessel stood after each tick, and how fast it went on it.
        std::vector<double> northings{6000000};
        std::vector<double> knots{0};
        const SurveyJournal& journal = f.Exercise().Journal();
        for (std::size_t i = 0; i < journal.Size(); ++i) {
            if (journal[i].kind == JournalKind::Tick) {
                northings.push_back(northings.back() + journal[i].Value());
                knots.push_back(std::round(journal[i].Value() * 3600 / 1852 * 10) / 10);
            }
        }
        QVERIFY2(northings.size() >= 55 && northings.size() <= 65,
                 qPrintable(QString::number(northings.size())));
        const std::vector<SurveyEvent>& record = f.Keeping().Record().Events();
        std::size_t tick = 0;
        std::size_t row = 0;
        std::map<QString, int> seen;
        for (const QJsonObject& sentence : rows) {
            QVERIFY2(!sentence.contains(QStringLiteral("error")),
                     qPrintable(sentence.value(QStringLiteral("raw")).toString()));
            const QString type = sentence.value(QStringLiteral("type")).toString();
            ++seen[type];
            if (type == QStringLiteral("RMC") || type == QStringLiteral("GGA")) {
                QVERIFY(std::fabs(sentence.value(QStringLiteral("lon")).toDouble() - 39) < 1e-6);
                const double lat = sentence.value(QStringLiteral("lat")).toDouble();
                while (tick < northings.size() &&
                       std::fabs(UtmCentralLatitude(northings[tick]) - lat) >= 2e-6) {
                    ++tick;
                }
                QVERIFY2(tick < northings.size(), qPrintable(QString::number(lat, 'f', 8)));
            }
            if (type == QStringLiteral("VTG") || type == QStringLiteral("RMC")) {
                QCOMPARE(sentence.value(QStringLiteral("knots")).toDouble(), knots[tick]);
                QCOMPARE(sentence.value(QStringLiteral("course")).toDouble(), 0.0);
            }
            if (type == QStringLiteral("DPT")) {
                const double depth = sentence.value(QStringLiteral("depth")).toDouble();
                while (row < record.size() && std::atof(record[row].depth) != depth) {
                    ++row;
                }
                QVERIFY2(row < record.size(), qPrintable(QString::number(depth)));
            }
        }
        // A batch each second of the minute, and a depth in every one after the first fix.
        QVERIFY2(seen[QStringLiteral("RMC")] >= 55, qPrintable(QString::number(seen[QStringLiteral("RMC")])));
        for (const char* type : {"GGA", "VTG", "HDT"}) {
            QCOMPARE(seen[QLatin1String(type)], seen[QStringLiteral("RMC")]);
        }
        QVERIFY(seen[QStringLiteral("DPT")] >= seen[QStringLiteral("RMC")] - 1);
        QVERIFY2(tick > northings.size() - 5, "the positions came to the vessel's last");
        QCOMPARE(knots.back(), 9.7);
    }

    // Nothing to place the vessel by, or no address: a box that says so, and nothing is sent.
    void whatCannotBeSentIsSaid_data() {
        QTest::addColumn<bool>("georeferenced");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("says");
        QTest::newRow("a local grid")
            << false << QStringLiteral("127.0.0.1") << QStringLiteral("не привязана");
        QTest::newRow("a name, not an address")
            << true << QStringLiteral("plotter.local") << QStringLiteral("не IP-адрес");
    }
    void whatCannotBeSentIsSaid() {
        QFETCH(bool, georeferenced);
        QFETCH(QString, address);
        QFETCH(QString, says);
        TestWindow w;
        if (georeferenced) {
            SurveyRules::GroundFrame ground;
            ground.crs = "EPSG:32637";
            ground.eastOrigin = 500000;
            ground.northOrigin = 6000000;
            w.Form().Keeping().SetGround(ground);
        }
        w.Form().Keeping().Nmea().ShowWindow();
        QWidget* window = NmeaWindow();
        QVERIFY(window);
        Child<QLineEdit>(window, "address")->setText(address);
        const ErrorBoxSeen box =
            AnswerErrorBox([&] { QTest::mouseClick(Child<QPushButton>(window, "on"), Qt::LeftButton); });
        QVERIFY(box.shown);
        QVERIFY2(box.text.contains(says), qPrintable(box.text));
        QVERIFY(!w.Form().Keeping().Nmea().Running());
    }
};

QTEST_MAIN(NmeaTest)
#include "NmeaTest.moc"
