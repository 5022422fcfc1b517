/*
 * Serves the MPRIS root interface: fixed identity values, the AVI media types, and Raise and Quit
 * passed straight to the target.
 */
#include "remote/MprisRootAdaptor.h"

#include "remote/RemoteService.h"

namespace torvane {

TMprisRootAdaptor::TMprisRootAdaptor(TRemoteService& service)
    : QDBusAbstractAdaptor(&service), Service_(service), Target_(service.Target()) {}

QStringList TMprisRootAdaptor::SupportedMimeTypes() const {
    return {QStringLiteral("video/x-msvideo"), QStringLiteral("video/avi"),
            QStringLiteral("video/msvideo")};
}

void TMprisRootAdaptor::Raise() {
    Target_.Raise();
}

void TMprisRootAdaptor::Quit() {
    Target_.Quit();
}

}  // namespace torvane
