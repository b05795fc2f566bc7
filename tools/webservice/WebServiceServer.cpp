#include "WebServiceServer.h"

#include "WebServiceSecrets.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// What a form-encoded body may carry to be read as fields; a longer one is
// refused, as the forms were always served.
const size_t k_max_form_fields = 8192;
// How long the rest of a refused request's body is read and dropped.
const double k_drain_seconds = 2.0;
// When a client turned away because the service is busy may ask again.
const char k_retry_after[] = "1";

std::string Lower(std::string text)
{
    for (char& c : text)
        c = (char)tolower((unsigned char)c);
    return text;
}

void Address(const sockaddr* address, std::string* ip, int* port)
{
    char text[INET6_ADDRSTRLEN] = "";
    if (!address) return;
    if (address->sa_family == AF_INET)
    {
        const auto* in = (const sockaddr_in*)address;
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
        *port = ntohs(in->sin_port);
    }
    else if (address->sa_family == AF_INET6)
    {
        const auto* in = (const sockaddr_in6*)address;
        inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof(text));
        *port = ntohs(in->sin6_port);
    }
    *ip = text;
}

MHD_Result AddHeader(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    ((WebRequest*)cls)->headers.emplace(key ? key : "", value ? value : "");
    return MHD_YES;
}

MHD_Result AccessCB(void* cls, MHD_Connection* connection, const char*, const char* method, const char*,
                    const char* upload, size_t* upload_size, void** context)
{
    return ((WebServiceServer*)cls)->Access(connection, method, upload, upload_size, context) ? MHD_YES : MHD_NO;
}

MHD_Result AdmitCB(void* cls, const sockaddr* address, socklen_t)
{
    return ((WebServiceServer*)cls)->Admit(address) ? MHD_YES : MHD_NO;
}

void* BeginCB(void* cls, const char* uri, MHD_Connection* connection)
{
    return ((WebServiceServer*)cls)->Begin(connection, uri);
}

void CompletedCB(void* cls, MHD_Connection* connection, void** context, MHD_RequestTerminationCode code)
{
    ((WebServiceServer*)cls)->Completed(connection, context, (int)code);
}

void NotifyCB(void* cls, MHD_Connection* connection, void** context, MHD_ConnectionNotificationCode code)
{
    ((WebServiceServer*)cls)->Notify(connection, context, (int)code);
}

void LogCB(void*, const char* format, va_list args)
{
    fprintf(stderr, "cribbage-webservice: ");
    vfprintf(stderr, format, args);
}
} // namespace

// One connection: its socket and the time by which its request must be read
// or its answer sent.
struct WebServiceServer::Link
{
    int fd = -1;
    // The client's address as its connections are counted (IPv6: its /64).
    std::string address;
    // Where the client reached the service, taken once for the connection.
    std::string local_address;
    int local_port = -1;
    // Set by the polling threads at every request, read by the sweeper:
    // neither waits for the other.
    std::atomic<std::chrono::steady_clock::rep> deadline{0};
    bool cut = false;
    // The request being read or answered, freed with the connection should
    // the library end it without saying the request is complete.
    Exchange* exchange = nullptr;
};

// One request from its line to its answer.
struct WebServiceServer::Exchange
{
    ~Exchange()
    {
        Release();
        if (owed_by) owed_by->Settle();
    }

    WebRequest request;
    WebResponse response;
    // The client's address as its forms wait in turn (IPv6: its /64).
    std::string key;
    bool started = false;
    bool answered = false;
    // Refused while its body comes: what comes is dropped.
    bool draining = false;
    // Read whole, then handed to a worker, which sets ran before it hands
    // the connection back.
    enum class Form
    {
        reading,
        queued,
        ran
    } form = Form::reading;
    // The bytes its body's buffer holds, counted in the server's total.
    std::atomic<size_t>* held_total = nullptr;
    size_t held = 0;
    // Handed to a worker: the server owes its client an answer until the
    // exchange ends, sent or not.
    WebServiceServer* owed_by = nullptr;

