#include "WebServiceDeckPacket.h"

#include <algorithm>
#include <cstdint>

#include "WebServiceCodec.h"

namespace
{
const size_t k_header_size = 576;
const int k_num_parts = 11;
// The most a deck packet may unpack to: seven pictures and the header.
const size_t k_max_packet = 32u * 1024u * 1024u;

bool Terminated(const std::string& bytes, size_t at, size_t size)
{
    return bytes.find('\0', at) < at + size;
}

// An unpacked deck packet read as it inflates: the header kept, each part's
// length read as it comes and the part's bytes only counted, so that
// nothing past the header is held. It stops at the first byte a sound
// packet of at most k_max_packet bytes cannot have: one past the size or
// past the last part, a part's length that is damaged or that would end the
// packet past the size.
class PacketReader
{
  public:
    bool Take(const char* bytes, size_t size)
    {
        if (size > k_max_packet - m_total) return Stop("The deck is too large.");
        m_total += size;
        while (size)
        {
            if (m_header.size() < k_header_size)
            {
                const size_t step = std::min(size, k_header_size - m_header.size());
                m_header.append(bytes, step);
                bytes += step;
                size -= step;
                continue;
            }
            if (m_part == k_num_parts) return Stop("The deck's pictures are damaged.");
            if (m_length_bytes < 4)
            {
                m_length = m_length | (uint32_t)(unsigned char)*bytes++ << (8 * m_length_bytes);
                size--;
                if (++m_length_bytes < 4) continue;
                const int32_t length = (int32_t)m_length;
                // A part holds its 3-character extension and at least that.
                if (length < 0 || (length > 0 && length < 3)) return Stop("The deck's pictures are damaged.");
                if ((size_t)length > k_max_packet - (m_total - size)) return Stop("The deck is too large.");
                m_left = (size_t)length;
            }
            const size_t step = std::min(size, m_left);
            bytes += step;
            size -= step;
            m_left -= step;
            if (m_left == 0) NextPart();
        }
        return true;
    }

    // The packet once all of it is in: its deck's name, or why it is refused.
    bool Finish(std::string* deck, std::string* reason) const
    {
        if (!m_reason.empty()) return *reason = m_reason, false;
        if (m_total < k_header_size + 4 * k_num_parts) return *reason = "The deck is incomplete.", false;
        const std::string& raw = m_header;
        if (!Terminated(raw, 0, 64) || raw[271] != 0 || !Terminated(raw, 272, 32))
            return *reason = "The deck's names are damaged.", false;
        *deck = raw.substr(272, raw.find('\0', 272) - 272);
        if (deck->empty()) return *reason = "The deck has no name.", false;
        if (m_part == k_num_parts) return true;
        // Cut off in a part's length, or in a part.
        *reason = m_length_bytes < 4 ? "The deck is incomplete." : "The deck's pictures are damaged.";
        return false;
    }

    // Whether it stopped the inflating.
    bool Stopped() const { return !m_reason.empty(); }

  private:
    bool Stop(const char* reason)
    {
        m_reason = reason;
        return false;
    }

    void NextPart()
    {
        m_part++;
        m_length = 0;
        m_length_bytes = 0;
    }

    std::string m_header;
    size_t m_total = 0;
    int m_part = 0;
    uint32_t m_length = 0;
    int m_length_bytes = 0;
    size_t m_left = 0;
    std::string m_reason;
};
} // namespace

bool WebServiceReadDeckPacket(const std::string& packed, std::string* deck, std::string* reason)
{
    PacketReader reader;
    const bool whole =
        webcodec::InflatePieces(packed, [&](const char* bytes, size_t size) { return reader.Take(bytes, size); });
    if (!whole && !reader.Stopped()) return *reason = "The deck is damaged.", false;
    return reader.Finish(deck, reason);
}
