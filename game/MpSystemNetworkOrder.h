#pragma once
// The network byte order of game records, which a saved match and the
// lobby's messages share.
#include "EngTypes.h"

// Byte-order helpers for game records, in place; toNetwork true turns our
// little-endian fields big-endian, false turns them back. A null pointer is
// ignored. Floats travel as signed 32-bit thousandths, truncated toward zero.
void MpSystemNetworkOrderShort(void* value, bool toNetwork);
void MpSystemNetworkOrderLong(void* value, bool toNetwork);
void MpSystemNetworkOrderFloat(void* value, bool toNetwork);
void MpSystemNetworkOrderVector(void* value, bool toNetwork);
void MpSystemNetworkOrderFloat4(void* value, bool toNetwork);
// One 140-byte card entry of a card group record.
void MpSystemNetworkOrderCompactCard(void* card, bool toNetwork);
// A whole card group record: its 124-byte head, then its 156 card entries.
// The maximum card count at 42 stays in the sender's byte order.
void MpSystemNetworkOrderCompactCardGroup(void* group, bool toNetwork);