    // The body dropped and its bytes given back to the total.
    void Release()
    {
        std::string().swap(request.body);
        if (held_total && held) held_total->fetch_sub(held);
        held = 0;
    }
};

WebServiceServer::WebServiceServer(const WebServiceLimits& limits) : m_limits(limits) {}

WebServiceServer::~WebServiceServer()
{
    Stop();
}

bool WebServiceServer::Listen(const std::string& address, int port, std::string* error)
{
    const std::string where = address + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int looked =
        getaddrinfo(address.empty() ? nullptr : address.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (looked != 0)
    {
        *error = "cannot listen on " + where + ": " + gai_strerror(looked);
        return false;
    }
    std::string reason = "no address";
    int family = AF_INET;
    for (addrinfo* at = found; at && m_listen < 0; at = at->ai_next)
    {
        const int fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0)
        {
            reason = strerror(errno);
            continue;
        }
        // A restart may take the port over from connections still closing,
        // but never from a socket that listens: no SO_REUSEPORT, so that a
        // second service on a served port fails here instead of taking a
        // share of its requests.
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        if (bind(fd, at->ai_addr, at->ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0)
        {
            reason = strerror(errno);
            close(fd);
            continue;
        }
        m_listen = fd;
        family = at->ai_family;
    }
    freeaddrinfo(found);
    if (m_listen < 0)
    {
        *error = "cannot listen on " + where + ": " + reason;
        return false;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof(bound);
    std::string ip;
    if (getsockname(m_listen, (sockaddr*)&bound, &length) == 0) Address((const sockaddr*)&bound, &ip, &m_port);
    m_family = family;
    return true;
}

bool WebServiceServer::Start(const std::string& address, int port, std::string* error)
{
    if (m_listen < 0 && !Listen(address, port, error)) return false;
    const std::string where = address + ":" + std::to_string(port);
    // Every connection is a descriptor: past the process's limit the library
    // could accept none, and new clients would wait unanswered. The service
    // keeps some for itself (the records, each polling thread's own), and
    // closes a connection past the rest as soon as it is accepted.
    const unsigned threads = std::max(1u, m_limits.threads);
    const rlim_t reserve = 32 + 2 * (rlim_t)threads + 4 * (rlim_t)m_limits.workers;
    rlimit files{};
    rlim_t usable = 1u << 20;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        usable = std::min(usable, files.rlim_cur > reserve + 8 ? files.rlim_cur - reserve : (rlim_t)8);
    m_connection_limit = (unsigned)usable;

    // Half the workers stretch passwords, and only they: the forms that
    // stretch nothing always have the other half.
    m_workers.Start(m_limits.workers, m_limits.waiting_forms, m_limits.workers / 2,
                    [](bool heavy) { WebServiceMayStretch(heavy); });
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (m_family == AF_INET6) flags |= MHD_USE_IPv6;
    if (m_limits.verbose) flags |= MHD_USE_ERROR_LOG;
    // The library's own connection limit (shared out among its threads) lies
    // past the service's, so that it never stops accepting: the service
    // refuses first, and the library's per-address count, which would count
    // connections already closed by their clients, is not used.
    m_daemon = MHD_start_daemon(
        flags, 0, &AdmitCB, this, &AccessCB, this, MHD_OPTION_EXTERNAL_LOGGER, &LogCB, this, MHD_OPTION_LISTEN_SOCKET,
        (MHD_socket)m_listen, MHD_OPTION_CONNECTION_MEMORY_LIMIT, m_limits.connection_memory,
        MHD_OPTION_CONNECTION_LIMIT, m_connection_limit + 4 * threads, MHD_OPTION_CONNECTION_TIMEOUT,
        m_limits.idle_seconds, MHD_OPTION_THREAD_POOL_SIZE, threads, MHD_OPTION_URI_LOG_CALLBACK, &BeginCB, this,
        MHD_OPTION_NOTIFY_COMPLETED, &CompletedCB, this, MHD_OPTION_NOTIFY_CONNECTION, &NotifyCB, this, MHD_OPTION_END);
    if (!m_daemon)
    {
        m_workers.Stop();
        close(m_listen);
        m_listen = -1;
        *error = "cannot serve on " + where;
        return false;
    }
    m_sweeper = std::thread([this] { Sweep(); });
    return true;
}

void WebServiceServer::Stop()
{
    // No connection is served from here on (one accepted now is closed at
    // once), and every answer closes its connection, so that clients go
    // instead of asking again. The library's own quiescing is not used: on
    // its epoll loop it races the polling threads for the listening socket,
    // and the loser aborts the process.
    m_closing = true;
    // The forms running finish and the waiting ones are turned away, each
    // handing its connection back: the library ends no suspended connection.
    m_workers.Stop();
    // Their answers are sent before the library closes the connections; a
    // client that does not read its answer is cut at its deadline.
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_settled.wait_for(guard, std::chrono::milliseconds((long long)(m_limits.request_seconds * 1000) + 1000),
                           [this] { return m_owed == 0; });
    }
    if (m_daemon)
    {
        // The library closes the listening socket with the rest.
        MHD_stop_daemon(m_daemon);
        m_daemon = nullptr;
        m_listen = -1;
    }
    // Taken but never served.
    if (m_listen >= 0)
    {
        close(m_listen);
        m_listen = -1;
    }
    if (m_sweeper.joinable())
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_sweeper.join();
    }
}

