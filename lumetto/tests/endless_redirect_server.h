// A server on 127.0.0.1 that answers its first requests with redirects, each to the next, on a
// kept-alive connection (or on the next one where the client closes it), and then with a body without end, sent by a thread of its own
// as fast as the connection takes it: chunked, up to the connection's end, with a Content-Length
// of a terabyte, or with one of a kilobyte that it runs past. Its redirects may come with such a
// body too (bodiedRedirects), which it sends until the client closes that connection. It counts
// the bytes the connections took and stops when the client closes the body's connection, when
// `cap` bytes have gone or when it is stopped.
#ifndef LUMETTO_TESTS_ENDLESS_REDIRECT_SERVER_H
#define LUMETTO_TESTS_ENDLESS_REDIRECT_SERVER_H

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

// A socket listening on 127.0.0.1 at a free port, written to `port`; -1 when none could be made.
inline int listenOnLoopback(quint16* port) {
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listening, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(listening, 4) == 0 &&
        ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        *port = ntohs(address.sin_port);
    return listening;
}

class EndlessRedirectServer {
public:
    enum class Framing { Chunked, UntilClose, LongLength, ShortLength };

    EndlessRedirectServer(int redirects, Framing framing, QByteArray head, qint64 cap, bool bodiedRedirects = false)
        : redirects_(redirects), framing_(framing), head_(std::move(head)), cap_(cap), bodiedRedirects_(bodiedRedirects) {
        listen_ = listenOnLoopback(&port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~EndlessRedirectServer() {
        stop();
        thread_.join();
        ::close(listen_);
    }

    // The first address; the others are "/hop1", "/hop2", ... and the body's "/end".
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/start").arg(port_); }
    // Bytes the body's connection took, headers and redirects included.
    qint64 sent() const { return sent_; }
    // Whether the server has stopped: the client closed, the cap was reached or stop() was called.
    bool done() const { return done_; }
    // Requests answered, the body's included.
    int requests() const { return requests_; }
    // How often the server has waited 50 ms for a connection, a request or room to send: it
    // counts on while nothing moves.
    int idleWaits() const { return idleWaits_; }
    void stop() {
        stopping_ = true;
        ::shutdown(listen_, SHUT_RDWR);
    }

private:
    // Connections one after the other: a client that closes a connection after each reply opens
    // the next for the next hop.
    void serve() {
        int hop = 0;
        while (!stopping_ && !done_) {
            pollfd waiting{listen_, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, 50);
            if (ready == 0) ++idleWaits_;
            if (ready <= 0) continue;
            const int connection = ::accept(listen_, nullptr, nullptr);
            if (connection < 0) continue;
            while (!stopping_ && readRequest(connection)) {
                ++requests_;
                if (hop < redirects_) {
                    ++hop;
                    const std::string answer = "HTTP/1.1 302 Found\r\nLocation: /hop" + std::to_string(hop) +
                                               "\r\nConnection: keep-alive\r\n";
                    if (bodiedRedirects_) {
                        sendEndless(connection, answer);
                        break;
                    }
                    const std::string empty = answer + "Content-Length: 0\r\n\r\n";
                    if (!sendAll(connection, empty.data(), empty.size())) break;
                    continue;
                }
                sendEndless(connection, "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: keep-alive\r\n");
                done_ = true;
                break;
            }
            ::close(connection);
        }
        done_ = true;
    }

    bool readRequest(int connection) {
        std::string request;
        char c = 0;
        while (request.size() < 4 || request.compare(request.size() - 4, 4, "\r\n\r\n") != 0) {
            if (!waitFor(connection, POLLIN) || ::recv(connection, &c, 1, 0) != 1) return false;
            request += c;
        }
        return true;
    }

    // The status line and headers in `head`, then the body by the framing.
    void sendEndless(int connection, std::string head) {
        if (framing_ == Framing::Chunked) head += "Transfer-Encoding: chunked\r\n";
        if (framing_ == Framing::LongLength) head += "Content-Length: 1000000000000\r\n";
        if (framing_ == Framing::ShortLength) head += "Content-Length: 1000\r\n";
        head += "\r\n";
        const QByteArray start = head_ + QByteArray((1 << 20) - head_.size(), '\0');
        const QByteArray rest(1 << 20, '\0');
        const auto framed = [this](const QByteArray& part) {
            if (framing_ != Framing::Chunked) return part.toStdString();
            return QByteArray::number(part.size(), 16).toStdString() + "\r\n" + part.toStdString() + "\r\n";
        };
        if (!sendAll(connection, head.data(), head.size())) return;
        const std::string first = framed(start), next = framed(rest);
        for (const std::string* part = &first; !stopping_ && sent_ < cap_; part = &next)
            if (!sendAll(connection, part->data(), part->size())) return;
    }

    bool sendAll(int connection, const char* data, size_t size) {
        while (size > 0) {
            if (!waitFor(connection, POLLOUT)) return false;
            const ssize_t count = ::send(connection, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (count <= 0) return false;
            sent_ += count;
            data += count;
            size -= static_cast<size_t>(count);
        }
        return true;
    }

    // Waits until the connection is ready or the server stops; false when it stopped, the
    // client closed or the connection broke.
    bool waitFor(int connection, short events) {
        pollfd ready{connection, events, 0};
        while (!stopping_) {
            const int count = ::poll(&ready, 1, 50);
            if (count < 0) return false;
            if (count == 0) {
                ++idleWaits_;
                continue;
            }
            if ((ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
            if ((ready.revents & events) != 0) return true;
        }
        return false;
    }

    const int redirects_;
    const Framing framing_;
    const QByteArray head_;
    const qint64 cap_;
    const bool bodiedRedirects_;
    int listen_ = -1;
    quint16 port_ = 0;
    std::atomic<qint64> sent_{0};
    std::atomic<int> requests_{0};
    std::atomic<int> idleWaits_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

#endif
