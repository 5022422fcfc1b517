#include "web/WebServer.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QHostAddress>

#include "web/AccessToken.h"
#include "web/WebService.h"

static void InitialisePageResources() {
    Q_INIT_RESOURCE(page);
}

namespace torvane {

namespace {

// A picture waits for the server's thread to get a core before it goes to the live clients, so
// the thread asks to run ahead of the machine's ordinary threads: real-time at a priority below
// the tick's timer (which must never wait for the web), else a raised nice value. Without the
// right to either it runs as it is, only with more jitter, so a refusal is not reported.
// SCHED_RESET_ON_FORK: the threads it starts (the upload worker) run with normal scheduling.
TWebServer::TPriority RaiseServerPriority() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 5;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0)
        return TWebServer::TPriority::RealTime;
    param.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_OTHER | SCHED_RESET_ON_FORK, &param);
    // On Linux a nice value belongs to the thread named by its id.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), -10) == 0)
        return TWebServer::TPriority::Raised;
    return TWebServer::TPriority::Normal;
}

}  // namespace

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
            Priority_ = RaiseServerPriority();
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