// A connection's deadline that many seconds from now, as the sweeper reads it.
std::chrono::steady_clock::rep WebServiceServer::DeadlineAfter(double seconds)
{
    return (Clock::now() + std::chrono::milliseconds((long long)(seconds * 1000))).time_since_epoch().count();
}

WebServiceServer::Link* WebServiceServer::LinkOf(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? (Link*)info->socket_context : nullptr;
}

void* WebServiceServer::Begin(MHD_Connection* connection, const char* uri)
{
    auto* exchange = new Exchange;
    exchange->request.target = uri ? uri : "";
    exchange->held_total = &m_held;
    Link* link = LinkOf(connection);
    if (link)
    {
        delete link->exchange;
        link->exchange = exchange;
    }
    return exchange;
}

void WebServiceServer::Notify(MHD_Connection* connection, void** context, int code)
{
    if (code == MHD_CONNECTION_NOTIFY_STARTED)
    {
        auto* link = new Link;
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        link->fd = info ? info->connect_fd : -1;
        const MHD_ConnectionInfo* client = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        int port = 0;
        if (client) Address(client->client_addr, &link->address, &port);
        link->address = WebAddressKey(link->address);
        sockaddr_storage local{};
        socklen_t length = sizeof(local);
        if (link->fd >= 0 && getsockname(link->fd, (sockaddr*)&local, &length) == 0)
            Address((const sockaddr*)&local, &link->local_address, &link->local_port);
        link->deadline = DeadlineAfter(m_limits.request_seconds);
        *context = link;
        std::lock_guard<std::mutex> guard(m_lock);
        m_links.insert(link);
        m_by_address[link->address].insert(link);
        return;
    }
    // The library closes the socket only after this: the sweeper, which
    // takes the same lock, never touches a socket number that was reused.
    auto* link = (Link*)*context;
    if (!link) return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_links.erase(link);
        auto same = m_by_address.find(link->address);
        if (same != m_by_address.end())
        {
            same->second.erase(link);
            if (same->second.empty()) m_by_address.erase(same);
        }
    }
    delete link->exchange;
    delete link;
    *context = nullptr;
}

