// The fleet database and gate-sync against a real PostgreSQL server of the
// test's own, with real station folders, stations on pseudo-terminals and
// gate-sync as the program it is.
#include "fleet/fleet_connection.h"
#include "fleet/fleet_schema.h"
#include "fleet/fleet_state.h"
#include "support/gate_site.h"
#include "support/pg_server.h"

#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {

constexpr int Patience = 20000; // ms: a generous wait for gate-sync, never a measured limit

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run gatectl(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(GATECTL), args);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Keypad letters of the digits 0-9.
QByteArray keys(const QString &code)
{
    static const char letters[] = "NABCEFGIJK";
    QByteArray bytes;
    for (QChar digit : code)
        bytes += letters[digit.digitValue()];
    return bytes;
}

// gate-sync on one station folder, checking often so the test runs fast.
struct SyncProcess {
    QString folder;
    QProcess process;

    explicit SyncProcess(const QString &stationFolder = {})
        : folder(stationFolder)
    {}

    void start()
    {
        process.start(QStringLiteral(GATE_SYNC),
                      {QStringLiteral("--folder"), folder, QStringLiteral("--check-seconds"),
                       QStringLiteral("2"), QStringLiteral("--retry-seconds"),
                       QStringLiteral("1")});
        QVERIFY(process.waitForStarted());
    }
    void kill()
    {
        process.kill(); // SIGKILL: no clean-up of any kind
        process.waitForFinished();
    }
    ~SyncProcess()
    {
        if (process.state() != QProcess::NotRunning)
            kill();
    }
    // What it said on stderr so far.
    QString said() { return QString::fromUtf8(process.readAllStandardError()); }
    QString status() const
    {
        FleetState state;
        QString why;
        return FleetState::read(folder, state, &why)
                   ? state.statusLine(QDateTime::currentDateTime())
                   : why;
    }
};

void writeFleetIni(const StartFolder &folder, const QString &url, const QString &site,
                   const QString &station, const QString &more = {})
{
    folder.write("station.ini", QStringLiteral("[fleet]\nUrl=%1\nSite=%2\nStation=%3\n%4")
                                    .arg(url, site, station, more)
                                    .toUtf8());
}

QString localLog(const StartFolder &folder)
{
    QStringList rows;
    for (const QVariantList &row :
         folder.rows("Gate.gsd", "SELECT fldID || '/' || fldCode || '/' || fldReult "
                                 "FROM tblGateLog ORDER BY fldID"))
        rows << row[0].toString();
    return rows.join(',');
}

// Units by code, a code's rows in the order the station takes them.
QString unitsOf(const StartFolder &folder)
{
    QStringList rows;
    for (const QVariantList &row :
         folder.rows("Data.gsd", "SELECT fldGateCode || ':' || fldStatus FROM tblUnitInfo "
                                 "ORDER BY fldGateCode, rowid"))
        rows << row[0].toString();
    return rows.join(',');
}

// A station on pseudo-terminals with gate-sync beside it.
struct FleetStation {
    GateSite site;
    SyncProcess sync;
    std::unique_ptr<GateWindow> window;

    FleetStation(const QString &url, const QString &siteName, const QString &name)
    {
        // Many refusals in a row are the point here, not a lockout; no status
        // server on a fixed port.
        writeFleetIni(site.folder, url, siteName, name,
                      QStringLiteral("[keypad]\nLockoutAfter=0\n[http]\nListen=\n"));
        sync.folder = site.folder.path();
    }

    // The code on a keypad, each key handled before the next; the result logged.
    QString type(const QString &code, int keypad)
    {
        PtyDevice &device = keypad == 1 ? site.keypad1 : site.keypad2;
        for (char key : keys(code)) {
            QSignalSpy handled(&window->devices(), &GateDevices::keypadEvent);
            device.write(QByteArray(1, key));
            if (!handled.wait(3000))
                return QStringLiteral("key not handled");
        }
        return site.folder
            .value("Gate.gsd", "SELECT fldCode || ' ' || fldReult FROM tblGateLog "
                               "ORDER BY fldID DESC LIMIT 1")
            .toString();
    }
    QString statusLine() const
    {
        return window->findChild<QLabel *>(QStringLiteral("fleetStatus"))->text();
    }
};

