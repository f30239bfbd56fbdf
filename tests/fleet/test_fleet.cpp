// The fleet database, gate-sync and the office's fleet commands against a real
// PostgreSQL server of the test's own, with real station folders, stations on
// pseudo-terminals and the programs as they are.
#include "common/csv_writer.h"
#include "data/tables.h"
#include "fleet/fleet_connection.h"
#include "fleet/fleet_schema.h"
#include "fleet/log_push.h"
#include "fleet/site_import.h"
#include "settings/fleet_state.h"
#include "support/fleet_database.h"
#include "support/gate_site.h"
#include "support/http_request.h"
#include "support/program_run.h"
#include "tables/csv_reader.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <csignal>
#include <memory>

// A generous wait for gate-sync, never a measured limit.
#define WAIT_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, 20000)
#define WAIT_VERIFY(condition, said) QTRY_VERIFY2_WITH_TIMEOUT(condition, qPrintable(said), 20000)

namespace {

using Outcome = CustomerSync::Report::Outcome;

ProgramRun gatectlFleet(const QStringList &args)
{
    return runProgram(QStringLiteral(GATECTL), QStringList{QStringLiteral("fleet")} + args);
}

// A station's own role made by the office; the URL it logs in with.
QString addStation(const QString &officeUrl, const QString &site, const QString &station)
{
    const ProgramRun run = gatectlFleet({"add-station", officeUrl, site, station});
    if (run.exitCode != 0)
        qFatal("add-station: %s", qPrintable(run.err));
    return run.out.trimmed().split('\n').last();
}

// A statement's outcome as a row of a test table reads it: the first value,
// "N rows" for a change, or "refused: " and the server's reason.
QString outcome(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        return "refused: " + FleetConnection::failure(query);
    if (query.next())
        return query.value(0).toString();
    return QStringLiteral("%1 rows").arg(query.numRowsAffected());
}

// gate-sync on one station folder, checking often so the test runs fast.
struct SyncProcess {
    QString folder;
    QString checkSeconds = "2";
    QProcess process;

    void start()
    {
        process.start(QStringLiteral(GATE_SYNC), {"--folder", folder, "--check-seconds",
                                                  checkSeconds, "--retry-seconds", "1"});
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

// A standard folder with gate-sync for it, not started.
struct SyncedFolder {
    StartFolder folder;
    SyncProcess sync;

    SyncedFolder(const QString &url, const QString &site, const QString &more = {})
    {
        folder.makeStandard();
        writeFleetIni(folder, url, site, site.left(1) + "1", more);
        sync.folder = folder.path();
    }
};

QString joined(const StartFolder &folder, const char *file, const char *sql)
{
    return folder.column(file, sql).join(',');
}

QString localLog(const StartFolder &folder)
{
    return joined(folder, "Gate.gsd",
                  "SELECT fldID || '/' || fldCode || '/' || fldReult FROM tblGateLog ORDER BY "
                  "fldID");
}

// Units by code, a code's rows in the order the station takes them.
QString unitsOf(const StartFolder &folder)
{
    return joined(folder, "Data.gsd",
                  "SELECT fldGateCode || ':' || fldStatus FROM tblUnitInfo ORDER BY "
                  "fldGateCode, rowid");
}

// A station on pseudo-terminals with gate-sync beside it.
struct FleetStation {
    GateSite site;
    SyncProcess sync;
    std::unique_ptr<GateStation> station;

    FleetStation(const QString &url, const QString &siteName, const QString &name)
    {
        // Many refusals in a row are the point here, not a lockout.
        writeFleetIni(site.folder, url, siteName, name,
                      QStringLiteral("[keypad]\nLockoutAfter=0\n"));
        sync.folder = site.folder.path();
        sync.checkSeconds = "600"; // a change comes by its site's notification, not a check
    }

    // The code on a keypad (keypad letters of the digits), each key handled
    // before the next; the result logged.
    QString type(const QString &code, int keypad)
    {
        for (QChar digit : code)
            press(*station, keypad - 1, QByteArray(1, "NABCEFGIJK"[digit.digitValue()]));
        return site.folder
            .value("Gate.gsd", "SELECT fldCode || ' ' || fldReult FROM tblGateLog "
                               "ORDER BY fldID DESC LIMIT 1")
            .toString();
    }
    QString statusLine() const { return station->fleetLine(); }
    // What /health says of the fleet link: phase and rows waiting.
    QString health() const
    {
        const QJsonObject link =
            request(station->statusPort(), "/health").json()["sync"].toObject();
        return QStringLiteral("%1, %2 waiting")
            .arg(link["phase"].toString())
            .arg(link["rowsWaiting"].toInt());
    }
};

QStringList unit(const QString &code, const QString &last, const QString &exclude = "0")
{
    return {code, "Ada", "Rented", "U" + code, "1006", last, "1", "000000", exclude};
}

QStringList master(const QString &id, const QString &code)
{
    return {id, code, "Max", "Manager", "", "1", "0", "000000"};
}

// An office export's tables, through the CSV reader as gatectl reads them.
SourceTables source(const QList<QStringList> &units, const QList<QStringList> &masters)
{
    SourceTables tables;
    for (const auto &[rows, schema, out] :
         {std::tuple{&units, &Tables::unitInfo(), &tables.units},
          std::tuple{&masters, &Tables::masterCodes(), &tables.masters}}) {
        QByteArray text = csvRecord(schema->columnNames());
        for (const QStringList &row : *rows)
            text += csvRecord(row);
        QList<CsvRow> csv;
        QList<int> lines;
        QString error;
        if (!parseCsvFile(text, csv, &error, &lines) ||
            !tableRows(csv, lines, *schema, "test", *out, &error))
            qFatal("%s", qPrintable(error));
    }
    return tables;
}

QString newerSchema()
{
    return QStringLiteral("the fleet database has schema version %1, newer than this program "
                          "knows (%2): update the gate programs")
        .arg(FleetSchema::knownVersion() + 1)
        .arg(FleetSchema::knownVersion());
}

QString newerVersionRow()
{
    return QStringLiteral("INSERT INTO fleet_schema_version (version) VALUES (%1)")
        .arg(FleetSchema::knownVersion() + 1);
}

} // namespace

class FleetTest : public QObject {
    Q_OBJECT

private:
    // A new database with the fleet schema; its name.
    QString fleetDatabase()
    {
        return createFleetDatabase(*m_server, QStringLiteral("fleet%1").arg(++m_databases));
    }
    QString centralLog(const QString &database, const QString &station) const;
    QVariant central(const QString &database, const QString &sql) const
    {
        return m_server->value(database, sql);
    }
    // A database the office role `chain` owns (CREATEROLE, no superuser), sites
    // rn and rs, and open connections "chain" and "rn.n1" (station n1 of rn);
    // the office's URL.
    QString rolesDatabase();
    // Sessions of the server waiting for a lock.
    int lockWaits(const QString &database) const
    {
        return central(database, "SELECT count(*) FROM pg_stat_activity WHERE "
                                 "wait_event_type = 'Lock'")
            .toInt();
    }
    // The test's own transaction on a database, holding what `sql` locks.
    QSqlDatabase hold(const QString &database, const QString &sql)
    {
        QSqlDatabase holder = m_server->connect(database, QStringLiteral("holder"));
        if (!holder.transaction() || !QSqlQuery(holder).exec(sql))
            qFatal("cannot hold %s", qPrintable(sql));
        return holder;
    }

