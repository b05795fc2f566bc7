#pragma once
// The game's texts are Windows-1252 bytes; the service's JSON files hold
// UTF-8. Texts are converted on the way in and back on the way out, so a name
// or a line comes back to the game as it was sent. The five bytes the code
// page leaves undefined map to the control characters of the same number, so
// that every byte survives the round trip.
#include <string>

std::string WebServiceFromGameText(std::string bytes);
// Characters outside the code page become '?'.
std::string WebServiceToGameText(const std::string& text);
