#pragma once
// The show's web page and API, on a thread of its own: the HTTP server's event loop never runs on
// the show's thread or the tick's, so no request, slow client or upload can hold up a tick; the
// show is reached only through TShowControl, whose queries are snapshots and whose changes are
// carried out on the show's own thread.
//
// Threads: make, Start and destroy from one thread (the host's main thread). Start blocks until
// the server listens or has failed. The destructor stops the server and joins its thread; after
// it the show's picture listener is gone. The server's thread runs ahead of ordinary threads where
// the system allows it (Priority()), below the tick's timer. Ownership: holds the show by
// reference; the show must outlive the server.

#include <QThread>
#include <memory>
#include <string>

#include "show/ShowControl.h"
#include "web/WebCounters.h"
#include "web/WebOptions.h"

namespace torvane {

class TWebService;

class TWebServer {
  public:
    TWebServer(TShowControl& show, TWebOptions options);
    ~TWebServer();
    TWebServer(const TWebServer&) = delete;
    TWebServer& operator=(const TWebServer&) = delete;

    // Reads or makes the token, then listens. False and Error() when either fails.
    bool Start();
    const std::string& Error() const { return Error_; }
    uint16_t Port() const { return Port_; }
    const std::string& TokenFile() const { return TokenFile_; }
    // Where a browser finds the page ("http://127.0.0.1:8080/").
    std::string Url() const;
    TWebCounters& Counters() { return *Counters_; }
    // How the server's thread is scheduled, as Start could arrange it.
    enum class TPriority { Normal, Raised, RealTime };
    TPriority Priority() const { return Priority_; }

  private:
    TShowControl& Show_;
    TWebOptions Options_;
    std::string TokenFile_;
    std::string Error_;
    uint16_t Port_ = 0;
    TPriority Priority_ = TPriority::Normal;
    std::unique_ptr<TWebCounters> Counters_;
    QThread Thread_;
    QObject* Anchor_ = nullptr;       // lives on Thread_: where the service is made and deleted
    TWebService* Service_ = nullptr;  // lives on Thread_
};

// Makes and starts a server; nothing (and `error` set) when it cannot start. For the hosts'
// `--http [ADDR:]PORT` and `--http-token-file FILE`, and the output config's [http] section.
std::unique_ptr<TWebServer> StartWebServer(TShowControl& show, const TWebOptions& options,
                                           std::string& error);

}  // namespace torvane
