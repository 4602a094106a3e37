// A small HTTP/1.1 server for tests and benchmarks, on 127.0.0.1 only, plain or over TLS with a
// self-signed certificate made when the process first needs one. Each request is answered by the
// handler the test gives; the server records what it received (request line, header lines in order,
// body). Keep-alive connections are served until the client closes them. Everything stops and is
// joined when the server goes away.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct ReceivedRequest {
    std::string method;
    std::string target;  // as sent: "/path?query", or an absolute address through a proxy
    std::vector<std::string> headerLines;  // "Name: value", in the order received
    std::string body;

    // The value of the first header of that name (ASCII case ignored); empty when absent.
    std::string Header(const std::string& name) const;
    // How many header lines carry that name.
    int HeaderCount(const std::string& name) const;
};

struct Reply {
    enum class Kind {
        Normal,       // status line, headers, Content-Length and body
        NeverAnswer,  // reads the request and then says nothing until the client gives up
        Stream,       // streamBytes bytes of body, Content-Length only with declareLength
    };
    Kind kind = Kind::Normal;
    int status = 200;
    std::vector<std::string> headerLines;  // "Name: value"
    std::string body;
    int delayMs = 0;  // wait before answering
    int64_t streamBytes = 0;
    bool declareLength = false;

    static Reply Text(int status, std::string body, std::string contentType = "text/html") {
        Reply r;
        r.status = status;
        r.body = std::move(body);
        r.headerLines.push_back("Content-Type: " + contentType);
        return r;
    }
    static Reply Redirect(int status, std::string location) {
        Reply r;
        r.status = status;
        r.headerLines.push_back("Location: " + location);
        return r;
    }
};

using RequestHandler = std::function<Reply(const ReceivedRequest&)>;

class LoopbackHttpServer {
  public:
    explicit LoopbackHttpServer(RequestHandler handler, bool tls = false);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:port" or "https://127.0.0.1:port".
    std::string BaseUrl() const;
    // "127.0.0.1:port".
    std::string HostPort() const;

    std::vector<ReceivedRequest> Requests() const;
    int RequestCount() const;
    // Requests whose target is exactly that.
    int CountFor(const std::string& target) const;
    void ClearRequests();

    // The PEM file of the certificate the TLS servers of this process present (created on first use).
    static std::string CertificateFile();

  private:
    void AcceptLoop();
    void Serve(int fd);

    RequestHandler handler_;
    bool tls_ = false;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex lock_;
    std::vector<ReceivedRequest> requests_;
    std::vector<int> openFds_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};