// Whether a new connection from address may be held. Two accepted at once by
// two polling threads may each pass before either is counted: a limit is
// passed by fewer than the threads at most.
bool WebServiceServer::Admit(const sockaddr* address)
{
    std::string ip;
    int port = 0;
    Address(address, &ip, &port);
    const std::string key = WebAddressKey(ip);
    if (m_closing) return false;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_links.size() >= m_connection_limit) return false;
    auto same = m_by_address.find(key);
    if (same == m_by_address.end() || same->second.size() < m_limits.connections_per_address) return true;
    // At its limit: the connections whose client has closed its end are
    // over, and only wait for a polling thread to see it. Under the lock,
    // which the library's end of a connection waits for, every socket here
    // is still the connection's.
    std::vector<pollfd> sockets;
    for (Link* link : same->second)
        if (link->fd >= 0) sockets.push_back(pollfd{link->fd, POLLRDHUP, 0});
    if (poll(sockets.data(), sockets.size(), 0) < 0) return false;
    size_t open = same->second.size() - sockets.size();
    for (const pollfd& socket : sockets)
        open += (socket.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0;
    return open < m_limits.connections_per_address;
}

// The connection's next deadline: its answer, or its next request, within
// the request time from now (or seconds from now).
void WebServiceServer::Refresh(MHD_Connection* connection, double seconds)
{
    Link* link = LinkOf(connection);
    if (!link) return;
    link->deadline = DeadlineAfter(seconds > 0 ? seconds : m_limits.request_seconds);
}

// Cuts the connections past their deadline. A socket shut down under the
// library reads as closed by the client, and the library ends it.
void WebServiceServer::Sweep()
{
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_stopping)
    {
        m_wake.wait_for(guard, std::chrono::milliseconds(100));
        const Clock::rep now = Clock::now().time_since_epoch().count();
        for (Link* link : m_links)
            if (!link->cut && link->deadline <= now && link->fd >= 0)
            {
                shutdown(link->fd, SHUT_RDWR);
                link->cut = true;
            }
    }
}

int WebServiceServer::Answer(MHD_Connection* connection, Exchange* exchange, int status)
{
    WebResponse& answer = exchange->response;
    answer.status = status;
    MHD_Response* response =
        MHD_create_response_from_buffer(answer.body.size(), (void*)answer.body.data(), MHD_RESPMEM_MUST_COPY);
    if (!response) return 0;
    if (!answer.content_type.empty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.content_type.c_str());
    // A refused request may have more on its way that nobody reads.
    if (status == 400 || status == 413 || status == 414 || status == 415 || m_closing)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    if (status == 503) MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER, k_retry_after);
    const MHD_Result queued = MHD_queue_response(connection, (unsigned)status, response);
    MHD_destroy_response(response);
    exchange->answered = queued == MHD_YES;
    Refresh(connection);
    return queued == MHD_YES;
}

// The refusal of a request whose body is on its way: written at once (the
// library takes an answer only before a body or after all of it), then the
// rest of the body is read and dropped for a short while, so that a client
// still sending it is not reset before it reads the answer. 0 when the
// answer could not go, and the connection ends at once.
int WebServiceServer::Refuse(MHD_Connection* connection, Exchange* exchange, int status)
{
    const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (!fd) return 0;
    const char* reason = MHD_get_reason_phrase_for((unsigned)status);
    const std::string answer =
        "HTTP/1.1 " + std::to_string(status) + " " + (reason ? reason : "") + "\r\nConnection: close\r\n" +
        (status == 503 ? std::string("Retry-After: ") + k_retry_after + "\r\n" : "") + "Content-Length: 0\r\n\r\n";
    // This thread serves the connection, and it reads a request: nothing else
    // is being written on it, and a few dozen bytes go at once.
    if (send(fd->connect_fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT) != (ssize_t)answer.size())
        return 0;
    shutdown(fd->connect_fd, SHUT_WR);
    exchange->Release();
    exchange->response = WebResponse();
    exchange->response.status = status;
    exchange->draining = true;
    if (m_logger) m_logger(exchange->request, exchange->response);
    Refresh(connection, k_drain_seconds);
    return 1;
}

