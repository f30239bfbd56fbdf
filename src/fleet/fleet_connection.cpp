#include "fleet_connection.h"

#include "common/error_text.h"

#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

namespace FleetConnection {

QString shown(const QString &url)
{
    return QUrl(url).toDisplayString(QUrl::RemovePassword);
}

QString reason(const QSqlDatabase &db)
{
    const QSqlError error = db.lastError();
    // Server messages run over several lines; a status line takes one.
    const QString text =
        (error.databaseText().isEmpty() ? error.text() : error.databaseText()).simplified();
    // The driver closes a connection the server ended, and then says nothing.
    return text.isEmpty() && !db.isOpen() ? QStringLiteral("no connection to the server") : text;
}

bool open(const QString &url, const QString &name, QString *error)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() ||
        (parsed.scheme() != QLatin1String("postgresql") &&
         parsed.scheme() != QLatin1String("postgres")) ||
        parsed.host().isEmpty()) {
        setError(error, QStringLiteral("\"%1\" is not a fleet URL "
                                       "(postgresql://USER:PASSWORD@HOST:PORT/DATABASE)")
                            .arg(shown(url)));
        return false;
    }
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (!db.isValid()) {
        setError(error, QStringLiteral("the PostgreSQL driver of Qt (libqt6sql6-psql) is missing"));
        return false;
    }
    db.setHostName(parsed.host());
    db.setPort(parsed.port(5432));
    db.setUserName(parsed.userName());
    db.setPassword(parsed.password());
    db.setDatabaseName(parsed.path().mid(1));
    QUrlQuery query(parsed);
    if (!query.hasQueryItem(QStringLiteral("connect_timeout")))
        query.addQueryItem(QStringLiteral("connect_timeout"),
                           QString::number(DefaultConnectTimeout));
    QStringList options;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        options << key + QLatin1Char('=') + value;
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (db.open())
        return true;
    setError(error, QStringLiteral("cannot connect to %1: %2").arg(shown(url), reason(db)));
    return false;
}

} // namespace FleetConnection
