/*
 * Turns a raw request target and address text into what forms and limits work with, and hands a
 * request to the form registered for it. WebParseTarget splits the target and fills the path and
 * parameters, which must happen before WebRouter::Route, since routing compares the decoded path.
 * Splitting comes before percent-decoding throughout, so an encoded separator stays data. The
 * lookups on WebRequest share one search that answers "" when nothing is there. The two address
 * functions reduce an address to a textual key and give back their input when it does not parse.
 */
#include "WebServiceHttp.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cctype>
#include <cstring>
#include <set>

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Calls piece for every part of [begin, end) between separators, each with
// its blanks trimmed; empty parts are skipped.
template <typename Piece> void Split(const char* begin, const char* end, char separator, Piece piece)
{
    const char* start = begin;
    for (const char* at = begin;; at++)
    {
        // The end counts as a separator, tested before *at is read, so the last part is delivered
        // without reading past the range.
        if (at != end && *at != separator) continue;
        const char* first = start;
        const char* last = at;
        while (first < last && IsBlank(*first))
            first++;
        while (last > first && IsBlank(last[-1]))
            last--;
        if (first < last) piece(first, last);
        if (at == end) return;
        start = at + 1;
    }
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of count hex digits at text[at], or -1.
int Hex(const std::string& text, size_t at, size_t count)
{
    // Checked first, so a sequence cut off by the end of the text gives -1 and no byte past it is
    // read.
    if (at + count > text.size()) return -1;
    int value = 0;
    for (size_t i = 0; i < count; i++)
    {
        const int digit = HexValue(text[at + i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Callers pass at most four hex digits, so three bytes are enough. 0xE9 takes the two-byte branch:
// 0xC0 | 3 and 0x80 | 0x29, giving C3 A9.
void AppendUtf8(int code, std::string* out)
{
    if (code < 0x80)
        *out += (char)code;
    else if (code < 0x800)
    {
        *out += (char)(0xC0 | (code >> 6));
        *out += (char)(0x80 | (code & 0x3F));
    }
    else if (code < 0xD800 || code >= 0xE000)
    {
        *out += (char)(0xE0 | (code >> 12));
        *out += (char)(0x80 | ((code >> 6) & 0x3F));
        *out += (char)(0x80 | (code & 0x3F));
    }
    // A lone surrogate stands for nothing.
}

// The id-th value under key (from 0), or "".
template <typename Map> std::string NthValue(const Map& map, const std::string& key, size_t id)
{
    // A multimap keeps equal keys in insertion order, so id counts values as they arrived. The
    // return at 0 comes before the next decrement, so the unsigned id never wraps.
    auto range = map.equal_range(key);
    for (auto it = range.first; it != range.second; ++it, id--)
        if (id == 0) return it->second;
    return "";
}
} // namespace

bool WebCaseLess::operator()(const std::string& a, const std::string& b) const
{
    // The map treats two names as one key when neither is less, so "Content-Type" and
    // "content-type" fall together.
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

bool WebRequest::has_header(const std::string& key) const
{
    return headers.find(key) != headers.end();
}

std::string WebRequest::get_header_value(const std::string& key, size_t id) const
{
    return NthValue(headers, key, id);
}

bool WebRequest::has_param(const std::string& key) const
{
    return params.find(key) != params.end();
}

std::string WebRequest::get_param_value(const std::string& key, size_t id) const
{
    return NthValue(params, key, id);
}

WebRouter& WebRouter::Get(const std::string& path, WebHandler handler)
{
    // Registering the same path again replaces its earlier handler.
    m_get.fixed[path] = std::move(handler);
    return *this;
}

WebRouter& WebRouter::Post(const std::string& path, WebHandler handler)
{
    m_post.fixed[path] = std::move(handler);
    return *this;
}

WebRouter& WebRouter::GetUnder(const std::string& prefix, WebHandler handler)
{
    // Prefixes are tried in the order they were added, and the first that fits wins.
    m_get.prefixes.emplace_back(prefix, std::move(handler));
    return *this;
}

bool WebRouter::Route(WebRequest& request, WebResponse& response) const
{
    const Table* table = nullptr;
    if (request.method == "GET" || request.method == "HEAD")
        table = &m_get;
    else if (request.method == "POST")
        table = &m_post;
    if (!table) return false;
    // Cleared before the lookup so that a form on a fixed path sees "" whatever the request held.
    request.rest.clear();
    auto fixed = table->fixed.find(request.path);
    if (fixed != table->fixed.end())
    {
        fixed->second(request, response);
        return true;
    }
    const std::string& path = request.path;
    for (const auto& prefix : table->prefixes)
    {
        const size_t size = prefix.first.size();
        // With the prefix "/a/", the path "/a/b" fits and leaves "b", while "/a/" and "/a/b/c" do
        // not. The path is already decoded, so a "%2F" in it counts as a '/' here.
        if (path.size() <= size || path.compare(0, size, prefix.first) != 0 ||
            path.find('/', size) != std::string::npos)
            continue;
        request.rest = path.substr(size);
        prefix.second(request, response);
        return true;
    }
    return false;
}

std::string WebDecodeUrl(const std::string& text, bool plus_is_space)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++)
    {
        const char c = text[i];
        if (c == '%' && i + 1 < text.size())
        {
            if (text[i + 1] == 'u')
            {
                // The digits start two past the '%'. A malformed sequence gives out only the '%',
                // and the characters after it are then read as ordinary text.
                const int code = Hex(text, i + 2, 4);
                if (code < 0)
                    out += c;
                else
                {
                    AppendUtf8(code, &out);
                    // Five here and one from the loop pass the six characters of "%uXXXX"; a
                    // surrogate is passed too, though it adds nothing.
                    i += 5;
                }
            }
            else
            {
                const int code = Hex(text, i + 1, 2);
                if (code < 0)
                    out += c;
                else
                {
                    // The raw byte is added, so the bytes of a UTF-8 character sent as "%C3%A9"
                    // join up again in the output.
                    out += (char)code;
                    i += 2;
                }
            }
        }
        else if (plus_is_space && c == '+')
            out += ' ';
        else
            out += c;
    }
    return out;
}

void WebParseQuery(const std::string& text, std::multimap<std::string, std::string>* params)
{
    std::set<std::string> seen;
    Split(text.data(), text.data() + text.size(), '&',
          [&](const char* begin, const char* end)
          {
              // Compared as sent, before decoding: "a=1&a=1" gives one field, "a=1&a=2" gives two,
              // and "a=1&a=%31" also gives two.
              if (!seen.insert(std::string(begin, end)).second) return;
              std::string key, value;
              Split(begin, end, '=',
                    [&](const char* b, const char* e)
                    {
                        if (key.empty())
                            key.assign(b, e);
                        else
                            value.assign(b, e);
                    });
              // A field without '=' is kept with the value "".
              if (!key.empty()) params->emplace(WebDecodeUrl(key, true), WebDecodeUrl(value, true));
          });
}

bool WebParseTarget(const std::string& target, WebRequest* request)
{
    request->target = target;
    int count = 0;
    Split(target.data(), target.data() + target.size(), '?',
          [&](const char* begin, const char* end)
          {
              // In a path '+' is an ordinary character, so only the query turns it into a blank.
              if (count == 0)
                  request->path = WebDecodeUrl(std::string(begin, end), false);
              else if (count == 1)
                  WebParseQuery(std::string(begin, end), &request->params);
              count++;
          });
    // The request has been filled by now even when the answer is false.
    return count <= 2;
}

std::string WebAddressKey(const std::string& address)
{
    in6_addr six{};
    if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), &six) != 1) return address;
    static const unsigned char k_mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    char text[INET6_ADDRSTRLEN] = {};
    if (memcmp(six.s6_addr, k_mapped, sizeof(k_mapped)) == 0)
        return inet_ntop(AF_INET, six.s6_addr + 12, text, sizeof(text)) ? text : address;
    memset(six.s6_addr + 8, 0, 8);
    if (!inet_ntop(AF_INET6, &six, text, sizeof(text))) return address;
    return std::string(text) + "/64";
}

