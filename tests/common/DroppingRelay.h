#pragma once
// A TCP relay on 127.0.0.1 in front of a web service: every connection is
// passed on byte for byte, except that a connection whose request is for the
// given path is closed unanswered as long as drops are left (once its whole
// request has been read, so the program sees its connection end with nothing
// sent back: "Server returned nothing"). The service never sees a dropped
// request.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class DroppingRelay
{
  public:
    ~DroppingRelay() { Stop(); }

    bool Start(int service_port, const std::string& dropped_path, int drops)
    {
        target = service_port;
        path = dropped_path;
        left = drops;
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (listener < 0 || bind(listener, (sockaddr*)&address, sizeof(address)) != 0 || listen(listener, 64) != 0 ||
            getsockname(listener, (sockaddr*)&address, &size) != 0)
            return false;
        port = ntohs(address.sin_port);
        acceptor = std::thread([this] { Accept(); });
        return true;
    }
    void Stop()
    {
        if (!acceptor.joinable()) return;
        stopping = true;
        acceptor.join();
        std::vector<std::thread> running;
        {
            std::lock_guard<std::mutex> lock(mutex);
            running.swap(connections);
        }
        for (std::thread& connection : running)
            connection.join();
        close(listener);
    }
    int Port() const { return port; }
    // Requests for the path closed unanswered so far, and how many more will be.
    int Dropped() const { return dropped.load(); }
    void SetDrops(int drops) { left = drops; }

  private:
    void Accept()
    {
        while (!stopping)
        {
            pollfd wait = {listener, POLLIN, 0};
            if (poll(&wait, 1, 100) <= 0) continue;
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::lock_guard<std::mutex> lock(mutex);
            connections.emplace_back([this, client] { Serve(client); });
        }
    }

    // Waits up to a minute for the socket to be readable; false when stopping.
    bool Readable(int fd)
    {
        for (int waited = 0; waited < 600 && !stopping; waited++)
        {
            pollfd wait = {fd, POLLIN, 0};
            if (poll(&wait, 1, 100) > 0) return true;
        }
        return false;
    }

    void Serve(int client)
    {
        // The request's head and, by its length, its body.
        std::string request;
        char buffer[16384];
        size_t head_end = std::string::npos, wanted = 0;
        while (head_end == std::string::npos || request.size() < wanted)
        {
            if (!Readable(client)) return (void)close(client);
            const ssize_t got = recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0) return (void)close(client);
            request.append(buffer, (size_t)got);
            if (head_end == std::string::npos && (head_end = request.find("\r\n\r\n")) != std::string::npos)
            {
                wanted = head_end + 4;
                const size_t length = request.find("Content-Length:");
                if (length != std::string::npos && length < head_end)
                    wanted += (size_t)strtoul(request.c_str() + length + 15, nullptr, 10);
            }
        }
        const size_t line_end = request.find("\r\n");
        const std::string line = request.substr(0, line_end);
        const size_t first = line.find(' '), second = line.find(' ', first + 1);
        const std::string asked = first == std::string::npos ? "" : line.substr(first + 1, second - first - 1);
        if (asked.compare(0, path.size(), path) == 0 && left.fetch_sub(1) > 0)
        {
            dropped++;
            return (void)close(client);
        }
        const int service = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons((uint16_t)target);
        if (service < 0 || connect(service, (sockaddr*)&address, sizeof(address)) != 0 ||
            send(service, request.data(), request.size(), MSG_NOSIGNAL) != (ssize_t)request.size())
        {
            if (service >= 0) close(service);
            return (void)close(client);
        }
        // Both ways until either side is done.
        for (int idle = 0; idle < 600 && !stopping;)
        {
            pollfd ends[2] = {{client, POLLIN, 0}, {service, POLLIN, 0}};
            const int ready = poll(ends, 2, 100);
            if (ready <= 0)
            {
                idle++;
                continue;
            }
            idle = 0;
            bool over = false;
            for (int i = 0; i < 2 && !over; i++)
            {
                if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t got = recv(ends[i].fd, buffer, sizeof(buffer), 0);
                over = got <= 0 || send(ends[1 - i].fd, buffer, (size_t)got, MSG_NOSIGNAL) != got;
            }
            if (over) break;
        }
        close(service);
        close(client);
    }

    int listener = -1;
    int port = 0;
    int target = 0;
    std::string path;
    std::atomic<int> left{0};
    std::atomic<int> dropped{0};
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    std::mutex mutex;
    std::vector<std::thread> connections;
};
