/*
 * Talks to a running player over the bus. Each request is a blocking method call to the first
 * player's well-known name and its one object, and replies are unpacked into optionals. Call
 * records why the last call failed in NoPlayer_, TimedOut_ and Error_, which callers read after
 * getting nullopt. Answer and OpenNamesChecked check the reply's shape before converting it.
 */
#include "remote/RemoteClient.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QStringList>

#include "remote/BusNames.h"

namespace torvane {
namespace {

// The default answer time of Qt D-Bus; the open-movie entry may wait on a box instead.
constexpr int DefaultTimeoutMs = -1;

QString Text(const std::string& bytes) {
    // decodeName turns file name bytes in the local encoding into a QString; OpenNamesChecked uses
    // encodeName for the way back.
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

}  // namespace

TRemoteClient::TRemoteClient(QDBusConnection bus) : Bus_(std::move(bus)) {}

bool TRemoteClient::PlayerRuns() const {
    // Only the first player's name is asked about, not the names of further players.
    if (!Bus_.isConnected() || !Bus_.interface()) return false;
    const QDBusReply<bool> owned =
        Bus_.interface()->isServiceRegistered(QString::fromLatin1(bus::MprisService));
    return owned.isValid() && owned.value();
}

std::optional<QVariantList> TRemoteClient::Call(const char* interface, const char* method,
                                                const QVariantList& arguments, int timeoutMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(bus::MprisService), QString::fromLatin1(bus::ObjectPath),
        QString::fromLatin1(interface), QString::fromLatin1(method));
    call.setArguments(arguments);
    // BlockWithGui keeps GUI events processed while the call waits for its answer.
    const QDBusMessage reply = Bus_.call(call, QDBus::BlockWithGui, timeoutMs);
    // The two flags describe only the latest call, while Error_ keeps its text until the next
    // failure.
    NoPlayer_ = false;
    TimedOut_ = false;
    if (reply.type() == QDBusMessage::ReplyMessage) return reply.arguments();
    TimedOut_ = reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply") ||
                reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.Timeout");
    NoPlayer_ = reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown");
    Error_ = (reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString();
    return std::nullopt;
}

template <typename T>
std::optional<T> TRemoteClient::Answer(const std::optional<QVariantList>& reply,
                                       const char* method) {
    if (!reply) return std::nullopt;
    // A reply must hold exactly one argument convertible to T; anything else is an error named
    // after the method.
    if (reply->size() != 1 || !reply->front().canConvert<T>()) {
        Error_ = std::string("unexpected answer to ") + method;
        return std::nullopt;
    }
    return reply->front().value<T>();
}

std::optional<int32_t> TRemoteClient::OpenNames(const std::vector<std::string>& names) {
    QStringList list;
    for (const std::string& name : names) list << Text(name);
    return Answer<int32_t>(Call(bus::OwnInterface, "OpenNames", {list}, DefaultTimeoutMs),
                           "OpenNames");
}

std::optional<TRemoteClient::TNamesAnswer> TRemoteClient::OpenNamesChecked(
    const std::vector<std::string>& names) {
    QStringList list;
    for (const std::string& name : names) list << Text(name);
    const std::optional<QVariantList> reply =
        Call(bus::OwnInterface, "OpenNamesChecked", {list}, DefaultTimeoutMs);
    if (!reply) return std::nullopt;
    if (reply->size() != 3 || !reply->at(0).canConvert<int32_t>()) {
        Error_ = "unexpected answer to OpenNamesChecked";
        return std::nullopt;
    }
    TNamesAnswer answer;
    answer.Added = reply->at(0).value<int32_t>();
    for (const QString& name : reply->at(1).toStringList())
        answer.Refused.push_back(QFile::encodeName(name).toStdString());
    for (const QString& reason : reply->at(2).toStringList())
        answer.Reasons.push_back(reason.toStdString());
    // Reasons is cut, or padded with empty strings, to the number of refused names, so each
    // refused name has a reason at its index.
    answer.Reasons.resize(answer.Refused.size());
    return answer;
}

std::optional<bool> TRemoteClient::OpenMovie(const std::string& name, int32_t maxBlocks,
                                             int timeoutMs) {
    // Only this call takes a caller's timeout; the others use the default.
    return Answer<bool>(Call(bus::OwnInterface, "OpenMovie", {Text(name), maxBlocks}, timeoutMs),
                        "OpenMovie");
}

bool TRemoteClient::Raise() {
    // Any reply counts as success; its arguments are not looked at.
    return Call(bus::RootInterface, "Raise", {}, DefaultTimeoutMs).has_value();
}

bool TRemoteClient::FullScreen() {
    return Call(bus::OwnInterface, "FullScreen", {}, DefaultTimeoutMs).has_value();
}

}  // namespace torvane
