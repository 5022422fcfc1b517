#include "web/WebServer.h"

#include <QHostAddress>

#include "web/AccessToken.h"
#include "web/WebService.h"

static void InitialisePageResources() {
    Q_INIT_RESOURCE(page);
}

namespace torvane {

TWebServer::TWebServer(TShowControl& show, TWebOptions options)
    : Show_(show), Options_(std::move(options)), Counters_(std::make_unique<TWebCounters>()) {
    InitialisePageResources();
    TokenFile_ = Options_.TokenFile.empty() ? DefaultTokenFile() : Options_.TokenFile;
    Thread_.setObjectName("web server");
}

TWebServer::~TWebServer() {
    if (Anchor_) {
        QMetaObject::invokeMethod(
            Anchor_, [this] { delete Service_; }, Qt::BlockingQueuedConnection);
        Thread_.quit();
        Thread_.wait();
        delete Anchor_;
    }
}

bool TWebServer::Start() {
    const TTokenLoad token = LoadOrCreateToken(TokenFile_);
    if (token.Token.empty()) {
        Error_ = token.Error;
        return false;
    }
    Thread_.start();
    Anchor_ = new QObject;
    Anchor_->moveToThread(&Thread_);
    QMetaObject::invokeMethod(
        Anchor_,
        [this, &token] {
            Service_ = new TWebService(Show_, token.Token, *Counters_);
            Port_ = Service_->Listen(Options_, Error_);
        },
        Qt::BlockingQueuedConnection);
    return Port_ != 0;
}

std::string TWebServer::Url() const {
    QHostAddress address(QString::fromStdString(Options_.Address));
    std::string host = Options_.Address;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(Port_) + "/";
}

std::unique_ptr<TWebServer> StartWebServer(TShowControl& show, const TWebOptions& options,
                                           std::string& error) {
    auto server = std::make_unique<TWebServer>(show, options);
    if (!server->Start()) {
        error = server->Error();
        return nullptr;
    }
    return server;
}

}  // namespace torvane