// What the headers alone refuse a request for (an HTTP status), or 0.
int WebServiceServer::HeadStatus(WebRequest& request) const
{
    const std::string target = request.target;
    if (!WebParseTarget(target, &request)) return 400;
    const size_t mark = target.find('?');
    if (mark != std::string::npos && target.size() - mark - 1 > m_limits.max_query) return 414;
    const std::string coding = Lower(request.get_header_value("Content-Encoding"));
    if (!coding.empty() && coding != "identity") return 415;
    if (request.has_header("Transfer-Encoding"))
    {
        // The two would disagree on where the body ends.
        if (request.has_header("Content-Length")) return 400;
        if (Lower(request.get_header_value("Transfer-Encoding")) != "chunked") return 415;
    }
    if (request.has_header("Content-Length"))
    {
        const std::string text = request.get_header_value("Content-Length");
        char* end = nullptr;
        errno = 0;
        const unsigned long long size = strtoull(text.c_str(), &end, 10);
        if (text.empty() || !isdigit((unsigned char)text[0]) || *end || errno) return 400;
        if (size > m_limits.max_body) return 413;
    }
    return 0;
}

// Counts the body's buffer at capacity bytes in the total: false, with
// nothing counted, when the total would pass its cap.
bool WebServiceServer::Hold(Exchange* exchange, size_t capacity)
{
    if (capacity <= exchange->held) return true;
    const size_t more = capacity - exchange->held;
    size_t now = m_held.load();
    do
    {
        if (now + more > m_limits.max_held_bodies) return false;
    } while (!m_held.compare_exchange_weak(now, now + more));
    exchange->held = capacity;
    return true;
}

// On a worker: the form answers the request, and its body is given back.
// False when the form came to a stretch this worker may not run: it has only
// read, and runs again from its start on a worker that may.
bool WebServiceServer::RunForm(Exchange* exchange)
{
    WebRequest& request = exchange->request;
    WebResponse& response = exchange->response;
    try
    {
        if (!m_router.Route(request, response))
        {
            if (response.status == -1) response.status = 404;
        }
        else if (response.status == -1)
            response.status = 200;
    }
    catch (const WebServiceStretchElsewhere&)
    {
        response = WebResponse();
        return false;
    }
    catch (...)
    {
        // An exception's text stays in the service: nothing of it goes to the client.
        response = WebResponse();
        response.status = 500;
        response.content_type = "text/plain";
    }
    exchange->Release();
    return true;
}

// Hands a suspended form to the pool, in its address's turn; a heavy one to
// the workers that stretch.
void WebServiceServer::Queue(MHD_Connection* connection, Exchange* exchange, bool heavy)
{
    const bool queued = m_workers.Submit(
        exchange->key,
        [this, connection, exchange](bool run)
        {
            if (!run) return TurnAway(connection, exchange);
            if (!RunForm(exchange)) return Queue(connection, exchange, true);
            exchange->form = Exchange::Form::ran;
            MHD_resume_connection(connection);
        },
        heavy);
    // Every worker busy and the queue full, or the address's share of it
    // taken: the client asks again later.
    if (!queued) TurnAway(connection, exchange);
}

// A form's work for after its answer, in its address's turn among the
// forms that stretch.
void WebServiceServer::After(const std::string& key, std::function<void()> work)
{
    m_workers.Submit(
        key,
        [work = std::move(work)](bool run)
        {
            if (!run) return;
            try
            {
                work();
            }
            catch (...)
            {
                // Nobody waits for it: what failed is left undone.
            }
        },
        true);
}

