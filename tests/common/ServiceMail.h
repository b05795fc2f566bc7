#pragma once
// The mail the web service writes instead of sending it: one file a message in
// the "mail" folder of its data folder, "To: ADDRESS" on its first line and
// the link to follow in its text. Tests read the link and open it as the
// player's browser would.
#include <httplib.h>

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

// The first link mailed to the address, or "" when there is none. The mail is
// taken away, so that the next call finds the next one.
inline std::string TakeMailedLink(const std::string& data_folder, const std::string& address)
{
    DIR* dir = opendir((data_folder + "/mail").c_str());
    if (!dir) return "";
    std::string link;
    const std::string to = "To: " + address + "\n";
    while (dirent* entry = readdir(dir))
    {
        if (entry->d_name[0] == '.') continue;
        const std::string path = data_folder + "/mail/" + entry->d_name;
        std::ifstream in(path, std::ios::binary);
        const std::string mail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (mail.compare(0, to.size(), to) != 0) continue;
        const size_t at = mail.find("http://");
        if (at == std::string::npos) continue;
        link = mail.substr(at, mail.find_first_of(" \r\n", at) - at);
        unlink(path.c_str());
        break;
    }
    closedir(dir);
    return link;
}

// Opens a link of the service on 127.0.0.1:port: the answer's status, or -1
// when the link points anywhere else or nothing answers.
inline int OpenServiceLink(int port, const std::string& link)
{
    const std::string prefix = "http://127.0.0.1:" + std::to_string(port);
    if (link.compare(0, prefix.size(), prefix) != 0) return -1;
    httplib::Client client("127.0.0.1", port);
    auto result = client.Get(link.substr(prefix.size()).c_str());
    return result ? result->status : -1;
}
