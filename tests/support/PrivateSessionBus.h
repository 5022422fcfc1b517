#pragma once
// A session bus of the test's own: a dbus-daemon started for the fixture's life, so that tests
// never meet the desktop's players. Header only, Qt Core and Qt D-Bus; for the Qt test folders.
//
// Connect to it by name (Connect), hand Environment() to child processes (playerctl, gdbus, the
// player program). The process's own DBUS_SESSION_BUS_ADDRESS is left alone.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace torvane::test {

class TPrivateSessionBus {
  public:
    TPrivateSessionBus() {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty()) return;
        Daemon_.start(daemon, {"--session", "--nofork", "--print-address=1"});
        if (!Daemon_.waitForReadyRead(5000)) return;
        Address_ = QString::fromUtf8(Daemon_.readLine()).trimmed();
    }
    ~TPrivateSessionBus() {
        for (const QString& name : Connections_) QDBusConnection::disconnectFromBus(name);
        Daemon_.kill();
        Daemon_.waitForFinished();
    }
    TPrivateSessionBus(const TPrivateSessionBus&) = delete;
    TPrivateSessionBus& operator=(const TPrivateSessionBus&) = delete;

    // False when dbus-daemon is not installed (or did not start).
    bool Started() const { return !Address_.isEmpty(); }
    const QString& Address() const { return Address_; }

    // A connection of its own to the bus under a name; closed with the bus.
    QDBusConnection Connect(const QString& name) {
        Connections_ << name;
        return QDBusConnection::connectToBus(Address_, name);
    }

    // The process's environment with this bus as the session bus.
    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", Address_);
        return environment;
    }

  private:
    QProcess Daemon_;
    QString Address_;
    QStringList Connections_;
};

// What a program run by RunProgram did.
struct TProgramRun {
    bool Finished = false;  // false: it did not end within the limit (it was killed)
    int ExitCode = -1;
    QString Output;  // standard output, trimmed
    QString Errors;  // standard error
    qint64 Milliseconds = 0;
};

// Runs a program to its end while this thread's events go on (so that a service in this process
// answers it), in folder when one is given, killing it after limitMs.
inline TProgramRun RunProgram(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& environment, const QString& folder = {},
                              int limitMs = 120000) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    TProgramRun run;
    if (!process.waitForStarted(limitMs)) return run;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning) loop.exec();
    run.Milliseconds = clock.elapsed();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.Finished = process.exitStatus() == QProcess::NormalExit;
    run.ExitCode = process.exitCode();
    run.Output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    run.Errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Returns once the bus daemon has taken every request this connection sent before, the match
// rules of its signal connections included: Qt sends a rule without waiting for it, so a signal
// sent right after QDBusConnection::connect may reach the daemon before the rule does and be
// lost. The daemon handles one connection's messages in order, so the answer to a call sent
// after the rule means the rule is in place.
inline bool RulesInPlace(QDBusConnection& connection) {
    return connection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
}

}  // namespace torvane::test
