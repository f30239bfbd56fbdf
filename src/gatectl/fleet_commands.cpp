#include "fleet_commands.h"

#include "admin/gatectl_messages.h"
#include "admin/log_options.h"
#include "common/clock.h"
#include "common/csv_writer.h"
#include "fleet/fleet_connection.h"
#include "fleet/fleet_report.h"
#include "fleet/fleet_schema.h"
#include "fleet/site_import.h"
#include "fleet/site_zones.h"
#include "fleet/station_roles.h"
#include "logview/log_export.h"

#include <QCommandLineParser>
#include <QFile>

namespace FleetCommands {

namespace {

using Gatectl::failed;
using Gatectl::usageError;

const QString Connection = QStringLiteral("fleet");

// The fleet database open and of a schema this program knows; else why not.
std::optional<QSqlDatabase> openFleet(const QString &url, bool needSchema, QString *error)
{
    if (!FleetConnection::open(url, Connection, error))
        return std::nullopt;
    QSqlDatabase db = QSqlDatabase::database(Connection);
    const QString unusable = needSchema ? FleetSchema::whyUnusable(db) : QString();
    if (!unusable.isEmpty()) {
        *error = unusable;
        return std::nullopt;
    }
    return db;
}

int init(const QStringList &args)
{
    if (args.size() != 1)
        return usageError(QStringLiteral("fleet init takes a URL"));
    QString error;
    QStringList applied;
    const auto db = openFleet(args[0], false, &error);
    if (!db || !FleetSchema::migrate(*db, &applied, &error))
        return failed(QStringLiteral("fleet init: ") + error);
    QTextStream out(stdout);
    for (const QString &name : applied)
        out << "applied " << name << "\n";
    out << "fleet schema version " << FleetSchema::knownVersion() << " at "
        << FleetConnection::shown(args[0]) << "\n";
    return 0;
}

// A report of the office's import or zones, on stdout, or stderr when refused.
int printReport(const QString &command, const QString &site, const CustomerSync::Report &report)
{
    const bool refused = report.outcome == CustomerSync::Report::Outcome::Refused;
    QTextStream stream(refused ? stderr : stdout);
    stream << (refused ? QStringLiteral("gatectl: fleet %1 ").arg(command) : QString())
           << (site.isEmpty() ? QStringLiteral("every site") : QStringLiteral("site ") + site)
           << ": " << report.summary << "\n";
    for (const QString &line : report.details)
        stream << "  " << line << "\n";
    return refused ? CommandLine::Failed : 0;
}

int import(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption dryRun(QStringLiteral("dry-run")), skipBad(QStringLiteral("skip-bad")),
        allowShrink(QStringLiteral("allow-shrink")), everySite(QStringLiteral("every-site"));
    parser.addOptions({dryRun, skipBad, allowShrink, everySite});
    if (!parser.parse(QStringList{QStringLiteral("import")} + args))
        return usageError(parser.errorText());
    QStringList files = parser.positionalArguments();
    const int named = parser.isSet(everySite) ? 1 : 2; // URL and SITE
    if (files.size() != named + 1 && files.size() != named + 2)
        return usageError(QStringLiteral("fleet import takes a URL, a site (or --every-site) and "
                                         "an Access file or two CSV files"));
    const QString url = files.takeFirst();
    const QString site = parser.isSet(everySite) ? QString() : files.takeFirst();
    const SyncSource source =
        files.size() == 1 ? SyncSource::access(files[0]) : SyncSource::csv(files[0], files[1]);
    SourceTables tables;
    QString error;
    if (!readSource(source, mdbTools(), tables, &error))
        return failed(QStringLiteral("fleet import: refused, nothing written: ") + error);
    const auto db = openFleet(url, true, &error);
    if (!db)
        return failed(QStringLiteral("fleet import: ") + error);
    const CustomerSync::Options options{parser.isSet(dryRun), parser.isSet(skipBad),
                                        parser.isSet(allowShrink),
                                        QStringLiteral("import with --allow-shrink")};
    return printReport(QStringLiteral("import"), site,
                       SiteImport::run(*db, site, tables, options, Clock::now().date()));
}

int zones(const QStringList &args)
{
    if (args.size() != 3)
        return usageError(QStringLiteral("fleet zones takes a URL, a site and a CSV file"));
    QList<TextRow> rows;
    QString error;
    if (!readCsvFile(args[2], Tables::timeZones(), rows, &error))
        return failed(QStringLiteral("fleet zones: refused, nothing written: ") + error);
    const auto db = openFleet(args[0], true, &error);
    if (!db)
        return failed(QStringLiteral("fleet zones: ") + error);
    return printReport(QStringLiteral("zones"), args[1], SiteZones::run(*db, args[1], rows));
}

int addStation(const QStringList &args)
{
    if (args.size() != 3)
        return usageError(QStringLiteral("fleet add-station takes a URL, a site and a station"));
    QString error;
    StationRoles::Login login;
    const auto db = openFleet(args[0], true, &error);
    if (!db || !StationRoles::add(*db, args[1], args[2], login, &error))
        return failed(QStringLiteral("fleet add-station: ") + error);
    const QString unprotected = FleetConnection::unprotectedLink(args[0]);
    if (!unprotected.isEmpty())
        QTextStream(stderr) << "gatectl: " << unprotected << "\n";
    QTextStream out(stdout);
    out << "station " << args[2] << " of site " << args[1] << ": role " << login.role
        << " added; its URL, for station.ini [fleet] Url (keep the file private):\n"
        << StationRoles::stationUrl(args[0], login) << "\n";
    return 0;
}

int removeStation(const QStringList &args)
{
    if (args.size() != 3)
        return usageError(QStringLiteral("fleet remove-station takes a URL, a site and a station"));
    QString error;
    QString role;
    const auto db = openFleet(args[0], true, &error);
    if (!db || !StationRoles::remove(*db, args[1], args[2], role, &error))
        return failed(QStringLiteral("fleet remove-station: ") + error);
    QTextStream(stdout) << "station " << args[2] << " of site " << args[1] << ": role " << role
                        << " dropped; its log rows stay\n";
    return 0;
}

int sites(const QStringList &args)
{
    if (args.size() != 1)
        return usageError(QStringLiteral("fleet sites takes a URL"));
    QString error;
    QList<FleetReport::Site> sites;
    const auto db = openFleet(args[0], true, &error);
    if (!db || !FleetReport::sites(*db, sites, &error))
        return failed(QStringLiteral("fleet sites: ") + error);
    QTextStream out(stdout);
    for (const QString &line : FleetReport::sitesText(sites))
        out << line << "\n";
    return 0;
}

// A line of the text table: site and station, then the station's own log line.
QString textLine(const QString &site, const QString &station, const QString &line)
{
    return QStringLiteral("%1 %2 %3\n").arg(site, -10).arg(station, -10).arg(line);
}

int log(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption site(QStringLiteral("site"), {}, QStringLiteral("SITE")),
        station(QStringLiteral("station"), {}, QStringLiteral("STATION"));
    parser.addOptions({site, station});
    LogOptions::addTo(parser);
    if (!parser.parse(QStringList{QStringLiteral("log")} + args))
        return usageError(parser.errorText());
    if (parser.positionalArguments().size() != 1)
        return usageError(QStringLiteral("fleet log takes a URL, --from DATE and --to DATE"));
    QString why;
    const auto options = LogOptions::read(parser, why);
    if (!options)
        return usageError(QStringLiteral("fleet log: ") + why);
    const FleetReport::LogFilter filter{
        parser.value(site), parser.value(station), {options->selection(), options->result}};
    QString error;
    const auto db = openFleet(parser.positionalArguments()[0], true, &error);
    if (!db)
        return failed(QStringLiteral("fleet log: ") + error);
    QFile out;
    out.open(stdout, QIODevice::WriteOnly);
    // The header row when there is no log row.
    const auto write = [&](const QString &site, const QString &station, const LogRow *row) {
        const QByteArray bytes =
            options->csv ? csvRecord(QStringList{site, station} +
                                     (row ? LogExport::csvFields(*row) : logColumnTitles()))
                         : textLine(site, station, row ? logLine(*row) : logHeadings()).toUtf8();
        return writeAll(out, bytes, &error);
    };
    const bool written = write(QStringLiteral("Site"), QStringLiteral("Station"), nullptr) &&
                         FleetReport::log(
                             *db, filter,
                             [&](const FleetReport::LogEntry &entry) {
                                 return write(entry.site, entry.station, &entry.row);
                             },
                             &error);
    if (!written)
        return failed(QStringLiteral("fleet log: ") + error);
    return 0;
}

} // namespace

QString help()
{
    return QStringLiteral(
        "  gatectl fleet init URL\n"
        "      Creates the fleet's tables in the PostgreSQL database URL\n"
        "      (postgresql://USER:PASSWORD@HOST:PORT/DATABASE), or brings them up to\n"
        "      this version. A database of a newer version is refused.\n"
        "  gatectl fleet import [OPTIONS] URL SITE DATA.mdb\n"
        "  gatectl fleet import [OPTIONS] URL SITE UNITS.csv MASTERS.csv\n"
        "      Makes SITE's units and master codes in the fleet database exactly what\n"
        "      the Access file (or the two CSV files) holds, checked as 'gatectl sync'\n"
        "      checks them, in one transaction; the site's stations pull the change.\n"
        "      A new site is added. Takes --dry-run, --skip-bad and --allow-shrink as\n"
        "      'gatectl sync' does, and\n"
        "      --every-site     instead of SITE: the master codes open every site's\n"
        "                       gates (the source may hold no units)\n"
        "  gatectl fleet zones URL SITE ZONES.csv\n"
        "      Makes SITE's time zones exactly the CSV file's (header fldTimeZone,\n"
        "      fldStartTime, fldStopTime): zones 1 to 63, each once, times of day\n"
        "      HH:MM:SS. A file with a bad row is refused whole.\n"
        "  gatectl fleet add-station URL SITE STATION\n"
        "      Gives the station a database role of its own (SITE.STATION) with a new\n"
        "      password, which reads only its site's data and writes only its own log\n"
        "      rows; prints the station's URL as the last line. Needs CREATEROLE.\n"
        "  gatectl fleet remove-station URL SITE STATION\n"
        "      Drops the station's role; its log rows stay.\n"
        "  gatectl fleet sites URL\n"
        "      Lists the sites with their units, master codes and time zones, and\n"
        "      each station's last contact, log rows waiting and whether it holds\n"
        "      the site's latest data.\n"
        "  gatectl fleet log URL --from DATE --to DATE [--site SITE] [--station NAME]\n"
        "                    [--result WORD] [--customer ID] [--csv]\n"
        "      Writes the combined gate log of every station dated DATE to DATE\n"
        "      (YYYY-MM-DD, both days whole), in time order: a text table, or with\n"
        "      --csv a CSV file (UTF-8, a header row). --result takes what\n"
        "      'gatectl log' takes: a \"Filter By\" entry or a whole result word.\n");
}

int run(const QStringList &arguments)
{
    FleetConnection::quietDriver();
    const QString command = arguments.value(0);
    const QStringList args = arguments.mid(1);
    if (command == QLatin1String("init"))
        return init(args);
    if (command == QLatin1String("import"))
        return import(args);
    if (command == QLatin1String("zones"))
        return zones(args);
    if (command == QLatin1String("add-station"))
        return addStation(args);
    if (command == QLatin1String("remove-station"))
        return removeStation(args);
    if (command == QLatin1String("sites"))
        return sites(args);
    if (command == QLatin1String("log"))
        return log(args);
    return usageError(QStringLiteral(
        "fleet takes init, import, zones, add-station, remove-station, sites or log"));
}

} // namespace FleetCommands