void addLogRows(const StartFolder &folder, int count)
{
    folder.exec("Gate.gsd",
                "INSERT INTO tblGateLog (fldDateTime, fldCode, fldReult, fldCustomer, "
                "fldUnitNumber, fldCustID, fldZone) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                "SELECT i + 1 FROM n WHERE i < " +
                    QString::number(count) +
                    ") SELECT '2026-03-10 12:00:00', printf('%04d', i % 10000), 'Valid', 'A B', "
                    "'U1', i, 'In' FROM n");
}

} // namespace

class FleetTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void schemaVersions_data();
    void schemaVersions();
    void threeStationsTwoSitesThroughAnOutage();
    void connectionCutMidPush();
    void pullInterruptedHalfway();
    void faultsKeepTheLastGoodData_data();
    void faultsKeepTheLastGoodData();
    void killedAtRandomPoints();

private:
    // A new database with the fleet schema; its name.
    QString fleetDatabase();
    QString centralLog(const QString &database, const QString &station) const;
    QVariant central(const QString &database, const QString &sql) const
    {
        return m_server->value(database, sql);
    }

    std::unique_ptr<PgServer> m_server;
    int m_databases = 0;
};

void FleetTest::initTestCase()
{
    m_server = std::make_unique<PgServer>();
}

void FleetTest::cleanupTestCase()
{
    m_server.reset();
}

QString FleetTest::fleetDatabase()
{
    const QString name = QStringLiteral("fleet%1").arg(++m_databases);
    m_server->createDatabase(name);
    QString error;
    if (!FleetSchema::migrate(m_server->connect(name, QStringLiteral("migrate")), nullptr, &error))
        qFatal("%s", qPrintable(error));
    return name;
}

// The central rows of a station in local id order, as localLog() writes them,
// after checking they arrived in that order.
QString FleetTest::centralLog(const QString &database, const QString &station) const
{
    const QString where = QStringLiteral("station = '%1'").arg(station);
    const int outOfOrder =
        central(database,
                QStringLiteral("SELECT count(*) FROM gate_log a JOIN gate_log b USING (site, "
                               "station) WHERE a.%1 AND a.local_id < b.local_id AND "
                               "a.received_at > b.received_at")
                    .arg(where))
            .toInt();
    if (outOfOrder > 0)
        return QStringLiteral("%1 rows arrived after a later one").arg(outOfOrder);
    return central(database, QStringLiteral("SELECT coalesce(string_agg(local_id || '/' || "
                                            "fldCode || '/' || fldReult, ',' ORDER BY local_id), "
                                            "'') FROM gate_log WHERE %1")
                                 .arg(where))
        .toString();
}

void FleetTest::schemaVersions_data()
{
    QTest::addColumn<bool>("init");
    QTest::addColumn<QString>("then");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("unusable");

    const QString newer =
        QStringLiteral("the fleet database has schema version %1, newer than this "
                       "program knows (%2): update the gate programs")
            .arg(FleetSchema::knownVersion() + 1)
            .arg(FleetSchema::knownVersion());
    QTest::newRow("empty database: made")
        << false << QString() << 0 << "applied 001_fleet.sql" << QString();
    QTest::newRow("up to date: nothing applied")
        << true << QString() << 0
        << QStringLiteral("fleet schema version %1 at").arg(FleetSchema::knownVersion())
        << QString();
    QTest::newRow("newer: refused, untouched")
        << true
        << QStringLiteral("INSERT INTO fleet_schema_version (version) VALUES (%1)")
               .arg(FleetSchema::knownVersion() + 1)
        << 1 << newer << newer;
    QTest::newRow("a migration that fails: rolled back whole")
        << false << QStringLiteral("CREATE TABLE sites (x int)") << 1
        << "fleet init: 001_fleet.sql: "
        << "the fleet database has no fleet schema: run gatectl fleet init URL";
}

void FleetTest::schemaVersions()
{
    QFETCH(bool, init);
    QFETCH(QString, then);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QFETCH(QString, unusable);

    const QString name = QStringLiteral("versions%1").arg(++m_databases);
    const QString url = m_server->createDatabase(name);
    if (init)
        QCOMPARE(gatectl({QStringLiteral("fleet"), QStringLiteral("init"), url}).exitCode, 0);
    if (!then.isEmpty())
        m_server->exec(name, then);
    const Run run = gatectl({QStringLiteral("fleet"), QStringLiteral("init"), url});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2((run.out + run.err).contains(says), qPrintable(run.out + run.err));
    QCOMPARE(run.out.contains(QLatin1String("applied")), !init && exitCode == 0);
    QCOMPARE(FleetSchema::whyUnusable(m_server->connect(name, QStringLiteral("check"))), unusable);
}