    std::unique_ptr<PgServer> m_server;
    int m_databases = 0;
    QString m_officeUrl;
    QString m_authority; // the server's certificate authority
    QTemporaryDir m_certificates;
    QString m_rolesUrl;   // the office's URL of a database owned by a role that is no superuser
    QString m_stationUrl; // station n1 of site rn there
    QString m_zonesDatabase;

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<PgServer>();
        m_authority = m_server->startTls();
        m_officeUrl = m_server->createDatabase("office");
        QCOMPARE(gatectlFleet({"init", m_officeUrl}).exitCode, 0);
    }
    void cleanupTestCase() { m_server.reset(); }
    void schemaVersions_data()
    {
        QTest::addColumn<bool>("init");
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("unusable");
        // clang-format off
        QTest::newRow("empty database: made") << false << QString() << 0 << "applied 001_fleet.sql" << QString();
        QTest::newRow("up to date: nothing applied") << true << QString() << 0 << QStringLiteral("fleet schema version %1 at").arg(FleetSchema::knownVersion()) << QString();
        QTest::newRow("newer: refused, untouched") << true << newerVersionRow() << 1 << newerSchema() << newerSchema();
        QTest::newRow("a migration that fails: rolled back whole") << false << "CREATE TABLE sites (x int)" << 1 << "fleet init: 001_fleet.sql: " << "the fleet database has no fleet schema: run gatectl fleet init URL";
        // clang-format on
    }
    void schemaVersions()
    {
        QFETCH(bool, init);
        QFETCH(QString, then);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        QFETCH(QString, unusable);

        const QString name = QStringLiteral("versions%1").arg(++m_databases);
        const QString url = m_server->createDatabase(name);
        if (init)
            QCOMPARE(gatectlFleet({"init", url}).exitCode, 0);
        if (!then.isEmpty())
            m_server->exec(name, then);
        const ProgramRun run = gatectlFleet({"init", url});
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2((run.out + run.err).contains(says), qPrintable(run.out + run.err));
        QCOMPARE(run.out.contains(QLatin1String("applied")), !init && exitCode == 0);
        QCOMPARE(FleetSchema::whyUnusable(m_server->connect(name, QStringLiteral("check"))),
                 unusable);
    }
    void threeStationsTwoSitesThroughAnOutage()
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
        // Each with a role of its own, as an office sets a chain up.
        FleetStation a1(addStation(url, "north", "a1"), "north", "a1"),
            a2(addStation(url, "north", "a2"), "north", "a2"),
            b1(addStation(url, "south", "b1"), "south", "b1");
        for (FleetStation *station : {&a1, &a2, &b1})
            station->sync.start();
        const QString north = QStringLiteral("1234:Rented,4444:Vacant,5678:Locked");
        WAIT_COMPARE(unitsOf(a1.site.folder), north);
        WAIT_COMPARE(unitsOf(a2.site.folder), north);
        WAIT_COMPARE(unitsOf(b1.site.folder), QStringLiteral("2222:Rented"));
        QCOMPARE(joined(a1.site.folder, "Gate.gsd",
                        "SELECT fldTimeZone || ' ' || fldStartTime || ' ' || fldStopTime FROM "
                        "tblTimeZones"),
                 "3 07:00:00 20:00:00");
        WAIT_COMPARE(joined(b1.site.folder, "Data.gsd",
                            "SELECT fldPassCode FROM tblVextraMasterCodes ORDER BY 1"),
                     "8888,9999");
        for (FleetStation *station : {&a1, &a2, &b1})
            station->station =
                station->site.start("127.0.0.1:0"); // the status server on a free port

