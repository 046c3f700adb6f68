// Unicode.cpp - the printable form of a name, over the library's reading of UTF-8.
#include "common/Unicode.h"

#include <cstdint>
#include <cstring>

namespace PtIOLite::Tools {

std::string Printable(std::string_view name) {
    std::string out;
    AppendPrintable(out, name);
    return out;
}

namespace {

// How many bytes from at on are printable ASCII, most of a name: looked at eight at a time
// while none of them is below 0x20 or from 0x7F on (a borrow or carry between the bytes of a
// word happens only beside such a byte, which is then found byte by byte).
std::size_t PlainBytes(std::string_view name, std::size_t at) {
    constexpr std::uint64_t Ones = 0x0101010101010101u;
    const std::size_t start = at;
    for (; name.size() - at >= 8; at += 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, name.data() + at, sizeof bytes);
        if (((bytes | (bytes + Ones) | (bytes - 0x20 * Ones)) & 0x80 * Ones) != 0)
            break;
    }
    while (at < name.size() && name[at] >= 0x20 && name[at] < 0x7F)
        ++at;
    return at - start;
}

} // namespace

void AppendPrintable(std::string& out, std::string_view name) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (std::size_t at = 0; at < name.size();) {
        // Printable ASCII goes as it is.
        if (const std::size_t plain = PlainBytes(name, at); plain != 0) {
            const std::size_t start = at;
            at += plain;
            out.append(name.data() + start, plain);
            continue;
        }
        const PtIOLite::Text::Utf8Sequence sequence = PtIOLite::Text::ReadUtf8Sequence(name, at, false);
        // Control characters would move the cursor, ring or recolour a terminal: they are shown
        // as their bytes like ill-formed ones.
        const bool shown = sequence.wellFormed && !PtIOLite::Text::IsControl(sequence.codePoint);
        for (std::size_t i = 0; i < sequence.length; ++i) {
            const auto byte = static_cast<unsigned char>(name[at + i]);
            if (shown) {
                out.push_back(static_cast<char>(byte));
            } else {
                out += "\\x";
                out.push_back(Hex[byte >> 4]);
                out.push_back(Hex[byte & 0x0F]);
            }
        }
        at += sequence.length;
    }
}

} // namespace PtIOLite::Tools
