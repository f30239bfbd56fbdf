// gate-sync: keeps a station folder and the fleet database in step.
#include "common/cpu_priority.h"
#include "common/file_privacy.h"
#include "fleet/fleet_connection.h"
#include "fleet/gate_sync.h"
#include "service/command_line.h"
#include "service/stop_signals.h"
#include "settings/station_folder.h"
#include "settings/station_ini.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostInfo>

namespace {

const QString Help = QStringLiteral(
    "Usage: gate-sync [--folder DIR] [OPTIONS]\n"
    "Keeps a station folder and the fleet's PostgreSQL database in step: sends\n"
    "every new gate log row to the central log once, and brings the site's units,\n"
    "master codes and time zones into the folder's databases when they change.\n"
    "Settings come from the folder's station.ini, section [fleet]; options win.\n"
    "Runs until stopped (SIGTERM, SIGINT or SIGHUP: exit 0, fleet.state saying\n"
    "so); says what it does on stderr and in DIR/fleet.state.\n"
    "\n"
    "Options:\n"
    "  --folder DIR         the station folder (default: the current folder)\n"
    "  --url URL            postgresql://USER:PASSWORD@HOST:PORT/DATABASE (Url)\n"
    "  --site NAME          this station's site (Site)\n"
    "  --station NAME       this station's name (Station; default: the host name)\n"
    "  --check-seconds N    pull and report at least every N seconds (CheckSeconds, 30)\n"
    "  --retry-seconds N    try a lost connection again every N seconds (RetrySeconds, 5)\n"
    "  --help               this text\n"
    "  --version            the version\n"
    "\n");

int positive(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    keepNewFilesPrivate();
    runBelowTheGate();
    QCommandLineParser parser;
    const QCommandLineOption folder(QStringLiteral("folder"), {}, QStringLiteral("DIR"),
                                    QDir::currentPath());
    const QCommandLineOption url(QStringLiteral("url"), {}, QStringLiteral("URL"));
    const QCommandLineOption site(QStringLiteral("site"), {}, QStringLiteral("NAME"));
    const QCommandLineOption station(QStringLiteral("station"), {}, QStringLiteral("NAME"));
    const QCommandLineOption check(QStringLiteral("check-seconds"), {}, QStringLiteral("N"));
    const QCommandLineOption retry(QStringLiteral("retry-seconds"), {}, QStringLiteral("N"));
    parser.addOptions({folder, url, site, station, check, retry});
    if (const auto exitCode = CommandLine::parse(
            parser, argc, argv, QStringLiteral("gate-sync"),
            Help + CommandLine::exitCodeHelp({CommandLine::Failed, CommandLine::Usage})))
        return *exitCode;
    QCoreApplication app(argc, argv);
    FleetConnection::quietDriver();

    GateSyncConfig config;
    config.folder = QDir(parser.value(folder)).absolutePath();
    QStringList problems;
    const StationIni ini = StationIni::load(config.folder, &problems);
    // It holds the fleet password.
    problems << readableByEveryone({StationFolder(config.folder).stationIni()});
    problems.removeAll(QString());
    for (const QString &problem : problems)
        qWarning("gate-sync: %s", qPrintable(problem));
    config.url = parser.isSet(url) ? parser.value(url) : ini.fleetUrl;
    config.name = {parser.isSet(site) ? parser.value(site) : ini.fleetSite,
                   parser.isSet(station) ? parser.value(station) : ini.fleetStation};
    if (config.name.station.isEmpty())
        config.name.station = QHostInfo::localHostName();
    config.checkSeconds = positive(parser.value(check), ini.fleetCheckSeconds);
    config.retrySeconds = positive(parser.value(retry), ini.fleetRetrySeconds);
    config.pushSeconds = ini.fleetPushSeconds;
    config.batchRows = ini.fleetBatchRows;
    config.allowShrink = ini.fleetAllowShrink;
    if (config.url.isEmpty()) {
        qWarning("gate-sync: no fleet database: station.ini [fleet] Url is empty");
        return 0;
    }
    if (config.name.site.isEmpty()) {
        qCritical("gate-sync: station.ini [fleet] Site is empty: which site is this station's?");
        return CommandLine::Usage;
    }
    GateSync sync(config);
    // An ordered stop is an Exit: fleet.state says gate-sync stopped, rather
    // than "in step" until the station counts it silent.
    StopSignals stops;
    QObject::connect(&stops, &StopSignals::stopRequested, &app, [&](const QString &why) {
        sync.stop(why);
        app.quit();
    });
    QString error;
    if (!sync.start(&error)) {
        qCritical("gate-sync: %s", qPrintable(error));
        return CommandLine::Failed;
    }
    return app.exec();
}
