#pragma once
// The HTTP front of the forms, over libmicrohttpd's event loop: a
// connection is a socket in a few polling threads, never a thread of its own,
// so clients that send slowly or not at all cost a socket and a bounded
// buffer each. The polling threads only move bytes: a request read whole is
// handed to a bounded pool of workers (WebServiceWorkers) while its
// connection waits suspended, and when every worker is busy and the pool's
// queue is full it is answered 503 with "Retry-After" at once. What it bounds:
// - a request's line and headers together by the per-connection memory
//   (the library answers 414 or 431 and closes);
// - the connections held at once, from the file-descriptor limit, and the
//   connections one address (IPv6: its /64) may hold: one past either is
//   closed as soon as it is accepted. A connection its client has already
//   closed, which the library has not yet ended, does not count against its
//   address;
// - the forms waiting for a worker, in turns by address, each address holding
//   at most its share of the queue (WebServiceWorkers); a form that comes to
//   a password's stretch runs on the half of the workers that stretch;
// - how long a connection may stay idle;
// - a whole request: not read within the request time from the connection's
//   start or its last answer, or its answer not sent within as long again,
//   the connection is dropped (a byte now and then renews no deadline);
// - a body: handed over in pieces and refused with 413 once it passes the
//   cap, never held past it; a declared length past the cap is refused from
//   the headers, without "100 Continue". A client that sends its body anyway
//   has the refusal first, and what it sends is dropped for a short while so
//   that the connection's end does not reset the refusal away;
// - the bodies held at once across all connections, counted as they grow:
//   one that would pass the total is refused as above, with 503.
// A form's work for after its answer (WebResponse::after) goes to the
// workers that stretch once the exchange has ended, in the address's turn.
// Bodies in a content coding are refused (415) from the headers: the forms
// take none, and inflating one would pass every cap. A request with both a
// length and a transfer coding is refused (400): the two disagree on where
// the body ends.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "WebServiceHttp.h"
#include "WebServiceWorkers.h"

struct WebServiceLimits
{
    double request_seconds = 20.0;
    unsigned idle_seconds = 10;
    unsigned connections_per_address = 32;
    size_t max_body = 0;
    size_t max_query = 0;
    // A request's line and headers, with the library's own bookkeeping: the
    // longest query taken (web_service_max_query, 2 KB) with 3 KB of headers
    // beside it fits, on a connection's first request and on those after.
    // The library clears its pool after every request on a connection kept
    // alive, so each kilobyte more costs every request.
    size_t connection_memory = 8 * 1024;
    // The threads that poll the connections.
    unsigned threads = 4;
    // The threads that run the forms, and the forms that may wait for one.
    unsigned workers = 16;
    size_t waiting_forms = 256;
    // The bodies held at once, across all connections.
    size_t max_held_bodies = 64u * 1024u * 1024u;
    // The library's own complaints on the standard error stream.
    bool verbose = false;
};

class WebServiceServer
{
  public:
    explicit WebServiceServer(const WebServiceLimits& limits);
    ~WebServiceServer();
    WebServiceServer(const WebServiceServer&) = delete;
    WebServiceServer& operator=(const WebServiceServer&) = delete;

    WebRouter& Router() { return m_router; }
    // Called once an answer of a form (or a refusal of the service's own) has
    // been sent whole.
    void SetLogger(std::function<void(const WebRequest&, const WebResponse&)> logger) { m_logger = std::move(logger); }

    // Takes address and port (0: any free port) for the service's own, so
    // that nothing else is done before the port is known to be free. False
    // with the reason in *error, for one when the port is taken: the socket
    // shares its address and port with no other.
    bool Listen(const std::string& address, int port, std::string* error);
    // Starts serving, on the socket Listen took or else on one it takes now.
    bool Start(const std::string& address, int port, std::string* error);
    int Port() const { return m_port; }
    // The connections it holds at most (known once started).
    unsigned ConnectionLimit() const { return m_connection_limit; }
    // Ends every connection and the threads.
    void Stop();

    // For the library's callbacks.
    struct Link;
    struct Exchange;
    int Access(struct MHD_Connection* connection, const char* method, const char* upload, size_t* upload_size,
               void** context);
    bool Admit(const struct sockaddr* address);
    void* Begin(struct MHD_Connection* connection, const char* uri);
    void Completed(struct MHD_Connection* connection, void** context, int code);
    void Notify(struct MHD_Connection* connection, void** context, int code);

  private:
    using Clock = std::chrono::steady_clock;
    static Link* LinkOf(struct MHD_Connection* connection);
    static Clock::rep DeadlineAfter(double seconds);
    int Answer(struct MHD_Connection* connection, Exchange* exchange, int status);
    int Refuse(struct MHD_Connection* connection, Exchange* exchange, int status);
    int HeadStatus(WebRequest& request) const;
    bool Hold(Exchange* exchange, size_t capacity);
    bool RunForm(Exchange* exchange);
    void Queue(struct MHD_Connection* connection, Exchange* exchange, bool heavy);
    void TurnAway(struct MHD_Connection* connection, Exchange* exchange);
    void After(const std::string& key, std::function<void()> work);
    // An exchange handed to a worker has ended, its answer sent or not.
    void Settle();
    void Refresh(struct MHD_Connection* connection, double seconds = 0);
    void Sweep();

    WebServiceLimits m_limits;
    WebRouter m_router;
    std::function<void(const WebRequest&, const WebResponse&)> m_logger;
    struct MHD_Daemon* m_daemon = nullptr;
    int m_listen = -1;
    int m_family = 0;
    int m_port = 0;
    unsigned m_connection_limit = 0;
    WebServiceWorkers m_workers;
    // The bytes of the bodies held now, as allotted to their buffers.
    std::atomic<size_t> m_held{0};
    // Stopping: every answer closes its connection.
    std::atomic<bool> m_closing{false};

    // The open connections and their deadlines, which the sweeper holds them to.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::set<Link*> m_links;
    std::map<std::string, std::set<Link*>> m_by_address;
    bool m_stopping = false;
    std::thread m_sweeper;
    // The forms handed to the workers whose exchanges have not ended: a stop
    // waits for their answers to go.
    size_t m_owed = 0;
    std::condition_variable m_settled;
};