        const QStringList codes = {"1234", "5678", "4444", "9999", "8888", "0000"};
        QHash<QString, QString> decided;
        for (const QString &code : codes)
            decided[code] = a1.type(code, 1);
        QCOMPARE(decided["1234"], QStringLiteral("1234 Valid"));
        QCOMPARE(decided["8888"], QStringLiteral("8888 Invalid")); // south's master code only
        QCOMPARE(b1.type("8888", 2), QStringLiteral("8888 Valid"));
        QCOMPARE(b1.type("9999", 1), QStringLiteral("9999 Valid"));
        WAIT_VERIFY(a1.statusLine().startsWith("fleet: in step"), a1.statusLine());
        WAIT_COMPARE(centralLog(db, "a1"), localLog(a1.site.folder));
        WAIT_COMPARE(a2.health(), QStringLiteral("in step, 0 waiting"));

        m_server->stop();
        for (int i = 0; i < 100; ++i) {
            FleetStation &station = i % 2 ? a2 : a1;
            const QString &code = codes[i % codes.size()];
            QCOMPARE(station.type(code, 1 + i / 2 % 2), decided[code]);
        }
        WAIT_VERIFY(a2.statusLine().startsWith("fleet: offline since") &&
                        a2.statusLine().endsWith(", 50 rows waiting"),
                    a2.statusLine());
        WAIT_COMPARE(a2.health(), QStringLiteral("offline, 50 waiting"));
        m_server->start();
        for (const auto &[station, name] : {std::pair{&a1, "a1"}, {&a2, "a2"}, {&b1, "b1"}})
            WAIT_COMPARE(centralLog(db, name), localLog(station->site.folder));
        QCOMPARE(central(db, "SELECT count(*) FROM gate_log WHERE site = 'north'").toInt(), 106);

