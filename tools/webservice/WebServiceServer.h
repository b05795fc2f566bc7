#pragma once
// The HTTP server the forms run on. It reads each connection itself so that
// no client can hold a worker for longer than a request's deadline (a byte
// now and then would otherwise renew the read time-out for ever), and so that
// a body without a declared length is cut off at the cap as it is read.
// Bodies in a content coding are refused before any of them is read: the
// forms take none, and inflating one would pass every cap.
#include <httplib.h>

#include <cstddef>

class WebServiceServer : public httplib::Server
{
  public:
    // threads: the workers. A request not read within request_seconds from its
    // first byte, or its answer not sent within as long again, is dropped. Its
    // query may carry max_query bytes and its body max_body.
    WebServiceServer(size_t threads, double request_seconds, size_t max_body, size_t max_query);

  private:
    bool process_and_close_socket(socket_t sock) override;
    double m_request_seconds;
    size_t m_max_body;
    size_t m_max_query;
};

// The workers a service starts: enough that a few slow clients leave most free.
const size_t web_service_threads = 64;