void FleetTest::threeStationsTwoSitesThroughAnOutage()
{
    const QString db = fleetDatabase();
    const QString url = m_server->url(db);
    m_server->exec(db, "INSERT INTO sites (site) VALUES ('north'), ('south');"
                       "INSERT INTO units (site, fldGateCode, fldStatus) VALUES "
                       "('north', '1234', 'Rented'), ('north', '5678', 'Locked'), "
                       "('north', '4444', 'Vacant'), ('south', '2222', 'Rented');"
                       "INSERT INTO master_codes (site, fldPassCode) VALUES (NULL, '9999'), "
                       "('south', '8888');"
                       "INSERT INTO time_zones (site, fldTimeZone, fldStartTime, fldStopTime) "
                       "VALUES ('north', 3, '07:00:00', '20:00:00')");
    FleetStation a1(url, "north", "a1"), a2(url, "north", "a2"), b1(url, "south", "b1");
    for (FleetStation *station : {&a1, &a2, &b1})
        station->sync.start();
    const QString north = QStringLiteral("1234:Rented,4444:Vacant,5678:Locked");
    QTRY_COMPARE_WITH_TIMEOUT(unitsOf(a1.site.folder), north, Patience);
    QTRY_COMPARE_WITH_TIMEOUT(unitsOf(a2.site.folder), north, Patience);
    QTRY_COMPARE_WITH_TIMEOUT(unitsOf(b1.site.folder), QStringLiteral("2222:Rented"), Patience);
    QCOMPARE(a1.site.folder.value("Gate.gsd",
                                  "SELECT group_concat(fldTimeZone || ' ' || "
                                  "fldStartTime || ' ' || fldStopTime) FROM tblTimeZones"),
             QVariant("3 07:00:00 20:00:00"));
    QTRY_COMPARE_WITH_TIMEOUT(
        b1.site.folder.value("Data.gsd",
                             "SELECT group_concat(fldPassCode) FROM "
                             "(SELECT fldPassCode FROM tblVextraMasterCodes ORDER BY 1)"),
        QVariant("8888,9999"), Patience);
    for (FleetStation *station : {&a1, &a2, &b1})
        station->window = station->site.start();

    const QStringList codes = {"1234", "5678", "4444", "9999", "8888", "0000"};
    QHash<QString, QString> decided;
    for (const QString &code : codes)
        decided[code] = a1.type(code, 1);
    QCOMPARE(decided["1234"], QStringLiteral("1234 Valid"));
    QCOMPARE(decided["8888"], QStringLiteral("8888 Invalid")); // south's master code only
    QCOMPARE(b1.type("8888", 2), QStringLiteral("8888 Valid"));
    QCOMPARE(b1.type("9999", 1), QStringLiteral("9999 Valid"));
    QTRY_VERIFY_WITH_TIMEOUT(a1.statusLine().startsWith("fleet: in step"), Patience);
    QTRY_COMPARE_WITH_TIMEOUT(centralLog(db, "a1"), localLog(a1.site.folder), Patience);

    m_server->stop();
    for (int i = 0; i < 100; ++i) {
        FleetStation &station = i % 2 ? a2 : a1;
        const QString &code = codes[i % codes.size()];
        QCOMPARE(station.type(code, 1 + i / 2 % 2), decided[code]);
    }
    QTRY_VERIFY2_WITH_TIMEOUT(a2.statusLine().startsWith("fleet: offline since") &&
                                  a2.statusLine().endsWith(", 50 rows waiting"),
                              qPrintable(a2.statusLine()), Patience);
    m_server->start();
    for (const auto &[station, name] : {std::pair{&a1, "a1"}, {&a2, "a2"}, {&b1, "b1"}})
        QTRY_COMPARE_WITH_TIMEOUT(centralLog(db, name), localLog(station->site.folder), Patience);
    QCOMPARE(central(db, "SELECT count(*) FROM gate_log WHERE site = 'north'").toInt(), 106);

    // Rented at the office: the gate opens once the notification has brought it.
    m_server->exec(db, "UPDATE units SET fldStatus = 'Rented' WHERE fldGateCode = '4444'");
    QTRY_VERIFY_WITH_TIMEOUT(unitsOf(a2.site.folder).contains("4444:Rented"), Patience);
    QCOMPARE(a2.type("4444", 2), QStringLiteral("4444 Valid"));
    QTRY_VERIFY_WITH_TIMEOUT(a2.statusLine().startsWith("fleet: in step"), Patience);
}

