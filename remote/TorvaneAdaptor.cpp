/*
 * Maps org.torvane.Player calls onto the target. Text names are converted to file-system bytes and
 * back, and each call that opens something then asks the service to report any property change.
 * Property reads take a fresh state each time.
 */
#include "remote/TorvaneAdaptor.h"

#include "remote/RemoteService.h"

#include <QFile>

#include "remote/RemoteProperties.h"

namespace torvane {

TTorvaneAdaptor::TTorvaneAdaptor(TRemoteService& service)
    : QDBusAbstractAdaptor(&service), Service_(service), Target_(service.Target()) {}

QString TTorvaneAdaptor::CurrentMovie() const {
    return torvane::CurrentMovie(Target_.State());
}

bool TTorvaneAdaptor::Paused() const {
    return Target_.State().Paused;
}

double TTorvaneAdaptor::FrameRate() const {
    return Target_.State().FrameRate.Hz();
}

QVariantMap TTorvaneAdaptor::Statistics() const {
    return StatisticsMap(Target_.State().Statistics);
}

int TTorvaneAdaptor::OpenNames(const QStringList& names) {
    QStringList refused, reasons;
    // The refusals are collected and dropped, so only the count goes back to the caller.
    return OpenNamesChecked(names, refused, reasons);
}

int TTorvaneAdaptor::OpenNamesChecked(const QStringList& names, QStringList& refused,
                                      QStringList& reasons) {
    std::vector<std::string> local;
    local.reserve(names.size());
    for (const QString& name : names) local.push_back(QFile::encodeName(name).toStdString());
    const TRemoteTarget::TNamesOpened opened = Target_.OpenNames(local);
    for (const std::string& name : opened.Refused)
        refused << QFile::decodeName(QByteArray::fromStdString(name));
    for (const std::string& reason : opened.Reasons) reasons << QString::fromStdString(reason);
    // Reported after the target has acted, so PropertiesChanged reflects the names that were just
    // opened.
    Service_.Changed();
    return opened.Added;
}

bool TTorvaneAdaptor::OpenMovie(const QString& name, int blocks) {
    const bool playing = Target_.OpenMovie(QFile::encodeName(name).toStdString(), blocks);
    Service_.Changed();
    return playing;
}

void TTorvaneAdaptor::FullScreen() {
    // Changed is not called here, since full screen is not among the reported properties.
    Target_.SetFullScreen(true);
}

}  // namespace torvane
