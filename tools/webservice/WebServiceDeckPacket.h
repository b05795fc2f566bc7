#pragma once
// An uploaded deck packet (deflated: a 576-byte header, then eleven parts,
// each a 32-bit little-endian length and that many bytes) checked as it
// inflates, never held whole: the inflating stops at the first byte a sound
// packet cannot have, so that a few kilobytes sent cannot make the service
// inflate megabytes it will refuse.
#include <string>

// True with the deck's name (as the game wrote it) when the packet is sound;
// otherwise false with the reason the game is shown ("The deck is damaged.").
bool WebServiceReadDeckPacket(const std::string& packed, std::string* deck, std::string* reason);
