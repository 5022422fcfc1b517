/*
 * Decides whether a request may use the API from a bearer token or a session cookie, and issues
 * and revokes sessions. Check and Login ask the shared TLoginLimiter first, and only wrong tokens
 * count as failures; an unknown cookie does not. The limiter's time comes from Clock_, which the
 * constructor starts.
 */
#include "web/WebAccess.h"

#include <QList>
#include <QUrl>
#include <algorithm>

#include "web/AccessToken.h"

namespace torvane {

namespace {
constexpr std::size_t MaxSessions = 64;
}

TWebAccess::TWebAccess(std::string token) : Token_(std::move(token)) {
    Clock_.start();
}

double TWebAccess::Now() const {
    return static_cast<double>(Clock_.elapsed()) / 1000.0;
}

std::string TWebAccess::CookieSession(const QByteArray& cookie) {
    // Takes the first cookie named exactly CookieName, so 'a=1; torvane_session=ab' gives 'ab';
    // with no such cookie the id is empty.
    for (const QByteArray& part : cookie.split(';')) {
        const QByteArray item = part.trimmed();
        const qsizetype equals = item.indexOf('=');
        if (equals > 0 && item.left(equals) == CookieName)
            return item.mid(equals + 1).toStdString();
    }
    return {};
}

bool TWebAccess::KnownSession(const std::string& session) const {
    bool known = false;
    // Every stored session is compared without stopping at a match, so the time taken does not
    // show which one matched.
    for (const std::string& candidate : Sessions_) known |= TokensEqual(candidate, session);
    return known;
}

TAccess TWebAccess::Check(const QByteArray& authorization, const QByteArray& cookie,
                          const std::string& address) {
    // Refused addresses get TooMany before any token is compared.
    if (Limiter_.Refused(address, Now())) return TAccess::TooMany;
    // An Authorization header decides on its own: a wrong one is counted and refused, even if a
    // valid cookie came too.
    if (!authorization.isEmpty()) {
        const QByteArray prefix = "Bearer ";
        if (authorization.startsWith(prefix) &&
            TokensEqual(authorization.mid(prefix.size()).trimmed().toStdString(), Token_))
            return TAccess::Allowed;
        Limiter_.Failed(address, Now());
        return TAccess::Unauthorized;
    }
    const std::string session = CookieSession(cookie);
    if (!session.empty() && KnownSession(session)) return TAccess::Allowed;
    return TAccess::Unauthorized;
}

bool TWebAccess::ForeignOrigin(const QByteArray& origin, const QByteArray& host) {
    if (origin.isEmpty()) return false;
    const QUrl url(QString::fromLatin1(origin));
    if (!url.isValid() || url.host().isEmpty()) return true;  // "null" and the like
    QString authority = url.host();
    if (authority.contains(':')) authority = '[' + authority + ']';
    if (url.port() != -1) authority += ':' + QString::number(url.port());
    return authority.compare(QString::fromLatin1(host), Qt::CaseInsensitive) != 0;
}

TAccess TWebAccess::Login(const std::string& token, const std::string& address,
                          std::string& session) {
    if (Limiter_.Refused(address, Now())) return TAccess::TooMany;
    if (!TokensEqual(token, Token_)) {
        Limiter_.Failed(address, Now());
        return TAccess::Unauthorized;
    }
    session = RandomHex();
    if (session.empty()) return TAccess::Unauthorized;
    Sessions_.push_back(session);
    // At most 64 sessions are kept; the 65th login drops the oldest.
    if (Sessions_.size() > MaxSessions) Sessions_.erase(Sessions_.begin());
    return TAccess::Allowed;
}

void TWebAccess::Logout(const QByteArray& cookie) {
    const std::string session = CookieSession(cookie);
    std::erase_if(Sessions_, [&](const std::string& s) { return TokensEqual(s, session); });
}

QByteArray TWebAccess::SessionCookie(const std::string& session) {
    QByteArray cookie = QByteArray(CookieName) + "=" + QByteArray::fromStdString(session) +
                        "; Path=/; HttpOnly; SameSite=Strict";
    if (session.empty()) cookie += "; Max-Age=0";
    return cookie;
}

}  // namespace torvane
