#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>

// Settings the 29-item file does not hold, from the optional station.ini beside
// it (INI format, one section per subsystem). Every key has a default, and no
// file means all defaults.
struct StationIni {
    int entryIdleSeconds = 10; // [keypad] EntryIdleSeconds: a partial keypad entry is forgotten
    // [keypad] LockoutAfter (0: no lockout), LockoutWindowSeconds, LockoutSeconds
    int lockoutAfter = 5;
    int lockoutWindowSeconds = 120;
    int lockoutSeconds = 300;
    // [http] Listen: where the status server listens, "address:port"; empty: no server.
    QString httpListen = QStringLiteral("127.0.0.1:8741");
    // [audit] ManualRows: Relay On and Relay Off by hand each write a log row.
    bool manualRows = true;
    // [fleet]: gate-sync's link to the fleet database. Url empty: no link.
    QString fleetUrl;              // postgresql://USER:PASSWORD@HOST:PORT/DATABASE
    QString fleetSite;             // this station's site in the fleet database
    QString fleetStation;          // this station's name there; empty: the computer's name
    int fleetCheckSeconds = 30;    // pull and report at least this often, even without a change
    int fleetPushSeconds = 5;      // about how often the gate log is looked at for new rows
    int fleetBatchRows = 1000;     // log rows per INSERT
    int fleetRetrySeconds = 5;     // a lost connection is tried again this often
    bool fleetAllowShrink = false; // let a pull take more than half of a table's codes away

    // A value that cannot be used keeps its default and is named in `problems`.
    static StationIni load(const QString &startFolder, QStringList *problems);

    bool operator==(const StationIni &) const = default;
};

// An "address:port" text: an IPv4 address, or an IPv6 one in brackets, and a port
// (0: any free one). None for anything else.
struct ListenAddress {
    QHostAddress address;
    quint16 port = 0;
};
std::optional<ListenAddress> listenAddress(const QString &text);
