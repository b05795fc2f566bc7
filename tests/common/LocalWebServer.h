#pragma once
// Web servers for tests, on 127.0.0.1 only: a small HTTP server whose routes a
// test registers before Start(), a server that accepts connections and never
// answers, and a port on which connections are refused.
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <chrono>
#include <thread>
#include <unistd.h>

class LocalWebServer
{
  public:
    httplib::Server server;

    ~LocalWebServer() { Stop(); }

    // Register the routes on `server` first.
    bool Start()
    {
        port_ = server.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { server.listen_after_bind(); });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!server.is_running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return server.is_running();
    }
    void Stop()
    {
        if (thread_.joinable())
        {
            server.stop();
            thread_.join();
        }
    }
    int Port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  private:
    int port_ = 0;
    std::thread thread_;
};

// A socket on 127.0.0.1 with a free port. With listening, the system completes
// connections to it but nobody ever reads or answers; without, connections are refused.
class LocalSilentPort
{
  public:
    explicit LocalSilentPort(bool listening)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (fd_ < 0 || bind(fd_, (sockaddr*)&address, sizeof(address)) != 0) return;
        socklen_t length = sizeof(address);
        getsockname(fd_, (sockaddr*)&address, &length);
        port_ = ntohs(address.sin_port);
        if (listening) listen(fd_, 8);
    }
    ~LocalSilentPort()
    {
        if (fd_ >= 0) close(fd_);
    }
    int Port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Listening only: true once a client has connected (the connection waits unread).
    bool WaitForConnection(int milliseconds)
    {
        pollfd entry{fd_, POLLIN, 0};
        return poll(&entry, 1, milliseconds) == 1;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};
