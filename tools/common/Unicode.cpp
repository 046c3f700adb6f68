// Unicode.cpp - the printable form of a name, over the library's reading of UTF-8.
#include "common/Unicode.h"

namespace PtIOLite::Tools {

std::string Printable(std::string_view name) {
    std::string out;
    AppendPrintable(out, name);
    return out;
}

void AppendPrintable(std::string& out, std::string_view name) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    out.reserve(out.size() + name.size());
    for (std::size_t at = 0; at < name.size();) {
        // Printable ASCII, most of a name, goes as it is.
        const auto plain = [](char c) { return c >= 0x20 && c < 0x7F; };
        if (plain(name[at])) {
            const std::size_t start = at;
            while (at < name.size() && plain(name[at]))
                ++at;
            out.append(name, start, at - start);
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