        // Rented at the office: the gate opens once the notification has brought it.
        m_server->exec(db, "UPDATE units SET fldStatus = 'Rented' WHERE fldGateCode = '4444'");
        WAIT_VERIFY(unitsOf(a2.site.folder).contains("4444:Rented"), unitsOf(a2.site.folder));
        QCOMPARE(a2.type("4444", 2), QStringLiteral("4444 Valid"));
        WAIT_VERIFY(a2.statusLine().startsWith("fleet: in step"), a2.statusLine());
        WAIT_COMPARE(a2.health(), QStringLiteral("in step, 0 waiting"));
        // Each failure is said once, in gate-sync's own words, not the driver's.
        const QString said = a1.sync.said() + a2.sync.said();
        QVERIFY2(!said.contains("QPSQL"), qPrintable(said));
    }
    void connectionCutMidPush()
    {
        const QString db = fleetDatabase();
        SyncedFolder w1(m_server->url(db), "west", "BatchRows=100\n");
        SyncProcess &first = w1.sync;
        SyncProcess second;
        second.folder = w1.folder.path();
        w1.folder.addLogRows(1000);
        m_server->exec(db, "INSERT INTO sites (site) VALUES ('west');"
                           "INSERT INTO stations (site, station) VALUES ('west', 'w1')");
        // The test holds the station's row: gate-sync's first batch is inserted and
        // then waits, unconfirmed, until the server goes. Two senders of one
        // station send every row twice.
        QSqlDatabase holder = hold(db, "SELECT * FROM stations FOR NO KEY UPDATE");
        first.start();
        second.start();
        WAIT_COMPARE(lockWaits(db), 2);
        m_server->stop("immediate");
        WAIT_VERIFY(first.status().startsWith("fleet: offline since"), first.status());
        m_server->start();
        WAIT_COMPARE(centralLog(db, "w1"), localLog(w1.folder));
        WAIT_COMPARE(first.status(), second.status());
        QVERIFY2(first.status().startsWith("fleet: in step"), qPrintable(first.status()));
        // Rows the other sender had sent were skipped, not an error that drops the link.
        QVERIFY(!(first.said() + second.said()).contains("duplicate key"));
        QCOMPARE(central(db, "SELECT rows_waiting FROM stations").toInt(), 0);
    }
    // systemctl stop, Ctrl-C, a hang-up: gate-sync ends at once and fleet.state
    // says so, with the rows it leaves, however long after it is read.
    void aStopLeavesATrueState_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
        QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
        QTest::newRow("SIGHUP") << int(SIGHUP) << "SIGHUP";
    }
    void aStopLeavesATrueState()
    {
        QFETCH(int, signal);
        QFETCH(QString, name);
        const QString db = fleetDatabase();
        m_server->exec(db, "INSERT INTO sites (site) VALUES ('halt')");
        // The log is looked at on connecting and then hourly: later rows wait.
        SyncedFolder h1(m_server->url(db), "halt", "PushSeconds=3600\n");
        h1.folder.addLogRows(2);
        h1.sync.start();
        WAIT_COMPARE(centralLog(db, "h1"), localLog(h1.folder));
        WAIT_VERIFY(h1.sync.status().startsWith("fleet: in step"), h1.sync.status());
        h1.folder.addLogRows(3);
        const QDateTime stopped = QDateTime::currentDateTime();
        ::kill(h1.sync.process.processId(), signal);
        QVERIFY(h1.sync.process.waitForFinished(10000));
        QCOMPARE(h1.sync.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(h1.sync.process.exitCode(), 0);
        const QString said = h1.sync.said();
        QVERIFY2(said.contains("gate-sync: stop (" + name + "): 3 log rows waiting"),
                 qPrintable(said));
        FleetState state;
        QString why;
        QVERIFY2(FleetState::read(h1.folder.path(), state, &why), qPrintable(why));
        QVERIFY(qAbs(state.since.secsTo(stopped)) <= 5);
        const QDateTime nextDay = stopped.addDays(1);
        QCOMPARE(state.phaseWord(nextDay), QStringLiteral("stopped"));
        QCOMPARE(state.statusLine(nextDay), "fleet: gate-sync stopped at " +
                                                state.since.toString("HH:mm") + ", 3 rows waiting");
    }
    void pullInterruptedHalfway()
    {
        const QString db = fleetDatabase();
        SyncedFolder e1(m_server->url(db), "east");
        m_server->exec(db, "INSERT INTO sites (site) VALUES ('east');"
                           "INSERT INTO units (site, fldGateCode, fldStatus) "
                           "SELECT 'east', 1000 + i, 'Rented' FROM generate_series(1, 50) i;"
                           "INSERT INTO master_codes (site, fldPassCode) VALUES ('east', '9999')");
        e1.sync.start();
        WAIT_VERIFY(unitsOf(e1.folder).endsWith("1050:Rented"), unitsOf(e1.folder));
        const QString before = unitsOf(e1.folder);
        // Units are read first; the master codes wait behind the test's lock.
        QSqlDatabase holder = hold(db, "LOCK TABLE master_codes IN ACCESS EXCLUSIVE MODE");
        m_server->exec(db, "UPDATE units SET fldStatus = 'Vacant' WHERE fldGateCode > '1025'");
        WAIT_COMPARE(lockWaits(db), 1);
        m_server->stop("immediate");
        WAIT_VERIFY(e1.sync.status().startsWith("fleet: offline since"), e1.sync.status());
        QCOMPARE(unitsOf(e1.folder), before);
        m_server->start();
        WAIT_VERIFY(unitsOf(e1.folder).endsWith("1050:Vacant"), unitsOf(e1.folder));
        QVERIFY(unitsOf(e1.folder).contains("1025:Rented,1026:Vacant"));
    }
    void faultsKeepTheLastGoodData_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>(
            "status"); // the line, or the part after "cannot connect to URL: "

        const QString db = fleetDatabase();
        const QString newer = fleetDatabase();
        m_server->exec(newer, newerVersionRow());
        const QString station = addStation(m_server->url(db), "north", "n1");
        const QString tls = station + "?sslmode=verify-full&sslrootcert=";
        const QString otherAuthority =
            makeTestAuthority(m_certificates.path(), "other-ca").certificate;
        // A zone the schema refuses, written before the schema refused it.
        const QString zones = fleetDatabase();
        m_server->exec(zones, "ALTER TABLE time_zones DROP CONSTRAINT time_zones_stop;"
                              "INSERT INTO sites (site) VALUES ('north');"
                              "INSERT INTO units (site, fldGateCode, fldStatus) VALUES "
                              "('north', '1234', 'Vacant');"
                              "INSERT INTO time_zones (site, fldTimeZone, fldStartTime, "
                              "fldStopTime) VALUES ('north', 1, '07:00:00', '25:00:00')");
        const QString refusedZone = "fleet: pull not written: refused, nothing written: time zone "
                                    "row 1: stop \"25:00:00\" is not a time of day (HH:MM:SS)";
        // Connected: an empty site would take the station's units away, which is refused.
        const QString connected = "fleet: pull not written: refused, nothing written: "
                                  "tblUnitInfo would lose 1 of its 1 codes";
        // clang-format off
        QTest::newRow("not a URL") << "http://x" << "fleet: \"http://x\" is not a fleet URL (postgresql://USER:PASSWORD@HOST:PORT/DATABASE)";
        QTest::newRow("wrong password") << m_server->url(db, PgServer::PasswordUser, "wrong") << "...password authentication failed for user \"keeper\"";
        QTest::newRow("TLS, the server's authority") << tls + m_authority << connected;
        QTest::newRow("TLS, another authority") << tls + otherAuthority << "...certificate verify failed; sslrootcert must name the authority that signed the server's certificate";
        QTest::newRow("another station's role") << addStation(m_server->url(db), "north", "n2") << "fleet: the URL's role is station n2 of site north, not station n1 of site north: correct station.ini [fleet]";
        QTest::newRow("a site the office never added") << m_server->url(fleetDatabase()) << "fleet: site north is not in the fleet database: the office adds it (gatectl fleet add-station, fleet import)";
        QTest::newRow("a central zone the station cannot use") << m_server->url(zones) << refusedZone;
        QTest::newRow("newer schema") << m_server->url(newer) << "fleet: " + newerSchema();
        // clang-format on
    }
    void faultsKeepTheLastGoodData()
    {
        QFETCH(QString, url);
        QFETCH(QString, status);
        SyncedFolder n1(url, "north");
        n1.folder.exec("Data.gsd", "INSERT INTO tblUnitInfo (fldGateCode, fldStatus) VALUES "
                                   "('1234', 'Rented')");
        n1.sync.start();
        const QString cannot = "fleet: cannot connect to " + FleetConnection::shown(url) + ": ";
        if (status.startsWith("..."))
            WAIT_VERIFY(n1.sync.status().startsWith(cannot) &&
                            n1.sync.status().contains(status.mid(3)),
                        n1.sync.status());
        else
            WAIT_VERIFY(n1.sync.status().startsWith(status), n1.sync.status());
        QCOMPARE(unitsOf(n1.folder), QStringLiteral("1234:Rented"));
    }
    void killedAtRandomPoints()
    {
        const QString db = fleetDatabase();
        SyncedFolder k1(m_server->url(db), "kill", "BatchRows=200\nAllowShrink=true\n");
        m_server->exec(db,
                       "INSERT INTO sites (site) VALUES ('kill');"
                       "INSERT INTO units (site, fldGateCode, fldStatus, fldCustLastName) "
                       "SELECT 'kill', 10000 + i, 'Rented', 'v0' FROM generate_series(1, 3000) i");
        k1.sync.start();
        WAIT_VERIFY(unitsOf(k1.folder).endsWith("13000:Rented"), QString());
        k1.sync.kill();
        for (int round = 1; round <= 20; ++round) {
            k1.folder.addLogRows(500);
            k1.sync.start();
            // Every unit rewritten, or every other one gone: a pull of some size.
            const QString version =
                QStringLiteral("UPDATE units SET fldCustLastName = 'v%1'").arg(round);
            m_server->exec(db, round % 3
                                   ? version
                                   : QStringLiteral("DELETE FROM units WHERE id % 2 = %1; "
                                                    "INSERT INTO units (site, fldGateCode, "
                                                    "fldStatus) SELECT 'kill', 20000 + i, "
                                                    "'Rented' FROM generate_series(1, 1500) i;")
                                             .arg(round % 2) +
                                         version);
            // The random point: not a wait for an event.
            QTest::qWait(QRandomGenerator::global()->bounded(50, 400));
            k1.sync.kill();
            QCOMPARE(k1.folder.value("Data.gsd", "PRAGMA integrity_check"), QVariant("ok"));
            QCOMPARE(k1.folder.value("Data.gsd",
                                     "SELECT count(DISTINCT fldCustLastName) FROM tblUnitInfo"),
                     QVariant(1));
        }
        k1.sync.start();
        WAIT_COMPARE(centralLog(db, "k1"), localLog(k1.folder));
        const QString latest = central(db, "SELECT string_agg(fldGateCode || ':' || fldStatus, ',' "
                                           "ORDER BY fldGateCode, id) FROM units")
                                   .toString();
        WAIT_COMPARE(unitsOf(k1.folder), latest);
    }
    void importKeepsSourceOrderAndEachSiteApart()
    {
        const QSqlDatabase office =
            m_server->connect("office", "office"); // after the outages before
        const auto import = [&](const QString &site, const SourceTables &tables,
                                CustomerSync::Options options = {}) {
            return SiteImport::run(office, site, tables, options, QDate(2026, 12, 7)).outcome;
        };
        const auto codes = [&](const char *site) {
            return m_server->column(
                "office",
                QStringLiteral("SELECT fldGateCode FROM units WHERE site = '%1' ORDER BY id")
                    .arg(site));
        };
        const SourceTables first =
            source({unit("2222", "Zoë"), unit("1111", "Knuth, \"Don\""), unit("1111", "Second")},
                   {master("7", "9999")});
        QCOMPARE(import("north", first), Outcome::Changed);
        QCOMPARE(import("south", source({unit("3333", "South")}, {})), Outcome::Changed);
        QCOMPARE(
            m_server->column("office",
                             "SELECT fldCustLastName FROM units WHERE site = 'north' ORDER BY id"),
            QStringList({"Zoë", "Knuth, \"Don\"", "Second"}));

        // Unchanged data writes nothing, so no station is woken to pull it.
        const QString changes = "SELECT change_count FROM sites WHERE site = 'north'";
        const QVariant count = central("office", changes);
        QCOMPARE(import("north", first), Outcome::NoChange);
        QCOMPARE(central("office", changes), count);
        // A master code keeps its number, and is not even rewritten while only units change.
        const QString masterRow = "SELECT fldID || '/' || xmin FROM master_codes WHERE site = "
                                  "'north'";
        const QString master9999 = central("office", masterRow).toString();

        // A bad row refuses the whole source; skipped, the good rows replace the site's.
        const SourceTables bad = source({unit("2222", "Zoë"), unit("4444", "Bad", "Maybe"),
                                         unit("1111", "Knuth"), unit("5555", "New")},
                                        {master("7", "9999")});
        QCOMPARE(import("north", bad), Outcome::Refused);
        QCOMPARE(codes("north").size(), 3);
        QCOMPARE(import("north", bad, {false, true, false}), Outcome::Changed);
        QCOMPARE(codes("north"), QStringList({"2222", "1111", "5555"}));
        QCOMPARE(central("office", masterRow).toString(), master9999);
        QStringList renamed = master("7", "9999");
        renamed[2] = "Maxine";
        QCOMPARE(import("north",
                        source({unit("2222", "Zoë"), unit("1111", "Knuth"), unit("5555", "New")},
                               {renamed})),
                 Outcome::Changed);
        const QString rewritten = central("office", masterRow).toString();
        QCOMPARE(rewritten.section('/', 0, 0), master9999.section('/', 0, 0));
        QVERIFY(rewritten != master9999);

        // A truncated export: more than half of the codes would go.
        const SourceTables shrunk = source({unit("2222", "Zoë")}, {master("7", "9999")});
        QCOMPARE(import("north", shrunk), Outcome::Refused);
        QCOMPARE(import("north", shrunk, {true, false, true}), Outcome::Changed); // dry run
        QCOMPARE(codes("north").size(), 3);
        QCOMPARE(import("north", shrunk, {false, false, true}), Outcome::Changed);
        QCOMPARE(codes("south"), QStringList("3333"));

        // Master codes of every site: no site of their own, and no units with them.
        QCOMPARE(import("", source({}, {master("1", "8888")})), Outcome::Changed);
        QCOMPARE(
            m_server->column("office", "SELECT fldPassCode FROM master_codes WHERE site IS NULL"),
            QStringList("8888"));
        const QString everyCount = "SELECT sum(change_count) FROM sites";
        const QVariant counts = central("office", everyCount);
        QCOMPARE(import("", source({}, {master("2", "8888")})), Outcome::NoChange);
        QCOMPARE(central("office", everyCount), counts);
        QCOMPARE(import("", source({unit("6666", "X")}, {})), Outcome::Refused);
    }
    void logQueryFiltersAndRoundTripsThroughCsv()
    {
        m_server->exec("office",
                       "INSERT INTO sites (site) VALUES ('east'), ('west') ON CONFLICT DO NOTHING;"
                       "INSERT INTO stations (site, station, rows_waiting) VALUES "
                       "('east', 'gate1', 4), ('west', 'gate1', 0);"
                       "INSERT INTO gate_log (site, station, local_id, fldDateTime, fldCode, "
                       "fldReult, fldCustomer, fldUnitNumber, fldCustID, fldZone) VALUES "
                       "('east', 'gate1', 1, '2026-12-01 08:00:00', '1111', 'Valid', "
                       "'Knuth, \"Don\"', 'A1', 1006, 'In'),"
                       "('west', 'gate1', 1, '2026-12-01 07:00:00', '2222', 'Invalid', "
                       "'Zoë', 'B2', 1007, 'Out'),"
                       "('east', 'gate1', 2, '2026-12-02 23:59:59', '', 'Manual Open', '', '', "
                       "NULL, 'Office'),"
                       "('east', 'gate1', 3, '2026-12-03 00:00:00', '1111', 'Valid', 'K', 'A1', "
                       "1006, 'In')");
        const QStringList days{"--from", "2026-12-01", "--to", "2026-12-02"};
        // Each row's site, time and customer; the header's width first.
        const auto csvRows = [&](const QStringList &options) {
            const ProgramRun run =
                gatectlFleet(QStringList{"log", m_officeUrl, "--csv"} + days + options);
            QList<CsvRow> rows;
            QString error;
            if (run.exitCode != 0 || !parseCsv(run.out.toUtf8(), rows, &error))
                qWarning() << run.err << error;
            QStringList firsts{QString::number(rows.value(0).size())};
            for (const CsvRow &row : rows.mid(1))
                firsts << row.value(0).text + " " + row.value(2).text + " " + row.value(7).text;
            return firsts;
        };
        QCOMPARE(csvRows({}), QStringList({"9", "west 2026-12-01 07:00:00 Zoë",
                                           "east 2026-12-01 08:00:00 Knuth, \"Don\"",
                                           "east 2026-12-02 23:59:59 "}));
        QCOMPARE(csvRows({"--site", "east", "--result", "Manual Open"}),
                 QStringList({"9", "east 2026-12-02 23:59:59 "}));
        QCOMPARE(csvRows({"--customer", "1007"}),
                 QStringList({"9", "west 2026-12-01 07:00:00 Zoë"}));
        QCOMPARE(csvRows({"--station", "gate2"}), QStringList("9"));
    }
    void stationRoles_data()
    {
        QTest::addColumn<bool>("office");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("result");

        const auto logRow = [](const char *site, const char *station) {
            return QStringLiteral("INSERT INTO gate_log (site, station, local_id) VALUES ('%1', "
                                  "'%2', 1)")
                .arg(site, station);
        };
        const QString denied = "refused: permission denied for ";
        const QString policy = "refused: new row violates row-level security policy for table "
                               "\"gate_log\"";
        // clang-format off
        QTest::newRow("its site's units") << false << "SELECT string_agg(fldGateCode, ',') FROM units" << "1111";
        QTest::newRow("another site's units, asked by name") << false << "SELECT count(*) FROM units WHERE site = 'rs'" << "0";
        QTest::newRow("its site's and every site's master codes") << false << "SELECT string_agg(fldPassCode, ',' ORDER BY fldPassCode) FROM master_codes" << "7777,9999";
        QTest::newRow("its site's time zones") << false << "SELECT string_agg(site, ',') FROM time_zones" << "rn";
        QTest::newRow("its site") << false << "SELECT string_agg(site, ',') FROM sites" << "rn";
        QTest::newRow("its station") << false << "SELECT string_agg(station, ',') FROM stations" << "n1";
        QTest::newRow("a log row as itself") << false << logRow("rn", "n1") << "1 rows";
        QTest::newRow("its own log rows") << false << "SELECT string_agg(station, ',') FROM gate_log" << "n1";
        QTest::newRow("a log row as its site's other station") << false << logRow("rn", "n2") << policy;
        QTest::newRow("a log row as another site's station") << false << logRow("rs", "s1") << policy;
        QTest::newRow("changing a log row") << false << "UPDATE gate_log SET fldReult = 'Valid'" << denied + "table gate_log";
        QTest::newRow("deleting log rows") << false << "DELETE FROM gate_log" << denied + "table gate_log";
        QTest::newRow("adding a unit") << false << "INSERT INTO units (site) VALUES ('rn')" << denied + "table units";
        QTest::newRow("changing a master code") << false << "UPDATE master_codes SET fldPassCode = '1'" << denied + "table master_codes";
        QTest::newRow("reporting on its own row") << false << "UPDATE stations SET status = 'fine', rows_waiting = 3, last_contact = now(), pulled_change = 1" << "1 rows";
        QTest::newRow("reporting on another station's row") << false << "UPDATE stations SET status = 'x' WHERE station = 's1'" << "0 rows";
        QTest::newRow("moving itself to another site") << false << "UPDATE stations SET site = 'rs'" << denied + "table stations";
        QTest::newRow("adding a site") << false << "INSERT INTO sites (site) VALUES ('x')" << denied + "table sites";
        QTest::newRow("waking every station") << false << "SELECT fleet_site_changed(NULL)" << denied + "function fleet_site_changed";
        QTest::newRow("making itself a role") << false << "SELECT fleet_add_station('rn', 'n9', 'rn.n9', 'x')" << denied + "function fleet_add_station";
        // The office owns the tables: no policy binds it.
        QTest::newRow("the office reads every site") << true << "SELECT count(*) FROM units" << "2";
        QTest::newRow("the office changes a log row") << true << "UPDATE gate_log SET fldZone = 'Gate' WHERE station = 's1'" << "1 rows";
        // clang-format on
    }
    void stationRoles()
    {
        QFETCH(bool, office);
        QFETCH(QString, sql);
        QFETCH(QString, result);
        rolesDatabase();
        QCOMPARE(outcome(QSqlDatabase::database(office ? "chain" : "rn.n1"), sql), result);
    }
    // A batch the server refuses is said in the server's words.
    void refusedBatchSaysWhy()
    {
        rolesDatabase();
        QVariantList row(Tables::gateLog().columnNames().size());
        row[0] = 7;
        QString error;
        QVERIFY(
            !CentralLog::insert(QSqlDatabase::database("rn.n1"), {"rn", "n2"}, {row}, 0, &error));
        QVERIFY2(error.contains("row-level security policy"), qPrintable(error));
    }
    void stationCommands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");

        const QString url = rolesDatabase();
        const QString add = "gatectl: fleet add-station: ";
        const QString remove = "gatectl: fleet remove-station: ";
        // clang-format off
        QTest::newRow("a name no role may carry") << QStringList{"add-station", url, "r n", "n3"} << 1 << add + "\"r n\" cannot name a station role: use letters, digits, - and _ (a letter or digit first)\n";
        QTest::newRow("a name too long for a role") << QStringList{"add-station", url, QString(40, 'r'), QString(23, 's')} << 1 << add + "the role name " + QString(40, 'r') + "." + QString(23, 's') + " is longer than PostgreSQL's 63 characters: shorten the site or station name\n";
        QTest::newRow("a station with a role") << QStringList{"add-station", url, "rs", "s1"} << 1 << add + "station s1 of site rs has the role rs.s1 already: remove-station first\n";
        QTest::newRow("a station without a role") << QStringList{"remove-station", url, "rn", "n2"} << 1 << remove + "station n2 of site rn has no role\n";
        QTest::newRow("too few arguments") << QStringList{"add-station", url, "rn"} << 2 << "";
        QTest::newRow("removed") << QStringList{"remove-station", url, "rn", "n1"} << 0 << "station n1 of site rn: role rn.n1 dropped; its log rows stay\n";
        QTest::newRow("removed again") << QStringList{"remove-station", url, "rn", "n1"} << 1 << remove + "station n1 of site rn has no role\n";
        // clang-format on
    }
    void stationCommands()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        const ProgramRun run = gatectlFleet(args);
        QCOMPARE(run.exitCode, exitCode);
        if (!said.isEmpty())
            QCOMPARE(run.said(), said);
    }
    // The role's rights went with it, also in the session it held.
    void removedStationIsLockedOut()
    {
        const QString held = outcome(QSqlDatabase::database("rn.n1"), "SELECT count(*) FROM units");
        QVERIFY2(held.startsWith("refused: "), qPrintable(held));
        QString error;
        QVERIFY(!FleetConnection::open(m_stationUrl, "again", &error));
        QVERIFY2(error.contains("password authentication failed for user \"rn.n1\""),
                 qPrintable(error));
    }
    void zonesCommand_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("zones"); // the site's zones after it

        const QByteArray header = "fldTimeZone,fldStartTime,fldStopTime\n";
        const QString two = "1 07:00:00 20:00:00,2 00:00:00 23:59:59";
        const QString row1 = "gatectl: fleet zones site zoned: refused, nothing written: 1 "
                             "faults, the first row 1 (line 2): ";
        // clang-format off
        QTest::newRow("written, times as HH:MM:SS") << header + "1,07:00:00,20:00:00\n2,0:00,23:59:59\n" << 0 << "site zoned: time zones: 2 rows written, 0 before\n" << two;
        QTest::newRow("the same again: nothing written") << header + "1,7:00,20:00:00\n2,00:00:00,23:59:59\n" << 0 << "site zoned: time zones: no change (2 rows)\n" << two;
        QTest::newRow("zone 0") << header + "0,07:00:00,20:00:00\n" << 1 << row1 + "zone \"0\" is not a whole number from 1 to 63" << two;
        QTest::newRow("zone 64") << header + "64,07:00:00,20:00:00\n" << 1 << row1 + "zone \"64\" is not a whole number from 1 to 63" << two;
        QTest::newRow("zone 1.5") << header + "1.5,07:00:00,20:00:00\n" << 1 << row1 + "zone \"1.5\" is not a whole number from 1 to 63" << two;
        QTest::newRow("start 6am") << header + "1,6am,20:00:00\n" << 1 << row1 + "start \"6am\" is not a time of day (HH:MM:SS)" << two;
        QTest::newRow("a zone twice") << header + "1,07:00:00,20:00:00\n1,08:00:00,09:00:00\n" << 1 << "the first row 2 (line 3): zone 1 is on an earlier row too" << two;
        QTest::newRow("a row short of a field") << header + "1,07:00:00\n" << 1 << "2 faults, the first row 1 (line 2): 2 fields where the header has 3" << two;
        QTest::newRow("no stop column") << QByteArray("fldTimeZone,fldStartTime\n1,07:00:00\n") << 1 << "has no column fldStopTime" << two;
        QTest::newRow("no rows") << header << 1 << "refused, nothing written: no time zones in the file; a site keeps at least one" << two;
        QTest::newRow("columns in another order and case") << QByteArray("FLDSTOPTIME,fldtimezone,fldStartTime\n20:00:00,3,07:00:00\n") << 0 << "site zoned: time zones: 1 rows written, 2 before\n" << "3 07:00:00 20:00:00";
        // clang-format on
    }
    void zonesCommand()
    {
        QFETCH(QByteArray, csv);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(QString, zones);
        if (m_zonesDatabase.isEmpty())
            m_zonesDatabase = fleetDatabase();
        const QString changes = "SELECT coalesce(sum(change_count), -1) FROM sites";
        const QVariant before = central(m_zonesDatabase, changes);
        QTemporaryDir dir;
        QFile file(dir.filePath("zones.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(csv) == csv.size());
        file.close();
        const ProgramRun run =
            gatectlFleet({"zones", m_server->url(m_zonesDatabase), "zoned", file.fileName()});
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.said().contains(said), qPrintable(run.said()));
        QCOMPARE(central(m_zonesDatabase,
                         "SELECT coalesce(string_agg(fldTimeZone || ' ' || fldStartTime || ' ' || "
                         "fldStopTime, ',' ORDER BY id), '') FROM time_zones")
                     .toString(),
                 zones);
        // Only a change wakes the site's stations.
        QCOMPARE(central(m_zonesDatabase, changes) != before, run.out.contains("written"));
    }
    // What the command refuses, the schema refuses too.
    void zoneChecksInTheSchema()
    {
        const QSqlDatabase db = m_server->connect(m_zonesDatabase, "zones");
        for (const auto &[values, check] :
             {std::pair{"0, '07:00:00', '20:00:00'", "time_zones_number"},
              {"4, '7:00', '20:00:00'", "time_zones_start"},
              {"4, '07:00:00', '24:00:00'", "time_zones_stop"},
              {"3, '08:00:00', '09:00:00'", "time_zones_once"}}) {
            const QString result = outcome(db, QStringLiteral("INSERT INTO time_zones (site, "
                                                              "fldTimeZone, fldStartTime, "
                                                              "fldStopTime) VALUES ('zoned', %1)")
                                                   .arg(values));
            QVERIFY2(result.contains(check), qPrintable(result));
        }
    }
    // Loopback, or verify-full, is safe; anything else is named.
    void unprotectedLinksAreNamed()
    {
        const QString at = "postgresql://u:p@%1/fleet";
        for (const auto &[url, warned] :
             {std::pair{at.arg("127.0.0.1:5432"), false},
              {at.arg("localhost"), false},
              {at.arg("[::1]"), false},
              {at.arg("db.example"), true},
              {at.arg("db.example") + "?sslmode=require", true},
              {at.arg("db.example") + "?sslmode=verify-full&sslrootcert=/etc/ca.crt", false}})
            QVERIFY2(FleetConnection::unprotectedLink(url).contains("db.example") == warned,
                     qPrintable(url));
    }
    void sitesAndFaultsAreSaid()
    {
        const ProgramRun sites = gatectlFleet({"sites", m_officeUrl});
        QCOMPARE(sites.exitCode, 0);
        QVERIFY2(sites.out.contains("east: 0 units, 0 master codes, 0 time zones\n"
                                    "  gate1: last contact never, 4 rows waiting, data not yet "
                                    "pulled\n"),
                 qPrintable(sites.out));
        QVERIFY(sites.out.contains("north: 1 units, 1 master codes"));

        QCOMPARE(gatectlFleet({"log", m_officeUrl, "--from", "2026-12-01"}).exitCode, 2);
        QCOMPARE(gatectlFleet({"import", m_officeUrl, "north"}).exitCode, 2);
    }
};

