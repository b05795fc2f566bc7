#pragma once
// The service's own request, answer and route table: what the forms read and
// fill, whatever connection layer carries them (WebServiceServer). The member
// names are the ones the forms were written against, so a form reads a
// request as it always has: its query and form-encoded body as parameters,
// its headers by name in any case, and the path's last part after a prefix
// route as rest.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct WebCaseLess
{
    bool operator()(const std::string& a, const std::string& b) const;
};

struct WebRequest
{
    std::string method;
    // The path decoded, and the target as sent (path and query).
    std::string path;
    std::string target;
    std::multimap<std::string, std::string, WebCaseLess> headers;
    std::string body;
    // The query's and a form-encoded body's fields, decoded, in their order.
    std::multimap<std::string, std::string> params;
    // What follows a prefix route's prefix in the path ("" on a fixed path).
    std::string rest;
    std::string remote_addr;
    int remote_port = -1;
    std::string local_addr;
    int local_port = -1;

    bool has_header(const std::string& key) const;
    std::string get_header_value(const std::string& key, size_t id = 0) const;
    bool has_param(const std::string& key) const;
    std::string get_param_value(const std::string& key, size_t id = 0) const;
};

struct WebResponse
{
    // -1 until a form sets it: 200 once a form has run.
    int status = -1;
    std::string body;
    std::string content_type;
    // Work of the form's own for once its answer has gone (nothing the client
    // waits for or could time): run on a worker that may stretch, or dropped
    // when the workers' line has no room for it or the service stops.
    std::function<void()> after;

    void set_content(const std::string& content, const std::string& type)
    {
        body = content;
        content_type = type;
    }
};

using WebHandler = std::function<void(const WebRequest&, WebResponse&)>;

// The forms by method and path: a table of fixed paths, each matching the
// whole decoded path, and of prefixes (ending in '/'), each matching its
// prefix followed by one part of at least one byte and no further '/'. A
// route is found by comparing bytes in one pass, never by a pattern matcher,
// whose recursion a long path could drive past the stack. A GET form also
// answers HEAD.
class WebRouter
{
  public:
    WebRouter& Get(const std::string& path, WebHandler handler);
    WebRouter& Post(const std::string& path, WebHandler handler);
    WebRouter& GetUnder(const std::string& prefix, WebHandler handler);

    // Runs the form whose method and path fit, a fixed path before a prefix,
    // after filling the request's rest; false (and nothing run) when none fits.
    bool Route(WebRequest& request, WebResponse& response) const;

  private:
    struct Table
    {
        std::map<std::string, WebHandler> fixed;
        std::vector<std::pair<std::string, WebHandler>> prefixes;
    };
    Table m_get;
    Table m_post;
};

// "%XX" and "%uXXXX" decoded, and '+' as a blank when plus_is_space.
std::string WebDecodeUrl(const std::string& text, bool plus_is_space);
// "a=1&b=2" into fields; a field repeated word for word is taken once.
void WebParseQuery(const std::string& text, std::multimap<std::string, std::string>* params);
// The target's path and query into the request; false for a target with more
// than one '?'.
bool WebParseTarget(const std::string& target, WebRequest* request);

// The key an address is counted under by every per-address limit: an IPv4
// address as it stands; an IPv6 address by its /64 network, which one home or
// one host usually holds whole ("2001:db8:1:2::/64"), so that taking a new
// address of it escapes no limit; an IPv4-mapped IPv6 address as its IPv4
// address. Text that is no address is its own key.
std::string WebAddressKey(const std::string& address);
// The network an address is in, for the bounds shared by networks: an IPv4
// address's /24 ("192.0.2.0/24"), an IPv6 address's /48, which a provider
// usually gives one customer whole; an IPv4-mapped address as its IPv4
// address. Text that is no address is its own key.
std::string WebNetworkKey(const std::string& address);
