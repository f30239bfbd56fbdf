#include "fleet_connection.h"

#include "common/error_text.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

namespace {

QtMessageHandler g_nextHandler = nullptr;

void dropDriverWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith(QLatin1String("QPSQLDriver::")) ||
        text.startsWith(QLatin1String("QPSQLResult::")))
        return;
    g_nextHandler(type, context, text);
}

const QRegularExpression &severity()
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z]+:\\s+"));
    return pattern;
}

const QRegularExpression &errorCode()
{
    static const QRegularExpression pattern(QStringLiteral("\\s*\\([0-9A-Z]{5}\\)$"));
    return pattern;
}

bool isLoopback(const QString &host)
{
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

} // namespace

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

QString failure(const QSqlQuery &query)
{
    // "ERROR:  the words\nCONTEXT: ...\n(42501)"
    QString words = query.lastError().databaseText().section(QLatin1Char('\n'), 0, 0);
    words.remove(severity()).remove(errorCode());
    return words.isEmpty() ? query.lastError().text() : words;
}

QString unprotectedLink(const QString &url)
{
    const QUrl parsed(url);
    if (isLoopback(parsed.host()) ||
        QUrlQuery(parsed).queryItemValue(QStringLiteral("sslmode")) == QLatin1String("verify-full"))
        return {};
    return QStringLiteral("WARNING: the link to %1 is not sure to be encrypted, nor to reach the "
                          "real server: add ?sslmode=verify-full&sslrootcert=CA.crt to the URL")
        .arg(parsed.host());
}

void quietDriver()
{
    if (!g_nextHandler) // a second call would make the handler pass to itself
        g_nextHandler = qInstallMessageHandler(dropDriverWarnings);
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
    QString why = reason(db);
    // libpq names the failure, not its likely cause.
    if (why.contains(QLatin1String("certificate verify failed")))
        why += QStringLiteral("; sslrootcert must name the authority that signed the server's "
                              "certificate");
    setError(error, QStringLiteral("cannot connect to %1: %2").arg(shown(url), why));
    return false;
}

} // namespace FleetConnection
