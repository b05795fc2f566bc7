/*
 * Turns the JSON report of a game into a WebServiceSentGame and writes its kept fields back as
 * JSON. WebServiceScanReport reads the plain form in one pass without building a tree;
 * WebServiceParseReport takes any JSON object through the library's parser. Both fill the same
 * fields, so WebServiceKeptReport can write a game from either. What links them is a value's json
 * text: when it is empty, the value's own bytes can stand between quotes as they are.
 */
#include "WebServiceGameReport.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "WebServiceData.h"

namespace
{
using json = nlohmann::json;

// The place in this table is the field's number, so the order must match WebServiceSentField. Each
// name is two characters: the scan compares two bytes and the writer reckons its sizes by that.
const char k_sent_names[sent_fields][3] = {"c1", "c2", "gs", "gt", "pr", "rn", "ru",
                                           "s1", "s2", "sn", "u1", "u2", "vr", "ph"};

// A parsed field's number: one within range reads the same whatever the
// fallback.
void ReadNumber(const json& object, const char* name, WebServiceSentValue* value)
{
    // A text or a number out of range reads as 0 here and as 1 on the next line; the two differ,
    // so has_number is false and number stays 0.
    value->number = WebServiceJsonNumber(object, name, 0);
    value->has_number = value->number == WebServiceJsonNumber(object, name, 1);
}

// A number as JSON writes it, read as the parser reads it: an integer of at
// most 18 digits, or a decimal of at most 40 characters without an exponent.
// The digits are counted before any is added up, so that no run of them is
// multiplied past a 64-bit number: a longer integer goes to the parser, which
// reads it as a larger kind or a decimal. False for any other.
bool ScanNumber(const char** at, const char* end, WebServiceSentValue* value)
{
    const char* const first = *at;
    const char* p = first;
    const bool negative = p < end && *p == '-';
    if (negative) p++;
    const char* const digits = p;
    while (p < end && *p >= '0' && *p <= '9')
        p++;
    const size_t count = (size_t)(p - digits);
    // Eighteen digits stay below the 64-bit limit of about 9.2e18, so the sum below cannot
    // overflow. JSON allows no leading zero, so 0 passes and 07 does not.
    if (count == 0 || count > 18 || (count > 1 && *digits == '0')) return false;
    if (p < end && (*p == 'e' || *p == 'E')) return false;
    if (p == end || *p != '.')
    {
        long long number = 0;
        for (const char* digit = digits; digit < p; digit++)
            number = number * 10 + (*digit - '0');
        value->kind = WebServiceSentValue::integer;
        value->number = negative ? -number : number;
        value->has_number = true;
        // Written back from the number, not copied, so -0 is kept as 0, as the parser would have
        // it.
        value->json = std::to_string(value->number);
        *at = p;
        return true;
    }
    const char* const fraction = ++p;
    while (p < end && *p >= '0' && *p <= '9')
        p++;
    if (p == fraction || p - first > 40 || (p < end && (*p == 'e' || *p == 'E'))) return false;
    // The parser reads the decimal and the writer writes it back, once for
    // each text a thread meets (a program sends the same version every time).
    thread_local std::string seen;
    // Goes with seen, one pair for each thread, so no lock is needed. seen is set last: a text
    // refused on the way leaves the earlier pair matching. For 4.30 the pair holds the number 4
    // and the JSON 4.3.
    thread_local WebServiceSentValue read;
    if (seen.size() != (size_t)(p - first) || seen.compare(0, seen.size(), first, (size_t)(p - first)) != 0)
    {
        const json number = {{"n", json::parse(first, p, nullptr, false)}};
        if (!number["n"].is_number_float()) return false;
        read = WebServiceSentValue();
        read.kind = WebServiceSentValue::decimal;
        ReadNumber(number, "n", &read);
        read.json = WebServiceJsonText(number["n"]);
        seen.assign(first, p);
    }
    *value = read;
    *at = p;
    return true;
}
} // namespace