QString FleetTest::rolesDatabase()
{
    if (!m_rolesUrl.isEmpty())
        return m_rolesUrl;
    m_server->exec("postgres", "CREATE ROLE chain LOGIN CREATEROLE PASSWORD 'chain-pw'");
    m_server->exec("postgres", "CREATE DATABASE roles OWNER chain");
    m_rolesUrl = m_server->url("roles", "chain", "chain-pw");
    if (gatectlFleet({"init", m_rolesUrl}).exitCode != 0)
        qFatal("fleet init as chain failed");
    m_stationUrl = addStation(m_rolesUrl, "rn", "n1");
    addStation(m_rolesUrl, "rs", "s1");
    QString error;
    if (!FleetConnection::open(m_rolesUrl, "chain", &error) ||
        !FleetConnection::open(m_stationUrl, "rn.n1", &error))
        qFatal("%s", qPrintable(error));
    QSqlQuery office(QSqlDatabase::database("chain"));
    for (const char *sql :
         {"INSERT INTO stations (site, station) VALUES ('rn', 'n2')",
          "INSERT INTO units (site, fldGateCode) VALUES ('rn', '1111'), ('rs', '2222')",
          "INSERT INTO master_codes (site, fldPassCode) VALUES ('rn', '7777'), (NULL, '9999'), "
          "('rs', '8888')",
          "INSERT INTO time_zones (site, fldTimeZone, fldStartTime, fldStopTime) VALUES "
          "('rn', 1, '07:00:00', '20:00:00'), ('rs', 1, '07:00:00', '20:00:00')",
          "INSERT INTO gate_log (site, station, local_id) VALUES ('rs', 's1', 1)"}) {
        if (!office.exec(sql))
            qFatal("%s: %s", sql, qPrintable(office.lastError().text()));
    }
    return m_rolesUrl;
}

// The central rows of a station in local id order, as localLog() writes them,
// unless some arrived after a later one (then one arrived after the row next to it).
QString FleetTest::centralLog(const QString &database, const QString &station) const
{
    return central(database,
                   QStringLiteral(
                       "SELECT CASE WHEN EXISTS (SELECT 1 FROM (SELECT received_at, "
                       "lag(received_at) OVER (PARTITION BY site ORDER BY local_id) AS before "
                       "FROM gate_log WHERE station = '%1') arrivals WHERE before > received_at) "
                       "THEN 'rows arrived out of order' ELSE "
                       "coalesce(string_agg(local_id || '/' || fldCode || '/' || fldReult, ',' "
                       "ORDER BY local_id), '') END FROM gate_log WHERE station = '%1'")
                       .arg(station))
        .toString();
}

QTEST_MAIN(FleetTest)
#include "test_fleet.moc"
