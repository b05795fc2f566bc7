#include "WebServiceServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace
{
using Clock = std::chrono::steady_clock;

// The most a single wait for the client may last, as the library's own
// read and write time-outs.
const int k_wait_ms = 5000;
// What a body without a declared length may carry beyond the cap: the
// chunks' size lines.
const size_t k_framing = 64 * 1024;
// How long a refused request's unread rest is drained, so that closing the
// connection does not reset it before the client has read the answer.
const int k_drain_ms = 2000;

void Address(const sockaddr_storage& address, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET)
    {
        const auto* in = (const sockaddr_in*)&address;
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
        port = ntohs(in->sin_port);
    }
    else if (address.ss_family == AF_INET6)
    {
        const auto* in = (const sockaddr_in6*)&address;
        inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof(text));
        port = ntohs(in->sin6_port);
    }
    ip = text;
}

// One connection: a read buffer kept across its requests, and the deadline
// and body limit of the request being read.
class ConnectionStream : public httplib::Stream
{
  public:
    explicit ConnectionStream(int sock) : m_sock(sock) {}

    void StartRequest(double seconds)
    {
        m_seconds = seconds;
        m_deadline = Clock::now() + std::chrono::milliseconds((long long)(seconds * 1000));
        m_answering = false;
        m_limited = false;
        m_over_limit = false;
    }
    // From here on, the request may read at most bytes more.
    void LimitRest(size_t bytes)
    {
        m_limited = true;
        m_left = bytes;
    }
    void MustClose() { m_must_close = true; }
    bool MustCloseNow() const { return m_must_close; }
    bool OverLimit() const { return m_over_limit; }
    bool HasBuffered() const { return m_start < m_end; }

    bool is_readable() const override { return HasBuffered() || Wait(POLLIN); }
    bool is_writable() const override { return Wait(POLLOUT); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (m_limited && m_left == 0)
        {
            m_over_limit = m_must_close = true;
            return -1;
        }
        if (!HasBuffered())
        {
            if (!Wait(POLLIN)) return -1;
            const ssize_t got = recv(m_sock, m_buffer, sizeof(m_buffer), 0);
            if (got <= 0) return got;
            m_start = 0;
            m_end = (size_t)got;
        }
        size_t count = std::min(size, m_end - m_start);
        if (m_limited) count = std::min(count, m_left);
        memcpy(ptr, m_buffer + m_start, count);
        m_start += count;
        if (m_limited) m_left -= count;
        return (ssize_t)count;
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        // The answer has as long again: a slow form is not the client's fault.
        if (!m_answering)
        {
            m_answering = true;
            m_deadline = Clock::now() + std::chrono::milliseconds((long long)(m_seconds * 1000));
        }
        if (!Wait(POLLOUT)) return -1;
        return send(m_sock, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof(address);
        if (getpeername(m_sock, (sockaddr*)&address, &length) == 0) Address(address, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof(address);
        if (getsockname(m_sock, (sockaddr*)&address, &length) == 0) Address(address, ip, port);
    }
    socket_t socket() const override { return m_sock; }

    // Waits for the socket within the request's deadline; false once it has passed.
    bool Wait(short events) const
    {
        for (;;)
        {
            const long long left =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
            if (left <= 0) return false;
            pollfd entry{m_sock, events, 0};
            const int ready = poll(&entry, 1, (int)std::min<long long>(left, k_wait_ms));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            return (entry.revents & (events | POLLHUP | POLLERR)) != 0;
        }
    }

  private:
    int m_sock;
    Clock::time_point m_deadline{};
    double m_seconds = 0;
    bool m_answering = false;
    char m_buffer[4096];
    size_t m_start = 0, m_end = 0;
    bool m_limited = false;
    size_t m_left = 0;
    bool m_over_limit = false;
    bool m_must_close = false;
};

// The connection this worker is serving: the routing handlers run on it.
thread_local ConnectionStream* t_connection = nullptr;

std::string Lower(std::string text)
{
    for (char& c : text)
        c = (char)tolower((unsigned char)c);
    return text;
}

// Reads and drops what the client still sends, for a short while, after the
// answer: a close with unread data would reset the connection and could
// throw the answer away before the client reads it.
void Drain(int sock)
{
    shutdown(sock, SHUT_WR);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(k_drain_ms);
    char sink[16384];
    for (;;)
    {
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return;
        pollfd entry{sock, POLLIN, 0};
        const int ready = poll(&entry, 1, (int)left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || recv(sock, sink, sizeof(sink), 0) <= 0) return;
    }
}
} // namespace

WebServiceServer::WebServiceServer(size_t threads, double request_seconds, size_t max_body, size_t max_query)
    : m_request_seconds(request_seconds), m_max_body(max_body), m_max_query(max_query)
{
    new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    set_payload_max_length(max_body);

    // Before any of the body is read: a coded body is refused, and one without
    // a declared length is limited as it comes.
    set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response)
        {
            ConnectionStream* connection = t_connection;
            const size_t mark = request.target.find('?');
            if (mark != std::string::npos && request.target.size() - mark - 1 > m_max_query)
            {
                response.status = 414;
                return Server::HandlerResponse::Handled;
            }
            const std::string coding = Lower(request.get_header_value("Content-Encoding"));
            const std::string transfer = Lower(request.get_header_value("Transfer-Encoding"));
            if ((!coding.empty() && coding != "identity") || (!transfer.empty() && transfer != "chunked"))
            {
                if (connection) connection->MustClose();
                response.status = 415;
                return Server::HandlerResponse::Handled;
            }
            if (connection && !request.has_header("Content-Length")) connection->LimitRest(m_max_body + k_framing);
            return Server::HandlerResponse::Unhandled;
        });
    // A body cut off at the cap is too large, not malformed.
    set_error_handler(HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& response)
        {
            if (t_connection && t_connection->OverLimit()) response.status = 413;
            return Server::HandlerResponse::Unhandled;
        }));
    // An exception's text stays in the service: nothing of it goes to the client.
    set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr)
        {
            response.status = 500;
            response.set_content("", "text/plain");
        });
}

bool WebServiceServer::process_and_close_socket(socket_t sock)
{
    ConnectionStream connection(sock);
    bool ok = false;
    for (size_t count = keep_alive_max_count_; svr_sock_ != INVALID_SOCKET && count > 0; count--)
    {
        // The next request's first byte, within the keep-alive time.
        connection.StartRequest((double)keep_alive_timeout_sec_);
        if (!connection.is_readable()) break;
        connection.StartRequest(m_request_seconds);
        bool closed = false;
        t_connection = &connection;
        ok = process_request(connection, count == 1, closed, nullptr);
        t_connection = nullptr;
        if (!ok || closed || connection.MustCloseNow()) break;
    }
    if (connection.MustCloseNow()) Drain(sock);
    shutdown(sock, SHUT_RDWR);
    close(sock);
    return ok;
}