// False means only that the report is not in the plain form: an escape, a byte outside printable
// ASCII, a nested value, an unknown name or a repeated one is enough. The game may be partly
// filled by then, and players is counted on top of what it held, so it must be passed in fresh.
bool WebServiceScanReport(const std::string& report, WebServiceSentGame* game)
{
    WebServiceSentGame& sent = *game;
    const char* at = report.data();
    const char* const end = at + report.size();
    auto space = [&]
    {
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r'))
            at++;
    };
    // A text's bytes, between its quotes.
    auto plain = [&](const char** from, size_t* size)
    {
        if (at == end || *at != '"') return false;
        *from = ++at;
        while (at < end && *at != '"')
        {
            const unsigned char c = (unsigned char)*at++;
            // With no escapes, quotes or control bytes inside, the bytes are both the text and its
            // JSON form, which lets the writer copy them unescaped.
            if (c < 0x20 || c > 0x7e || c == '\\') return false;
        }
        if (at == end) return false;
        *size = (size_t)(at++ - *from);
        return true;
    };
    space();
    if (at == end || *at++ != '{') return false;
    space();
    unsigned seen = 0;
    // An empty object skips the loop. A report that ends after its brace enters it and fails at
    // the first name, as does a comma with no field after it.
    for (bool more = at == end || *at != '}'; more;)
    {
        const char* key = nullptr;
        size_t size = 0;
        if (!plain(&key, &size) || size != 2) return false;
        int field = 0;
        while (field < sent_fields && memcmp(k_sent_names[field], key, 2) != 0)
            field++;
        // One bit for each field met. The parser keeps the last of two fields with one name, so a
        // repeat is refused here rather than settled differently.
        if (field == sent_fields || (seen & (1u << field))) return false;
        seen |= 1u << field;
        space();
        if (at == end || *at++ != ':') return false;
        space();
        WebServiceSentValue& value = sent.fields[field];
        if (at < end && *at == '"')
        {
            const char* text = nullptr;
            if (!plain(&text, &size)) return false;
            value.kind = WebServiceSentValue::text;
            value.value.assign(text, size);
        }
        else if (!ScanNumber(&at, end, &value))
            return false;
        space();
        if (at == end || (*at != ',' && *at != '}')) return false;
        more = *at == ',';
        if (more)
        {
            at++;
            space();
        }
    }
    at++;
    space();
    if (at != end) return false;
    // Two names are enough, as the table knows no later player and the scan has refused any other
    // field. A u2 without a text in u1 counts no one.
    for (WebServiceSentField name : {sent_u1, sent_u2})
    {
        if (sent[name].kind != WebServiceSentValue::text) break;
        sent.players++;
        sent.longest_player = std::max(sent.longest_player, sent[name].value.size());
    }
    return true;
}

namespace
{
// The parser's tree of a text, as json::parse builds it, with the names of
// the object's own fields whose numbers are written with an exponent, which
// the tree no longer tells.
class ReportTree
{
  public:
    // The false turns exceptions off, so damaged JSON makes sax_parse return false. The parser
    // writes into the caller's tree, which must outlive this object.
    explicit ReportTree(json* tree) : m_tree(*tree, false) {}
    std::set<std::string> exponents;

    bool null() { return m_tree.null(); }
    bool boolean(bool value) { return m_tree.boolean(value); }
    bool number_integer(json::number_integer_t value) { return m_tree.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return m_tree.number_unsigned(value); }
    bool number_float(json::number_float_t value, const std::string& written)
    {
        // Depth 1 is the report's own level. In {"vr":4e0} the name vr is noted; in
        // {"x":{"vr":4e0}} it is not, since the number lies at depth 2.
        if (m_depth == 1 && written.find_first_of("eE") != std::string::npos) exponents.insert(m_key);
        return m_tree.number_float(value, written);
    }
    bool string(std::string& value) { return m_tree.string(value); }
    bool binary(json::binary_t& value) { return m_tree.binary(value); }
    bool start_object(std::size_t size)
    {
        m_depth++;
        return m_tree.start_object(size);
    }
    bool key(std::string& name)
    {
        // A field written twice is what it was written last.
        if (m_depth == 1) exponents.erase(m_key = name);
        return m_tree.key(name);
    }
    bool end_object()
    {
        m_depth--;
        return m_tree.end_object();
    }
    bool start_array(std::size_t size)
    {
        // Arrays count as a level too, so a number in a list is not taken for the field that holds
        // the list.
        m_depth++;
        return m_tree.start_array(size);
    }
    bool end_array()
    {
        m_depth--;
        return m_tree.end_array();
    }
    bool parse_error(std::size_t at, const std::string& token, const nlohmann::detail::exception& error)
    {
        return m_tree.parse_error(at, token, error);
    }

