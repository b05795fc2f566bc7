#pragma once
// The web service's benchmarks' bare server: libmicrohttpd on 127.0.0.1, set
// up as the service's front is (its event loop in four polling threads), with
// nothing of the service's own. It answers every request with a fixed body,
// or with what a piece of work returns, run on the polling thread that read
// the request.
#include <microhttpd.h>
#include <netinet/in.h>

#include <functional>
#include <string>

class BenchBareServer
{
  public:
    using Work = std::function<std::string()>;

    explicit BenchBareServer(std::string body) : m_body(std::move(body)) { Start(); }
    explicit BenchBareServer(Work work) : m_work(std::move(work)) { Start(); }

    ~BenchBareServer()
    {
        if (m_daemon) MHD_stop_daemon(m_daemon);
    }

    BenchBareServer(const BenchBareServer&) = delete;
    BenchBareServer& operator=(const BenchBareServer&) = delete;

    // 0 when it did not start.
    int Port() const { return m_port; }

  private:
    void Start()
    {
        sockaddr_in loopback{};
        loopback.sin_family = AF_INET;
        loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr, &Answer, this,
                                    MHD_OPTION_SOCK_ADDR, (sockaddr*)&loopback, MHD_OPTION_THREAD_POOL_SIZE, 4u,
                                    MHD_OPTION_CONNECTION_LIMIT, 4096u, MHD_OPTION_END);
        const MHD_DaemonInfo* info = m_daemon ? MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
        m_port = info ? info->port : 0;
    }

    static MHD_Result Answer(void* self_pointer, MHD_Connection* connection, const char*, const char*, const char*,
                             const char*, size_t* upload_size, void** context)
    {
        const auto* self = (const BenchBareServer*)self_pointer;
        static int mark;
        if (!*context)
        {
            *context = &mark;
            return MHD_YES;
        }
        // The body is read and dropped.
        if (*upload_size)
        {
            *upload_size = 0;
            return MHD_YES;
        }
        MHD_Response* response = nullptr;
        if (self->m_work)
        {
            const std::string answer = self->m_work();
            response = MHD_create_response_from_buffer(answer.size(), (void*)answer.data(), MHD_RESPMEM_MUST_COPY);
        }
        else
            response = MHD_create_response_from_buffer(self->m_body.size(), (void*)self->m_body.data(),
                                                       MHD_RESPMEM_PERSISTENT);
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain");
        const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
        MHD_destroy_response(response);
        return queued;
    }

    const std::string m_body;
    const Work m_work;
    MHD_Daemon* m_daemon = nullptr;
    int m_port = 0;
};
