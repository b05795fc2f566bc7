#pragma once
// The web site as a program under test reaches it: a relay on 127.0.0.1 that
// passes every request on to cribbage-webservice as it came and hands back
// the service's answer, except where the test has set a form's answer ("N
// Database down" for "SubmitGameIG"): the service still takes that request,
// and the program reads the test's answer. The relay keeps what it was
// sent. A test may also take a request
// before it goes on (hold it, answer it itself) through `take`.
#include <httplib.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "LocalWebServer.h"

class ServiceRelay
{
  public:
    // True when the request was answered here and must not go on.
    using Take = std::function<bool(const httplib::Request&, httplib::Response&)>;

    ~ServiceRelay() { site.Stop(); }
    bool Start(int service_port, Take take = nullptr)
    {
        port = service_port;
        taker = std::move(take);
        auto forward = [this](const httplib::Request& request, httplib::Response& response)
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                seen.push_back(request.path + " " + request.body);
            }
            if (taker && taker(request, response)) return;
            Pass(request, response);
            std::lock_guard<std::mutex> lock(mutex);
            for (const auto& answer : answers)
                if (request.path == "/cgi-bin/network/" + answer.first + ".cgi")
                    response.set_content(answer.second, "text/plain");
        };
        site.server.Get(".*", forward);
        site.server.Post(".*", forward);
        return site.Start();
    }
    int Port() const { return site.Port(); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(site.Port()); }
    // The form's answer from now on ("SubmitGameIG", "SubmitChatTexts", ...).
    void SetAnswer(const std::string& form, const std::string& answer)
    {
        std::lock_guard<std::mutex> lock(mutex);
        answers[form] = answer;
    }
    void ClearAnswers()
    {
        std::lock_guard<std::mutex> lock(mutex);
        answers.clear();
    }
    // What was sent so far is forgotten.
    void Forget()
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen.clear();
    }
    // The bodies of the requests to a form that came so far, in order.
    std::vector<std::string> Bodies(const std::string& form)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> bodies;
        const std::string path = "/cgi-bin/network/" + form + ".cgi ";
        for (const std::string& request : seen)
            if (request.compare(0, path.size(), path) == 0) bodies.push_back(request.substr(path.size()));
        return bodies;
    }
    // The request goes on to the service; its answer comes back in response.
    void Pass(const httplib::Request& request, httplib::Response& response) const
    {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60);
        const std::string type = request.get_header_value("Content-Type");
        auto answer = request.method == "POST" ? client.Post(request.target.c_str(), request.body, type.c_str())
                                               : client.Get(request.target.c_str());
        if (!answer)
        {
            response.status = 502;
            return;
        }
        response.status = answer->status;
        response.set_content(answer->body, answer->get_header_value("Content-Type").c_str());
    }

  private:
    LocalWebServer site;
    int port = 0;
    Take taker;
    std::mutex mutex;
    std::map<std::string, std::string> answers;
    std::vector<std::string> seen;
};