  private:
    nlohmann::detail::json_sax_dom_parser<json> m_tree;
    int m_depth = 0;
    std::string m_key;
};
} // namespace

bool WebServiceParseReport(const std::string& text, WebServiceSentGame* game)
{
    json parsed;
    ReportTree tree(&parsed);
    if (!json::sax_parse(text, &tree) || parsed.is_discarded() || !parsed.is_object()) return false;
    // Filled apart and moved out at the end, so a refused report leaves the caller's game
    // untouched.
    WebServiceSentGame sent;
    for (int i = 0; i < sent_fields; i++)
    {
        auto found = parsed.find(k_sent_names[i]);
        if (found == parsed.end()) continue;
        WebServiceSentValue& value = sent.fields[i];
        // A number with an exponent becomes other, like a boolean, a null, a list or an object. An
        // integer past the 64-bit range is still an integer, but has_number is false.
        value.kind = found->is_string()                                                   ? WebServiceSentValue::text
                     : found->is_number_integer()                                         ? WebServiceSentValue::integer
                     : found->is_number_float() && !tree.exponents.count(k_sent_names[i]) ? WebServiceSentValue::decimal
                                                                                          : WebServiceSentValue::other;
        if (found->is_string()) value.value = found->get<std::string>();
        ReadNumber(parsed, k_sent_names[i], &value);
        // Set for texts as well, since a parsed text may hold quotes or control characters that
        // must be escaped again when written.
        if (i < sent_kept) value.json = WebServiceJsonText(*found);
    }
    // Players count up to the first gap: with u1 and u3 but no u2, players is 1. The longest name
    // is measured in bytes.
    for (size_t i = 1; i <= web_service_report_players; i++)
    {
        auto name = parsed.find("u" + std::to_string(i));
        if (name == parsed.end() || !name->is_string()) break;
        sent.players = i;
        sent.longest_player = std::max(sent.longest_player, name->get<std::string>().size());
    }
    *game = std::move(sent);
    return true;
}

std::string WebServiceKeptReport(const WebServiceSentGame& game)
{
    // Sized first, then written in place: each field `"name":` and its JSON.
    size_t size = 2;
    for (int i = 0; i < sent_kept; i++)
    {
        const WebServiceSentValue& value = game.fields[i];
        // Six bytes are a comma, two quotes, the two-letter name and a colon; a plain text adds
        // its own two quotes. The first field has no comma, so a lone c1 of 5 is sized 2 + 6 + 1 =
        // 9 and fills 8.
        if (value.kind != WebServiceSentValue::absent)
            size += 6 + (value.json.empty() ? value.value.size() + 2 : value.json.size());
    }
    std::string text(size, '\0');
    char* out = &text[0];
    *out++ = '{';
    for (int i = 0; i < sent_kept; i++)
    {
        const WebServiceSentValue& value = game.fields[i];
        if (value.kind == WebServiceSentValue::absent) continue;
        // More than one byte written means a field already follows the brace. Testing the
        // position, not the index, keeps the commas right when the first fields are absent.
        if (out - text.data() > 1) *out++ = ',';
        *out++ = '"';
        *out++ = k_sent_names[i][0];
        *out++ = k_sent_names[i][1];
        *out++ = '"';
        *out++ = ':';
        const bool plain = value.json.empty();
        const std::string& json = plain ? value.value : value.json;
        if (plain) *out++ = '"';
        memcpy(out, json.data(), json.size());
        out += json.size();
        if (plain) *out++ = '"';
    }
    *out++ = '}';
    // Cuts off the byte reckoned for the first field's comma; with no fields the size was already
    // exact.
    text.resize((size_t)(out - text.data()));
    return text;
}
