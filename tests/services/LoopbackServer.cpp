/*
 * Runs a scripted HTTP server on the loopback interface so tests can see what a client sends and
 * control every reply, down to broken ones. The constructor binds a kernel-chosen port and starts
 * one thread in `serve`, which accepts connections one at a time and hands each to `handle`.
 * `handle` reads the request head and body, asks the script for an Answer, records the request and
 * writes a normal, chunked, garbage, endless or withheld reply. Recorded requests and stream
 * results are shared with the test thread under `mutex_`, with `arrived_` waking waiters. A byte
 * on the wake pipe ends every blocking wait so the destructor can join the thread.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace vorn::test {

namespace {

// After this many accepted connections `serve` returns and no more are answered.
constexpr std::size_t kMostRequests = 10000;

// Waits for the client's next bytes for as long as they take: a client slowed
// down by a busy machine is no cut connection. Only the server's end (a byte
// on its wake pipe) stops the wait.
bool readSome(int fd, int wake, std::string& into) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    // A timeout of -1 waits without limit. Any event on the wake pipe, including an error, ends
    // the wait.
    if (poll(p, 2, -1) <= 0 || p[1].revents) return false;
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // Zero means the client closed its end.
    if (n <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
}

void sendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // `MSG_NOSIGNAL` turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test process. On that error the rest is dropped quietly.
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::string lower(std::string text) {
    // The cast keeps bytes above 127 from reaching `tolower` as negative values, which it does not
    // accept.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

LoopbackServer::LoopbackServer(Script script) : script_(std::move(script)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which `getsockname` reads back into `port_`.
    address.sin_port = 0;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 || pipe(wake_) != 0) {
        throw std::runtime_error("loopback server: cannot listen");
    }
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, once the listener and the wake pipe are ready for `serve`.
    thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
    const char stop = 's';
    (void)!write(wake_[1], &stop, 1);
    // Joined before any descriptor is closed, so the thread never uses a closed one. Hanging
    // connections stay open until here.
    thread_.join();
    for (int fd : hanging_) close(fd);
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
}

bool LoopbackServer::waitForRequests(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Gives up after 60 s and returns false. The predicate is checked under the lock on each
    // wake-up.
    return arrived_.wait_for(lock, std::chrono::seconds(60), [&] { return requests_.size() >= n; });
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

bool LoopbackServer::waitForStreams(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(60), [&] { return streams_.size() >= n; });
}

std::vector<LoopbackServer::Stream> LoopbackServer::streams() {
    std::lock_guard<std::mutex> lock(mutex_);
    return streams_;
}

// Sends the head, then piece(0), piece(1) and on, for as long as the
// client takes them; a client that stops reading holds the server here
// until it goes or the server ends.
void LoopbackServer::stream(int fd, const std::string& head, const std::function<std::string(std::size_t)>& piece) {
    Stream done;
    std::string pending = head;
    std::size_t at = 0;
    std::size_t pieces = 0;
    // `kMostStreamedBytes` bounds each stream, so an endless answer ends once that many bytes are
    // sent.
    while (done.bytes < kMostStreamedBytes) {
        if (at == pending.size()) {
            pending = piece(pieces++);
            at = 0;
        }
        pollfd p[2] = {{fd, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
        if (poll(p, 2, -1) <= 0 || p[1].revents) break;
        // Poll can report room that a send then cannot use, and `MSG_DONTWAIT` makes that an
        // `EAGAIN`, which loops back to poll instead of blocking where the wake pipe is not
        // watched.
        const ssize_t n = send(fd, pending.data() + at, pending.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) {
            done.clientLeft = true;
            break;
        }
        at += static_cast<std::size_t>(n);
        done.bytes += static_cast<std::size_t>(n);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        streams_.push_back(done);
    }
    arrived_.notify_all();
}

void LoopbackServer::serve() {
    for (std::size_t served = 0; served < kMostRequests; ++served) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // An accept that fails still counts toward `kMostRequests`.
        if (poll(fds, 2, -1) < 0) return;
        if (fds[1].revents) return;
        const int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) continue;
        handle(fd);
    }
}

void LoopbackServer::handle(int fd) {
    std::string bytes;
    std::size_t headEnd = std::string::npos;
    while ((headEnd = bytes.find("\r\n\r\n")) == std::string::npos) {
        if (!readSome(fd, wake_[0], bytes)) {
            close(fd);
            return;
        }
    }
    Request request;
    const std::string head = bytes.substr(0, headEnd);
    std::size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const std::size_t space = first.find(' ');
    request.method = first.substr(0, space);
    // For "GET /x HTTP/1.1", the first space is at 3 and the last at 6, so the target is substr(4,
    // 2), "/x".
    request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
    while (lineEnd != std::string::npos) {
        const std::size_t next = head.find("\r\n", lineEnd + 2);
        const std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ') ++v;
            // Spaces after the colon are skipped. A repeated header name keeps its last value.
            request.headers[line.substr(0, colon)] = line.substr(v);
        }
        lineEnd = next;
    }
    std::size_t contentLength = 0;
    for (const auto& [name, value] : request.headers) {
        if (lower(name) == "content-length") contentLength = std::strtoul(value.c_str(), nullptr, 10);
    }
    // The body starts with whatever followed the blank line. It is then read until
    // `Content-Length` bytes arrive, or the client stops.
    request.body = bytes.substr(headEnd + 4);
    while (request.body.size() < contentLength) {
        if (!readSome(fd, wake_[0], request.body)) break;
    }
    // The request is recorded and waiters woken before the reply is written, so a woken test may
    // run before the client has its answer.
    const Answer answer = script_(request);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
    }
    arrived_.notify_all();
    switch (answer.kind) {
    // Left open with no reply until the destructor.
    case Answer::hang: hanging_.push_back(fd); return;
    // The connection is closed without a byte.
    case Answer::cut: break;
    case Answer::garbage: sendAll(fd, "\x01\x02 this is not HTTP \xff\r\n\r\n"); break;
    case Answer::endlessBody: {
        std::string start = "HTTP/1.1 " + std::to_string(answer.status) + " Scripted\r\n";
        for (const std::string& header : answer.extraHeaders) start += header + "\r\n";
        // Chunks of 64 KiB, none of them the last.
        const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
        stream(fd, start + "Transfer-Encoding: chunked\r\n\r\n", [&chunk](std::size_t) { return chunk; });
        break;
    }
    case Answer::endlessHead:
        // Header lines are sent without end; the blank line that closes a head never comes.
        stream(fd, "HTTP/1.1 " + std::to_string(answer.status) + " Scripted\r\n",
               [](std::size_t n) { return "X-Filler-" + std::to_string(n) + ": " + std::string(1000, 'x') + "\r\n"; });
        break;
    case Answer::hugeLength:
        // Only 100 of the 2000000000 promised bytes are sent, and the connection is kept open.
        sendAll(fd, "HTTP/1.1 " + std::to_string(answer.status) + " Scripted\r\nContent-Length: 2000000000\r\n\r\n" +
                        std::string(100, 'x'));
        hanging_.push_back(fd);
        return;
    case Answer::reply: {
        std::string reply = "HTTP/1.1 " + std::to_string(answer.status) + " Scripted\r\n";
        for (const std::string& header : answer.extraHeaders) reply += header + "\r\n";
        if (answer.chunked) {
            reply += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
            // An empty body sends no data chunk, since a zero-size chunk is itself the end. A
            // 26-byte body is sized "1a".
            if (!answer.body.empty()) {
                char size[32];
                std::snprintf(size, sizeof size, "%zx\r\n", answer.body.size());
                reply += size + answer.body + "\r\n";
            }
            reply += "0\r\n\r\n";
        } else {
            reply +=
                "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
        }
        sendAll(fd, reply);
        break;
    }
    }
    close(fd);
}

} // namespace vorn::test
