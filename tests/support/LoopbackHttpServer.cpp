#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// The name must be followed directly by the colon, so "Content" does not match the line
// "Content-Length: 5".
bool SameNameIgnoringCase(const std::string& line, const std::string& name) {
    if (line.size() <= name.size() || line[name.size()] != ':') return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// The process's TLS identity: a P-256 key and a self-signed certificate for IP 127.0.0.1.
struct TlsIdentity {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    std::string file;
    SSL_CTX* context = nullptr;

    TlsIdentity() {
        key = EVP_EC_gen("P-256");
        certificate = X509_new();
        if (!key || !certificate) throw std::runtime_error("cannot make a test key");
        // The field counts from zero: 2 means X.509 version 3, the version that allows the
        // extensions added below.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), long(std::time(nullptr)));
        // Validity starts an hour in the past and ends in a week, so the certificate already holds
        // when the first client checks it.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                                   -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, certificate, certificate, nullptr, nullptr, 0);
        // Clients that connect to an address compare it with the subject alternative name. CA:TRUE
        // marks the certificate as one that may act as its own issuer.
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                  std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            X509_add_ext(certificate, ext, -1);
            X509_EXTENSION_free(ext);
        }
        // Signing comes last because the signature covers every field and extension set above.
        X509_sign(certificate, key, EVP_sha256());

        const char* temp = std::getenv("TMPDIR");  // where the tests' temporary files go
        std::string path = std::string(temp && temp[0] == '/' ? temp : "/tmp") + "/zt-test-cert-XXXXXX";
        // mkstemp replaces the X characters in place, so path holds the real file name only after
        // this call.
        int fd = ::mkstemp(path.data());
        if (fd < 0) throw std::runtime_error("cannot write the test certificate");
        FILE* f = ::fdopen(fd, "w");
        // Only the certificate goes to the file; the private key stays in memory.
        PEM_write_X509(f, certificate);
        std::fclose(f);
        file = path;

        context = SSL_CTX_new(TLS_server_method());
        // The context takes its own references to the certificate and the key, which is why the
        // destructor still frees both.
        SSL_CTX_use_certificate(context, certificate);
        SSL_CTX_use_PrivateKey(context, key);
    }
    ~TlsIdentity() {
        ::unlink(file.c_str());
        SSL_CTX_free(context);
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

// Made on the first call and kept until the process ends. If making it throws, the next call tries
// again.
TlsIdentity& Identity() {
    static TlsIdentity identity;
    return identity;
}

// One accepted connection, plain or TLS.
class Connection {
  public:
    // The TLS handshake happens here, on the connection's own thread. When it fails, Ok() is false
    // from the start and no request is read. The descriptor is only borrowed: Serve closes it.
    Connection(int fd, bool tls) : fd_(fd) {
        if (tls) {
            ssl_ = SSL_new(Identity().context);
            SSL_set_fd(ssl_, fd);
            if (SSL_accept(ssl_) != 1) ok_ = false;
        }
    }
    ~Connection() {
        if (ssl_) {
            // OpenSSL does not allow a shutdown after a failed handshake or a fatal error, so the
            // closing notice is sent only while the connection still works.
            if (ok_) SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
    }
    bool Ok() const { return ok_; }

    // Reads some bytes; 0 at the end of the stream or on error.
    size_t Read(char* buffer, size_t size) {
        if (!ok_) return 0;
        if (ssl_) {
            int n = SSL_read(ssl_, buffer, int(size));
            if (n <= 0) ok_ = false;
            return n > 0 ? size_t(n) : 0;
        }
        ssize_t n = ::recv(fd_, buffer, size, 0);
        if (n <= 0) ok_ = false;
        return n > 0 ? size_t(n) : 0;
    }
    // One call may take only part of the bytes, so the loop goes on from where the last one
    // stopped until all are sent or an error clears ok_.
    bool Write(const std::string& bytes) {
        size_t done = 0;
        while (ok_ && done < bytes.size()) {
            if (ssl_) {
                int n = SSL_write(ssl_, bytes.data() + done, int(bytes.size() - done));
                if (n <= 0) ok_ = false;
                else done += size_t(n);
            } else {
                ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
                if (n <= 0) ok_ = false;
                else done += size_t(n);
            }
        }
        return ok_;
    }
    // Reads one request; false when the client closed the connection.
    bool ReadRequest(ReceivedRequest& request) {
        size_t headEnd;
        while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos) {
            if (!Fill()) return false;
        }
        std::string head = pending_.substr(0, headEnd);
        // Bytes after the blank line stay in pending_: they are the start of the body or of the
        // next request.
        pending_.erase(0, headEnd + 4);
        size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
        // from 4: "/a?b=1".
        size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
        request.method = requestLine.substr(0, sp1);
        request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        // The head was cut before its final line break, so the last header line finds no further
        // break and ends the loop. A head without headers never enters it.
        while (lineEnd != std::string::npos) {
            size_t from = lineEnd + 2;
            lineEnd = head.find("\r\n", from);
            request.headerLines.push_back(head.substr(from, lineEnd == std::string::npos ? std::string::npos : lineEnd - from));
        }
        // Such a client holds its body back until it gets this interim answer, so it must go out
        // before the body is awaited.
        if (request.Header("Expect") == "100-continue") Write("HTTP/1.1 100 Continue\r\n\r\n");
        // Without the header the text is empty, the length is 0 and the body stays empty.
        const size_t length = size_t(std::atoll(request.Header("Content-Length").c_str()));
        while (pending_.size() < length)
            if (!Fill()) return false;
        request.body = pending_.substr(0, length);
        pending_.erase(0, length);
        return true;
    }
    // Waits until the client closes the connection or the server stops.
    void WaitForClose(const std::atomic<bool>& stopping) {
        while (ok_ && !stopping.load()) {
            // The wait is cut into 20 ms pieces so that a stopping server is noticed; whatever the
            // client sends meanwhile is read and dropped.
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char buffer[256];
                if (Read(buffer, sizeof buffer) == 0) return;
            }
        }
    }

  private:
    bool Fill() {
        char buffer[16384];
        size_t n = Read(buffer, sizeof buffer);
        pending_.append(buffer, n);
        return n > 0;
    }
    int fd_;
    SSL* ssl_ = nullptr;
    // Once false it stays false, and every later read or write gives up at once.
    bool ok_ = true;
    std::string pending_;
};

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        default: return "Status";
    }
}

}  // namespace

