#pragma once
// Who may use the API: a request carries the token as "Authorization: Bearer TOKEN" or the
// session cookie POST /api/login gave; a request that changes something from a page of another
// site (a foreign Origin) is refused; a flood of wrong tokens from one address is held off.
// Tokens and session ids are compared in constant time and never logged.
// Threads: the server's thread only.

#include <QByteArray>
#include <QElapsedTimer>
#include <string>
#include <vector>

#include "web/LoginLimiter.h"

namespace torvane {

enum class TAccess { Allowed, Unauthorized, TooMany };

class TWebAccess {
  public:
    static constexpr const char* CookieName = "torvane_session";

    explicit TWebAccess(std::string token);

    // The request's credentials; a wrong bearer token counts as a failed login.
    TAccess Check(const QByteArray& authorization, const QByteArray& cookie,
                  const std::string& address);
    // True when Origin is present and names another site than Host.
    static bool ForeignOrigin(const QByteArray& origin, const QByteArray& host);
    // A new session id for a right token; TooMany or Unauthorized (counted) otherwise.
    TAccess Login(const std::string& token, const std::string& address, std::string& session);
    void Logout(const QByteArray& cookie);
    // The Set-Cookie value for a session (empty session: one that clears the cookie).
    static QByteArray SessionCookie(const std::string& session);

  private:
    double Now() const;
    bool KnownSession(const std::string& session) const;
    static std::string CookieSession(const QByteArray& cookie);

    std::string Token_;
    std::vector<std::string> Sessions_;  // newest last; the oldest go beyond MaxSessions
    TLoginLimiter Limiter_;
    QElapsedTimer Clock_;
};

}  // namespace torvane
