/*
 * Serves two HTTP routes from a background thread: a fixed device description, and a control
 * address where SOAP calls read or change a table of port mappings held in memory. The constructor
 * brings the server up, so a test can use Url() once the object exists, and the destructor takes
 * it down. A control request is parsed, counted, checked against the scripted failures and only
 * then applied to the table. Test calls and request handlers meet in the same maps, which are
 * guarded by one mutex.
 */
#pragma once
// A home router's port forwarding as UPnP offers it, on 127.0.0.1: the
// device description and the three SOAP actions the game uses (add, delete,
// look up one mapping). A test reads and seeds the mapping table, counts the
// actions, and scripts error answers. Point CRIBBAGE_UPNP_IGD_URL at Url().
#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>

class LoopbackGateway
{
  public:
    struct Mapping
    {
        std::string client;
        int internalPort = 0;
        std::string description;
    };
    // (external port, protocol)
    typedef std::pair<int, std::string> Key;

    // The routes are registered before the listening thread starts, so the first request already
    // finds them. Binding comes first as well, because it yields the port that Url() needs.
    LoopbackGateway()
    {
        m_server.Get("/rootDesc.xml", [](const httplib::Request&, httplib::Response& response)
                     { response.set_content(Description(), "text/xml"); });
        m_server.Post("/ctl/IPConn", [this](const httplib::Request& request, httplib::Response& response)
                      { Control(request, response); });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Waits for the listening thread to report that it runs, for at most 60 seconds.
        while (!m_server.is_running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~LoopbackGateway()
    {
        // stop() makes listen_after_bind() return; without it the join would wait forever. The
        // join must finish before the members go, since the thread and the handlers use them
        // through this.
        m_server.stop();
        if (m_thread.joinable()) m_thread.join();
    }
    // Not copyable: the thread and the control route hold this object's address.
    LoopbackGateway(const LoopbackGateway&) = delete;
    LoopbackGateway& operator=(const LoopbackGateway&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/rootDesc.xml"; }

    // Puts a mapping in place directly, replacing one with the same port and protocol. It does not
    // go through Control(), so Calls() does not count it.
    void Set(int port, const std::string& protocol, const std::string& client, int internalPort)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_mappings[{port, protocol}] = {client, internalPort, "seeded"};
    }
    bool Has(int port, const std::string& protocol)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_mappings.count({port, protocol}) != 0;
    }
    // Returns a copy, which stays valid after the lock is released. A missing mapping gives an
    // empty client and port 0; Has() tells whether the entry exists.
    Mapping Get(int port, const std::string& protocol)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_mappings.find({port, protocol});
        return found == m_mappings.end() ? Mapping() : found->second;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_mappings.size();
    }
    // How often an action ("AddPortMapping", ...) was asked for.
    int Calls(const std::string& action)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // An action not asked for yet gets a zero entry here, so the answer is 0.
        return m_calls[action];
    }
    // Every later call of the action answers this UPnP error code (0: answer normally).
    void FailWith(const std::string& action, int code)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_failures[action] = code;
    }
    // The error a look-up of a missing mapping answers (714 on most routers).
    void MissingEntryCode(int code)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_missingCode = code;
    }

  private:
    static std::string Description()
    {
        // The controlURL must match the POST route of the constructor, and the service type must
        // match the namespace in Answer().
        return "<?xml version=\"1.0\"?>\n"
               "<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major><minor>0</minor>"
               "</specVersion><device>"
               "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
               "<friendlyName>Loopback gateway</friendlyName><deviceList><device>"
               "<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType><deviceList><device>"
               "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType><serviceList><service>"
               "<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>"
               "<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>"
               "<controlURL>/ctl/IPConn</controlURL><eventSubURL>/evt/IPConn</eventSubURL>"
               "<SCPDURL>/WANIPCn.xml</SCPDURL></service></serviceList></device></deviceList>"
               "</device></deviceList></device></root>\n";
    }
    // Finds the first plain <name>...</name> pair by text search, so a tag with attributes or a
    // prefix does not match. The text comes back as it stands in the body; a missing tag gives "",
    // which atoi turns into 0 for the ports.
    static std::string Argument(const std::string& body, const std::string& name)
    {
        const std::string open = "<" + name + ">", close = "</" + name + ">";
        size_t start = body.find(open);
        if (start == std::string::npos) return "";
        start += open.size();
        size_t end = body.find(close, start);
        return end == std::string::npos ? "" : body.substr(start, end - start);
    }
    static std::string Envelope(const std::string& inner)
    {
        return "<?xml version=\"1.0\"?>\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>" +
               inner + "</s:Body></s:Envelope>\n";
    }
    static void Error(httplib::Response& response, int code)
    {
        // SOAP over HTTP sends a fault with status 500; the UPnP code itself travels in errorCode.
        response.status = 500;
        response.set_content(Envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring>"
                                      "<detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
                                      std::to_string(code) +
                                      "</errorCode><errorDescription>Error</errorDescription></UPnPError></detail>"
                                      "</s:Fault>"),
                             "text/xml");
    }
    static void Answer(httplib::Response& response, const std::string& action, const std::string& values)
    {
        response.set_content(Envelope("<u:" + action +
                                      "Response xmlns:u=\"urn:schemas-upnp-org:service:"
                                      "WANIPConnection:1\">" +
                                      values + "</u:" + action + "Response>"),
                             "text/xml");
    }
    void Control(const httplib::Request& request, httplib::Response& response)
    {
        std::string action = request.get_header_value("SOAPAction");
        size_t hash = action.find('#');
        // Keeps what follows the '#', then drops the closing quote:
        // "urn:schemas-upnp-org:service:WANIPConnection:1#AddPortMapping" in quotes becomes
        // AddPortMapping. Without a '#' the action is empty and ends at the 401 below.
        action = hash == std::string::npos ? "" : action.substr(hash + 1);
        if (!action.empty() && action.back() == '"') action.pop_back();
        const std::string& body = request.body;
        const Key key{atoi(Argument(body, "NewExternalPort").c_str()), Argument(body, "NewProtocol")};
        // Held to the end of the handler, so a look-up and the change that follows it are one step
        // for other threads. Error() and Answer() take no lock and may be called under it.
        std::lock_guard<std::mutex> guard(m_lock);
        // Counted before the failure check, so calls answered with a scripted error count too.
        m_calls[action]++;
        auto failure = m_failures.find(action);
        // A scripted error returns before the table is touched: a failed add stores nothing and a
        // failed delete removes nothing. Code 0 falls through to the normal answer.
        if (failure != m_failures.end() && failure->second) return Error(response, failure->second);
        if (action == "AddPortMapping")
        {
            // Adding an existing port and protocol overwrites the entry and still succeeds, even
            // when it belongs to another client.
            m_mappings[key] = {Argument(body, "NewInternalClient"), atoi(Argument(body, "NewInternalPort").c_str()),
                               Argument(body, "NewPortMappingDescription")};
            return Answer(response, action, "");
        }
        auto found = m_mappings.find(key);
        if (action == "DeletePortMapping")
        {
            // Stays 714 whatever MissingEntryCode() has set, which only affects the look-up below.
            if (found == m_mappings.end()) return Error(response, 714);
            m_mappings.erase(found);
            return Answer(response, action, "");
        }
        if (action == "GetSpecificPortMappingEntry")
        {
            if (found == m_mappings.end()) return Error(response, m_missingCode);
            // Port, client and description come from the table; enabled 1 and lease 0 are the same
            // for each mapping, as the table does not keep them.
            return Answer(response, action,
                          "<NewInternalPort>" + std::to_string(found->second.internalPort) +
                              "</NewInternalPort><NewInternalClient>" + found->second.client +
                              "</NewInternalClient><NewEnabled>1</NewEnabled><NewPortMappingDescription>" +
                              found->second.description +
                              "</NewPortMappingDescription><NewLeaseDuration>0</NewLeaseDuration>");
        }
        Error(response, 401);
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    // Guards the three maps and m_missingCode. m_port needs no lock, being set before the thread
    // starts and not changed afterwards.
    std::mutex m_lock;
    std::map<Key, Mapping> m_mappings;
    std::map<std::string, int> m_calls;
    std::map<std::string, int> m_failures;
    int m_missingCode = 714;
};