std::string WebNetworkKey(const std::string& address)
{
    in6_addr six{};
    in_addr four{};
    char text[INET6_ADDRSTRLEN] = {};
    static const unsigned char k_mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    // A mapped address is kept out of this branch so that it reaches the IPv4 code below and
    // shares a key with its plain form.
    if (address.find(':') != std::string::npos && inet_pton(AF_INET6, address.c_str(), &six) == 1 &&
        memcmp(six.s6_addr, k_mapped, sizeof(k_mapped)) != 0)
    {
        // Six bytes stay, which are the 48 bits: "2001:db8:1:2::5" becomes "2001:db8:1::/48".
        memset(six.s6_addr + 6, 0, 10);
        return inet_ntop(AF_INET6, &six, text, sizeof(text)) ? std::string(text) + "/48" : address;
    }
    // Text with a colon that is no address comes back unchanged, fails the IPv4 parse next and is
    // returned as its own key.
    const std::string plain = address.find(':') != std::string::npos ? WebAddressKey(address) : address;
    if (inet_pton(AF_INET, plain.c_str(), &four) != 1) return address;
    reinterpret_cast<unsigned char*>(&four.s_addr)[3] = 0;
    return inet_ntop(AF_INET, &four, text, sizeof(text)) ? std::string(text) + "/24" : address;
}
