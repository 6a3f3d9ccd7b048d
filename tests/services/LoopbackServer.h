#pragma once

// A small HTTP server of the test's own on 127.0.0.1 (a port the system
// picks), answering from a script: a status and body, a hang (the
// connection stays open, unanswered, until the server goes), a cut
// connection, bytes that are not HTTP, or an answer that never ends: a body
// or headers streamed until the client goes, or a huge length announced and
// never sent. It serves one connection at a time and records every request,
// and how each endless answer ended.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorn::test {

class LoopbackServer {
public:
    struct Request {
        std::string method;
        std::string target; // path and query
        std::map<std::string, std::string> headers;
        std::string body;
    };
    struct Answer {
        // endlessBody: the status and extra headers, then a chunked body
        // streamed until the client goes. endlessHead: the status line, then
        // header lines of different names until the client goes. hugeLength: the status and a
        // Content-Length of 2 GB, a few bytes of the body, then a hang.
        enum Kind { reply, hang, cut, garbage, endlessBody, endlessHead, hugeLength };
        Kind kind = reply;
        int status = 200;
        std::string body;
        std::vector<std::string> extraHeaders;
        // A reply's body in one chunk, with no length announced.
        bool chunked = false;
    };
    using Script = std::function<Answer(const Request&)>;
    // How an endless answer ended: the bytes sent, and whether the client
    // went (rather than the server stopping at its own limit of
    // kMostStreamedBytes, or at its end).
    struct Stream {
        std::size_t bytes = 0;
        bool clientLeft = false;
    };
    static constexpr std::size_t kMostStreamedBytes = 256u << 20;

    explicit LoopbackServer(Script script);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Waits until n requests have come; false if they have not after a
    // minute, which only a broken client takes.
    bool waitForRequests(std::size_t n);
    std::vector<Request> requests();
    // Waits until n endless answers have ended; false if they have not
    // after a minute.
    bool waitForStreams(std::size_t n);
    std::vector<Stream> streams();

private:
    void serve();
    void handle(int fd);
    void stream(int fd, const std::string& head, const std::function<std::string(std::size_t)>& piece);

    Script script_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::vector<int> hanging_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Request> requests_;
    std::vector<Stream> streams_;
    std::thread thread_;
};

} // namespace vorn::test