int WebServiceServer::Access(MHD_Connection* connection, const char* method, const char* upload, size_t* upload_size,
                             void** context)
{
    auto* exchange = (Exchange*)*context;
    if (!exchange) *context = exchange = (Exchange*)Begin(connection, "");
    WebRequest& request = exchange->request;
    if (!exchange->started)
    {
        // The headers are in: everything that refuses the request is decided
        // here, before any of the body is read.
        exchange->started = true;
        request.method = method ? method : "";
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &AddHeader, &request);
        const MHD_ConnectionInfo* client = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        if (client) Address(client->client_addr, &request.remote_addr, &request.remote_port);
        exchange->key = WebAddressKey(request.remote_addr);
        if (const Link* link = LinkOf(connection))
        {
            request.local_addr = link->local_address;
            request.local_port = link->local_port;
        }
        const int refused = HeadStatus(request);
        if (!refused) return 1;
        // A client that waits for "100 Continue" sends no body: the library's
        // answer goes at once, and that ends the connection. One that sends
        // its body anyway has the answer before it, and the body is dropped.
        const bool body = (request.has_header("Content-Length") && request.get_header_value("Content-Length") != "0") ||
                          request.has_header("Transfer-Encoding");
        if (body && Lower(request.get_header_value("Expect")) != "100-continue")
            return Refuse(connection, exchange, refused);
        return Answer(connection, exchange, refused);
    }
    if (*upload_size)
    {
        const size_t size = *upload_size;
        *upload_size = 0;
        if (exchange->draining) return 1;
        // Past the cap: the rest is dropped, never kept.
        const size_t need = request.body.size() + size;
        if (need > m_limits.max_body) return Refuse(connection, exchange, 413);
        if (need > request.body.capacity())
        {
            // Doubling as it comes, never to more than twice what came: a
            // client that declares a length and sends little holds little of
            // the total. Past the total of all bodies held, the request waits
            // for none of them.
            const size_t capacity =
                std::max(need, std::min(m_limits.max_body, std::max<size_t>(4096, request.body.capacity() * 2)));
            if (!Hold(exchange, capacity)) return Refuse(connection, exchange, 503);
            request.body.reserve(capacity);
            // The allocator's rounding, counted too.
            const size_t got = request.body.capacity();
            if (got > exchange->held)
            {
                m_held += got - exchange->held;
                exchange->held = got;
            }
        }
        request.body.append(upload, size);
        return 1;
    }
    // A refused request's body has all been dropped: the connection ends.
    if (exchange->draining) return 0;

    // Back from a worker: its answer goes.
    if (exchange->form == Exchange::Form::ran) return Answer(connection, exchange, exchange->response.status);
    if (exchange->form == Exchange::Form::queued) return 1;

    // The whole request is in: a form answers it, on a worker.
    if (request.get_header_value("Content-Type").find("application/x-www-form-urlencoded") == 0)
    {
        if (request.body.size() > k_max_form_fields) return Answer(connection, exchange, 413);
        WebParseQuery(request.body, &request.params);
    }
    // Suspended before it is handed over, so that a fast worker never hands
    // back a connection not yet handed over; the library's own work for it
    // is done outside the pool's lock.
    exchange->form = Exchange::Form::queued;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_owed++;
    }
    exchange->owed_by = this;
    MHD_suspend_connection(connection);
    Queue(connection, exchange, false);
    return 1;
}

void WebServiceServer::Settle()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_owed > 0 && --m_owed == 0) m_settled.notify_all();
}

// A suspended form no worker will run: answered busy, told so as soon as its
// connection is back.
void WebServiceServer::TurnAway(MHD_Connection* connection, Exchange* exchange)
{
    exchange->Release();
    exchange->response = WebResponse();
    exchange->response.status = 503;
    exchange->form = Exchange::Form::ran;
    MHD_resume_connection(connection);
}

void WebServiceServer::Completed(MHD_Connection* connection, void** context, int code)
{
    auto* exchange = (Exchange*)*context;
    if (!exchange) return;
    *context = nullptr;
    Link* link = LinkOf(connection);
    if (link && link->exchange == exchange) link->exchange = nullptr;
    if (exchange->answered && code == MHD_REQUEST_TERMINATED_COMPLETED_OK)
    {
        Refresh(connection);
        if (m_logger) m_logger(exchange->request, exchange->response);
    }
    if (exchange->form == Exchange::Form::ran && exchange->response.after)
        After(exchange->key, std::move(exchange->response.after));
    delete exchange;
}
