#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// The fleet's PostgreSQL database, named by a URL:
// postgresql://USER:PASSWORD@HOST:PORT/DATABASE?connect_timeout=5
// (query items are libpq's connection options).
namespace FleetConnection {

// Seconds a connection attempt may take when the URL does not say.
inline constexpr int DefaultConnectTimeout = 5;

// The URL without its password, for messages.
QString shown(const QString &url);

// Opens a connection of this name (replacing one of the same name); false
// with the reason in words.
bool open(const QString &url, const QString &name, QString *error);

// The database's reason for a failed statement or connection, on one line.
QString reason(const QSqlDatabase &db);

// The server's own words for a statement that failed, without the severity,
// the context and the error code around them.
QString failure(const QSqlQuery &query);

// A warning for a URL whose link may be read or redirected on the way: a host
// other than this computer without sslmode=verify-full; empty when there is none.
QString unprotectedLink(const QString &url);

// Qt's PostgreSQL driver warns on stderr, without the server's reason, of
// failures the caller reports with it: those lines are dropped from here on.
void quietDriver();

} // namespace FleetConnection