void FleetTest::connectionCutMidPush()
{
    const QString db = fleetDatabase();
    StartFolder folder;
    folder.makeStandard();
    writeFleetIni(folder, m_server->url(db), "west", "w1", "BatchRows=100\n");
    addLogRows(folder, 1000);
    m_server->exec(db, "INSERT INTO sites (site) VALUES ('west');"
                       "INSERT INTO stations (site, station) VALUES ('west', 'w1')");
    // The test holds the station's row: gate-sync's first batch is inserted and
    // then waits, unconfirmed, until the server goes. Two senders of one
    // station send every row twice.
    QSqlDatabase holder = m_server->connect(db, QStringLiteral("holder"));
    QVERIFY(holder.transaction());
    QVERIFY(QSqlQuery(holder).exec("SELECT * FROM stations FOR NO KEY UPDATE"));
    SyncProcess first(folder.path()), second(folder.path());
    first.start();
    second.start();
    QTRY_COMPARE_WITH_TIMEOUT(
        central(db, "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'").toInt(),
        2, Patience);
    m_server->stop("immediate");
    QTRY_VERIFY_WITH_TIMEOUT(first.status().startsWith("fleet: offline since"), Patience);
    m_server->start();
    QTRY_COMPARE_WITH_TIMEOUT(centralLog(db, "w1"), localLog(folder), Patience);
    QTRY_COMPARE_WITH_TIMEOUT(first.status(), second.status(), Patience);
    QVERIFY2(first.status().startsWith("fleet: in step"), qPrintable(first.status()));
    // Rows the other sender had sent were skipped, not an error that drops the link.
    QVERIFY(!(first.said() + second.said()).contains("duplicate key"));
    QCOMPARE(central(db, "SELECT rows_waiting FROM stations").toInt(), 0);
}

void FleetTest::pullInterruptedHalfway()
{
    const QString db = fleetDatabase();
    StartFolder folder;
    folder.makeStandard();
    writeFleetIni(folder, m_server->url(db), "east", "e1");
    m_server->exec(db, "INSERT INTO sites (site) VALUES ('east');"
                       "INSERT INTO units (site, fldGateCode, fldStatus) "
                       "SELECT 'east', 1000 + i, 'Rented' FROM generate_series(1, 50) i;"
                       "INSERT INTO master_codes (site, fldPassCode) VALUES ('east', '9999')");
    SyncProcess sync(folder.path());
    sync.start();
    QTRY_VERIFY_WITH_TIMEOUT(unitsOf(folder).endsWith("1050:Rented"), Patience);
    const QString before = unitsOf(folder);
    // Units are read first; the master codes wait behind the test's lock.
    QSqlDatabase holder = m_server->connect(db, QStringLiteral("holder"));
    QVERIFY(holder.transaction());
    QVERIFY(QSqlQuery(holder).exec("LOCK TABLE master_codes IN ACCESS EXCLUSIVE MODE"));
    m_server->exec(db, "UPDATE units SET fldStatus = 'Vacant' WHERE fldGateCode > '1025'");
    QTRY_COMPARE_WITH_TIMEOUT(
        central(db, "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'").toInt(),
        1, Patience);
    m_server->stop("immediate");
    QTRY_VERIFY_WITH_TIMEOUT(sync.status().startsWith("fleet: offline since"), Patience);
    QCOMPARE(unitsOf(folder), before);
    m_server->start();
    QTRY_VERIFY_WITH_TIMEOUT(unitsOf(folder).endsWith("1050:Vacant"), Patience);
    QVERIFY(unitsOf(folder).contains("1025:Rented,1026:Vacant"));
}

void FleetTest::faultsKeepTheLastGoodData_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("status"); // the line, or the part after "..."

    QTest::newRow("not a URL") << "http://x"
                               << "fleet: \"http://x\" is not a fleet URL "
                                  "(postgresql://USER:PASSWORD@HOST:PORT/DATABASE)";
    QTest::newRow("no such database") << "nosuch"
                                      << "...database \"nosuch\" does not exist";
    QTest::newRow("wrong password") << "password wrong"
                                    << "...password authentication failed for user \"keeper\"";
    // Connected: an empty site would take the station's units away, which is refused.
    QTest::newRow("right password")
        << "password right"
        << "fleet: pull not written: refused, nothing written: tblUnitInfo would lose 1 of its 1 "
           "codes";
    QTest::newRow("no schema") << "empty"
                               << "fleet: the fleet database has no fleet schema: run gatectl "
                                  "fleet init URL";
    QTest::newRow("newer schema")
        << "newer"
        << QStringLiteral("fleet: the fleet database has schema version %1, newer than this "
                          "program knows (%2): update the gate programs")
               .arg(FleetSchema::knownVersion() + 1)
               .arg(FleetSchema::knownVersion());
}

