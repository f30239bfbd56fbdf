#pragma once

#include <QSqlDatabase>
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

} // namespace FleetConnection
