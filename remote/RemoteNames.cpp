/*
 * Turns names into the forms the bus carries: relative names get a folder put in front, and file
 * URIs are checked and decoded back to local byte names.
 */
#include "remote/RemoteNames.h"

#include <QByteArray>
#include <QUrl>

namespace torvane {

std::string AbsoluteName(const std::string& name, const std::string& folder) {
    if (name.empty() || name.front() == '/') return name;
    // A folder that already ends in '/' gets no second one, so "/home/a/" and "x.img" give
    // "/home/a/x.img", while "/home/a" gives the same through the next line.
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool IsFileUri(const QString& uri) {
    return QUrl(uri).scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) == 0;
}

std::optional<std::string> LocalFileOfUri(const QString& uri) {
    const QUrl url(uri);
    if (!url.isValid() || !IsFileUri(uri)) return std::nullopt;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (url.hasQuery() || url.hasFragment()) return std::nullopt;
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A "%00" decodes to a NUL byte, and such a path is refused, as is one that does not start
    // with '/'.
    if (path.isEmpty() || path.front() != '/' || path.contains('\0')) return std::nullopt;
    return path.toStdString();
}

}  // namespace torvane