// Gives the first matching line's value without its leading spaces, or an empty string when there
// is none; HeaderCount tells a missing header from an empty one.
std::string ReceivedRequest::Header(const std::string& name) const {
    for (const std::string& line : headerLines) {
        if (!SameNameIgnoringCase(line, name)) continue;
        size_t from = name.size() + 1;
        while (from < line.size() && line[from] == ' ') ++from;
        return line.substr(from);
    }
    return {};
}

int ReceivedRequest::HeaderCount(const std::string& name) const {
    return int(std::count_if(headerLines.begin(), headerLines.end(),
                             [&](const std::string& line) { return SameNameIgnoringCase(line, name); }));
}

LoopbackHttpServer::LoopbackHttpServer(RequestHandler handler, bool tls) : handler_(std::move(handler)), tls_(tls) {
    std::signal(SIGPIPE, SIG_IGN);  // a client that gives up must not end the test process
    if (tls_) Identity();
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    address.sin_port = 0;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 64) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, as the loop needs the listening socket. Clients can connect even before it
    // runs: the system queues them from listen() on.
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

// The order matters. Once the acceptor has ended, no connection can be added, so connections_ can
// be walked without the lock. The lock must be released before the joins, because each Serve takes
// it to finish.
LoopbackHttpServer::~LoopbackHttpServer() {
    stopping_.store(true);
    acceptor_.join();
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Shutting down wakes a thread blocked in a read but keeps the descriptor number taken, so
        // Serve remains the one to close it.
        for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : connections_) t.join();
    ::close(listenFd_);
}