void FleetTest::faultsKeepTheLastGoodData()
{
    QFETCH(QString, setup);
    QFETCH(QString, status);

    QString url;
    if (setup.startsWith("http") || setup == "nosuch") {
        url = setup.startsWith("http") ? setup : m_server->url(setup);
    } else if (setup == "empty") {
        url = m_server->createDatabase(QStringLiteral("empty%1").arg(++m_databases));
    } else {
        const QString db = fleetDatabase();
        url = m_server->url(db, PgServer::PasswordUser,
                            setup.endsWith("right") ? PgServer::Password : "wrong");
        m_server->exec(db, QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1")
                               .arg(PgServer::PasswordUser));
        if (setup == "newer") {
            url = m_server->url(db);
            m_server->exec(db,
                           QStringLiteral("INSERT INTO fleet_schema_version (version) VALUES (%1)")
                               .arg(FleetSchema::knownVersion() + 1));
        }
    }
    StartFolder folder;
    folder.makeStandard();
    folder.exec("Data.gsd", "INSERT INTO tblUnitInfo (fldGateCode, fldStatus) VALUES ('1234', "
                            "'Rented')");
    writeFleetIni(folder, url, "north", "n1");
    SyncProcess sync(folder.path());
    sync.start();
    if (status.startsWith("..."))
        QTRY_VERIFY2_WITH_TIMEOUT(sync.status().startsWith("fleet: cannot connect to " +
                                                           FleetConnection::shown(url) + ": ") &&
                                      sync.status().contains(status.mid(3)),
                                  qPrintable(sync.status()), Patience);
    else
        QTRY_VERIFY2_WITH_TIMEOUT(sync.status().startsWith(status), qPrintable(sync.status()),
                                  Patience);
    QCOMPARE(unitsOf(folder), QStringLiteral("1234:Rented"));
}

void FleetTest::killedAtRandomPoints()
{
    const QString db = fleetDatabase();
    StartFolder folder;
    folder.makeStandard();
    writeFleetIni(folder, m_server->url(db), "kill", "k1", "BatchRows=200\nAllowShrink=true\n");
    m_server->exec(db, "INSERT INTO sites (site) VALUES ('kill');"
                       "INSERT INTO units (site, fldGateCode, fldStatus, fldCustLastName) "
                       "SELECT 'kill', 10000 + i, 'Rented', 'v0' FROM generate_series(1, 3000) i");
    SyncProcess sync(folder.path());
    sync.start();
    QTRY_VERIFY_WITH_TIMEOUT(unitsOf(folder).endsWith("13000:Rented"), Patience);
    sync.kill();
    auto *random = QRandomGenerator::global();
    for (int round = 1; round <= 20; ++round) {
        addLogRows(folder, 500);
        sync.start();
        // Every unit rewritten, or every other one gone: a pull of some size.
        const QString version =
            QStringLiteral("UPDATE units SET fldCustLastName = 'v%1'").arg(round);
        m_server->exec(db, round % 3 ? version
                                     : QStringLiteral("DELETE FROM units WHERE id % 2 = %1; "
                                                      "INSERT INTO units (site, fldGateCode, "
                                                      "fldStatus) SELECT 'kill', 20000 + i, "
                                                      "'Rented' FROM generate_series(1, 1500) i;")
                                               .arg(round % 2) +
                                           version);
        QTest::qWait(random->bounded(50, 400)); // the random point: not a wait for an event
        sync.kill();
        QCOMPARE(folder.value("Data.gsd", "PRAGMA integrity_check"), QVariant("ok"));
        QCOMPARE(
            folder.value("Data.gsd", "SELECT count(DISTINCT fldCustLastName) FROM tblUnitInfo"),
            QVariant(1));
    }
    sync.start();
    QTRY_COMPARE_WITH_TIMEOUT(centralLog(db, "k1"), localLog(folder), Patience);
    const QString latest = central(db, "SELECT string_agg(fldGateCode || ':' || fldStatus, ',' "
                                       "ORDER BY fldGateCode, id) FROM units")
                               .toString();
    QTRY_COMPARE_WITH_TIMEOUT(unitsOf(folder), latest, Patience);
}

QTEST_MAIN(FleetTest)
#include "test_fleet.moc"
