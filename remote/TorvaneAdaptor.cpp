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
    return Target_.State().FrameRate;
}

QVariantMap TTorvaneAdaptor::Statistics() const {
    return StatisticsMap(Target_.State().Statistics);
}

int TTorvaneAdaptor::OpenNames(const QStringList& names) {
    std::vector<std::string> local;
    local.reserve(names.size());
    for (const QString& name : names) local.push_back(QFile::encodeName(name).toStdString());
    const int32_t added = Target_.OpenNames(local);
    Service_.Changed();
    return added;
}

bool TTorvaneAdaptor::OpenMovie(const QString& name, int blocks) {
    const bool playing = Target_.OpenMovie(QFile::encodeName(name).toStdString(), blocks);
    Service_.Changed();
    return playing;
}

}  // namespace torvane