std::string LoopbackHttpServer::BaseUrl() const {
    return std::string(tls_ ? "https://" : "http://") + HostPort();
}

std::string LoopbackHttpServer::HostPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

// Returns a copy, so the caller can look through it while connections go on adding requests.
std::vector<ReceivedRequest> LoopbackHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(lock_);
    return requests_;
}

int LoopbackHttpServer::RequestCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return int(requests_.size());
}

int LoopbackHttpServer::CountFor(const std::string& target) const {
    std::lock_guard<std::mutex> lock(lock_);
    return int(std::count_if(requests_.begin(), requests_.end(),
                             [&](const ReceivedRequest& r) { return r.target == target; }));
}

void LoopbackHttpServer::ClearRequests() {
    std::lock_guard<std::mutex> lock(lock_);
    requests_.clear();
}

std::string LoopbackHttpServer::CertificateFile() {
    return Identity().file;
}

void LoopbackHttpServer::AcceptLoop() {
    while (!stopping_.load()) {
        pollfd p{listenFd_, POLLIN, 0};
        // The short timeout lets the loop see stopping_ even when no client comes.
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(lock_);
        // Listed before its thread starts, so Serve always finds the descriptor there to remove.
        openFds_.push_back(fd);
        connections_.emplace_back([this, fd] { Serve(fd); });
    }
}

void LoopbackHttpServer::Serve(int fd) {
    {
        // The inner block ends the Connection, and with it the TLS closing notice, while the
        // descriptor is still open.
        Connection connection(fd, tls_);
        ReceivedRequest request;
        while (connection.Ok() && !stopping_.load() && connection.ReadRequest(request)) {
            {
                std::lock_guard<std::mutex> lock(lock_);
                // Stored before the handler runs, so a request that is never answered counts too.
                // The lock is released first, so the handler may itself ask the server for its
                // requests.
                requests_.push_back(request);
            }
            const Reply reply = handler_(request);
            if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
            if (reply.kind == Reply::Kind::NeverAnswer) {
                connection.WaitForClose(stopping_);
                break;
            }
            std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
            for (const std::string& line : reply.headerLines) head += line + "\r\n";
            if (reply.kind == Reply::Kind::Stream) {
                // Without a declared length, the client can tell the end of the body only by the
                // connection closing.
                if (reply.declareLength) head += "Content-Length: " + std::to_string(reply.streamBytes) + "\r\n";
                head += "Connection: close\r\n\r\n";
                const std::string block(64 * 1024, 'x');
                bool ok = connection.Write(head);
                // The last block is cut to what is left: 100000 bytes go out as 65536 and then
                // 34464.
                for (int64_t sent = 0; ok && sent < reply.streamBytes && !stopping_.load(); sent += int64_t(block.size()))
                    ok = connection.Write(block.substr(0, size_t(std::min<int64_t>(int64_t(block.size()), reply.streamBytes - sent))));
                break;
            }
            // 1xx, 204 and 304 carry no body; a HEAD answer announces the body it does not send.
            const bool noBody = reply.status == 204 || reply.status == 304 || reply.status < 200;
            if (!noBody) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
            head += "\r\n";
            if (request.method != "HEAD" && !noBody) head += reply.body;
            if (!connection.Write(head)) break;
            // ReadRequest appends header lines, so the next request on this connection must start
            // from an empty one.
            request = ReceivedRequest();
        }
    }
    std::lock_guard<std::mutex> lock(lock_);
    // Removed and closed under one lock, so the destructor cannot shut down a number the system
    // has already given to another file.
    std::erase(openFds_, fd);
    ::close(fd);
}
