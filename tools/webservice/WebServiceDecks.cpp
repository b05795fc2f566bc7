// The deck publishing scripts: the check and the final request
// ("/cgi-bin/common/decks/CheckOrSendEmail.cgi", the final one without
// "check=1") and the upload of the compressed deck packet
// ("/cgi-bin/common/decks/UploadDeck.cgi"). The upload carries no name, so a
// caller's check, upload and final request are tied together by its address.
// The packet is checked as it inflates, never held whole, before it is kept; the final request stores it in the
// data folder as "decks/<n>.deck" and lists it in the records' deck index. The
// check and final answers start with a line feed: the game judges them by
// their second character.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "WebService.h"
#include "WebServiceDeckPacket.h"
#include "WebServiceRecords.h"
#include "WebServiceText.h"

namespace
{
const int k_default_version = 430;

struct Caller
{
    std::string user;   // the encoded name and the user id
    std::string packet; // the compressed packet, once uploaded
    std::string deck;
};

struct DeckForms
{
    int version = k_default_version;
    std::string folder;
    std::mutex lock;
    std::map<std::string, Caller> callers; // by the caller's address
};

void Answer(WebResponse& response, const std::string& text)
{
    response.set_content(text, "text/plain");
}

// "un" is the name as signed byte numbers: digits and minus signs only.
bool ReadUser(const WebRequest& request, std::string* user)
{
    const std::string name = request.has_param("un") ? request.get_param_value("un") : "";
    const std::string uid = request.has_param("uid") ? request.get_param_value("uid") : "";
    if (name.empty() || name.size() > 4 * 64 || uid.empty() || uid.size() > 10) return false;
    for (char c : name)
        if (!isdigit((unsigned char)c) && c != '-') return false;
    for (char c : uid)
        if (!isdigit((unsigned char)c)) return false;
    *user = name + "-" + uid;
    return true;
}

void Check(DeckForms& forms, const WebRequest& request, WebResponse& response, bool check)
{
    std::string user;
    const std::string version = request.has_param("v") ? request.get_param_value("v") : "";
    if (!request.has_param("game") || !ReadUser(request, &user) || version.empty() || version.size() > 6 ||
        version.find_first_not_of("0123456789") != std::string::npos)
        return Answer(response, "\nX 1");
    if (atoi(version.c_str()) != forms.version)
        return Answer(response, "\nV " + version + " " + std::to_string(forms.version));
    WebServiceRecords* records = WebServiceRecords::Here(forms.folder);
    if (!records) return Answer(response, "\nX 2");
    std::lock_guard<std::mutex> guard(forms.lock);
    if (check)
    {
        forms.callers[request.remote_addr] = Caller{user, "", ""};
        return Answer(response, "\nY");
    }
    auto caller = forms.callers.find(request.remote_addr);
    if (caller == forms.callers.end() || caller->second.user != user || caller->second.packet.empty())
        return Answer(response, "\nX No deck was received.");
    const Caller sent = caller->second;
    forms.callers.erase(caller);

    // Made with the first deck: a service that never takes one leaves its folder as it was.
    mkdir((forms.folder + "/decks").c_str(), 0700);
    // The deck's name is the game's Windows-1252; the index holds UTF-8.
    const std::string deck = WebServiceFromGameText(sent.deck);
    bool sent_before = false;
    long long number = 0;
    if (!records->DeckSent(sent.user, deck, &sent_before) || !records->LastDeckNumber(&number))
        return Answer(response, "\nX 3");
    if (sent_before) return Answer(response, "\nX You have already sent a deck named \"" + sent.deck + "\".");
    // The file's name is the service's own count, never the caller's text,
    // and never a file already there: one whose row failed stays for the
    // keeper rather than being overwritten by the next deck. The packet is
    // written before the transaction that lists it.
    std::string file;
    do
        file = "decks/" + std::to_string(++number) + ".deck";
    while (access((forms.folder + "/" + file).c_str(), F_OK) == 0);
    if (!WebServiceWriteFile(forms.folder + "/" + file, sent.packet)) return Answer(response, "\nX 3");
    WebServiceRecords::Transaction transaction(*records);
    if (!transaction.IsOpen() || !records->DeckSent(sent.user, deck, &sent_before)) return Answer(response, "\nX 3");
    if (sent_before) return Answer(response, "\nX You have already sent a deck named \"" + sent.deck + "\".");
    if (!records->AddDeck(sent.user, deck, file) || !transaction.Commit()) return Answer(response, "\nX 3");
    Answer(response, "\nY");
}

bool AddDeckForms(WebRouter& server, const WebServiceOptions& options)
{
    auto forms = std::make_shared<DeckForms>();
    forms->folder = options.Get("data");
    if (!forms->folder.empty() && !WebServiceRecords::Open(forms->folder)) forms->folder.clear();
    // Read within its range (below) before the start, as every number is.
    forms->version = (int)options.Number("decks-version", (unsigned long)forms->version);

    server.Get(
        "/cgi-bin/common/decks/CheckOrSendEmail.cgi", [forms](const WebRequest& request, WebResponse& response)
        { Check(*forms, request, response, request.has_param("check") && request.get_param_value("check") == "1"); });
    server.Post("/cgi-bin/common/decks/UploadDeck.cgi",
                [forms](const WebRequest& request, WebResponse& response)
                {
                    std::string deck, reason;
                    if (!WebServiceReadDeckPacket(request.body, &deck, &reason)) return Answer(response, "N " + reason);
                    std::lock_guard<std::mutex> guard(forms->lock);
                    auto caller = forms->callers.find(request.remote_addr);
                    if (caller == forms->callers.end()) return Answer(response, "N No check was made.");
                    caller->second.packet = request.body;
                    caller->second.deck = deck;
                    Answer(response, "Y " + std::to_string(request.body.size()));
                });
    return true;
}
} // namespace

const WebServiceFormGroup web_service_decks_forms = {
    "decks",
    {{"decks-version", "N      the program version the deck scripts take (default 430)", 1, 999999}},
    AddDeckForms,
};
