#pragma once
// A finished game's report as it came, reduced to what the form reads and
// keeps: the game's own fields, each with its kind, its text or number, and
// its JSON as the kept record writes it. No other field is read or kept, but
// for the players' names past the second, which make it a report of more
// players. The usual report is read by a small scan, without building a
// tree; any other text goes to the JSON parser. A report the scan reads comes
// out of the parser the same, field for field: the scan only spares the
// parser's work.
#include <cstddef>
#include <string>

enum WebServiceSentField
{
    // In the kept record's order: an object's keys sorted, as the JSON
    // writer puts them.
    sent_c1,
    sent_c2,
    sent_gs,
    sent_gt,
    sent_pr,
    sent_rn,
    sent_ru,
    sent_s1,
    sent_s2,
    sent_sn,
    sent_u1,
    sent_u2,
    sent_vr,
    sent_kept,
    // The sender's credential, checked and never kept.
    sent_ph = sent_kept,
    sent_fields
};

// The players a report may name: "u1" to "u11".
const size_t web_service_report_players = 11;

struct WebServiceSentValue
{
    // An integer is what the parser reads as one (no fraction, no exponent);
    // a decimal a number with a fraction and no exponent; a number written
    // with an exponent is of the other kinds, with texts' and objects'.
    enum Kind
    {
        absent,
        text,
        integer,
        decimal,
        other
    };
    Kind kind = absent;
    // A text's value.
    std::string value;
    // The value as WebServiceJsonNumber reads it: whether it is a number
    // within range, and which (a decimal's whole part).
    bool has_number = false;
    long long number = 0;
    // The value as JSON (WebServiceJsonText's); empty for a text the scan
    // read, whose JSON is its value as it stands between quotes.
    std::string json;

    bool IsNumber() const { return kind == integer || kind == decimal; }
};

struct WebServiceSentGame
{
    WebServiceSentValue fields[sent_fields];
    // The players the report names: "u1", "u2", ... while they are texts,
    // at most web_service_report_players; and the longest name's bytes.
    size_t players = 0;
    size_t longest_player = 0;

    const WebServiceSentValue& operator[](WebServiceSentField field) const { return fields[field]; }
    bool Has(WebServiceSentField field) const { return fields[field].kind != WebServiceSentValue::absent; }
    // A text field's value, "" for any other.
    const std::string& Text(WebServiceSentField field) const
    {
        static const std::string none;
        return fields[field].kind == WebServiceSentValue::text ? fields[field].value : none;
    }
    long long Number(WebServiceSentField field, long long fallback = 0) const
    {
        return fields[field].has_number ? fields[field].number : fallback;
    }
};

// The usual report, read into a game made new: an object of the game's own
// fields, each once, its texts printable ASCII without escapes, its numbers
// integers of at most 18 digits or decimals of at most 40 characters without
// an exponent. False for any other text, `game` then holding what the scan
// read before it stopped.
bool WebServiceScanReport(const std::string& text, WebServiceSentGame* game);
// Any text the parser reads as one object, read into `game` whatever it held;
// false for any other.
bool WebServiceParseReport(const std::string& text, WebServiceSentGame* game);
// The report as it is kept: the game's own fields, nothing else, written as
// the JSON writer writes them as one object.
std::string WebServiceKeptReport(const WebServiceSentGame& game);
