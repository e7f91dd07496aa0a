#pragma once
// The chunks of a device document as tests write and read them: a
// four-letter tag, a little-endian 32-bit length and that many bytes.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qor::test {

inline std::string device_chunk(const char *tag, const std::string &body) {
    const auto n = uint32_t(body.size());
    std::string out(tag, 4);
    for (int i = 0; i < 4; i++)
        out += char((n >> (8 * i)) & 0xff);
    return out + body;
}

// The chunks in file order as (tag, bytes); a chunk running past the end
// ends the list, and *whole tells whether the chunks filled the bytes.
inline std::vector<std::pair<std::string, std::string>> device_chunks(const std::string &bytes,
                                                                      bool *whole = nullptr) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        uint32_t n = 0;
        for (int i = 0; i < 4; i++)
            n |= uint32_t(uint8_t(bytes[at + 4 + size_t(i)])) << (8 * i);
        if (at + 8 + n > bytes.size())
            break;
        out.emplace_back(bytes.substr(at, 4), bytes.substr(at + 8, n));
        at += 8 + n;
    }
    if (whole)
        *whole = at == bytes.size();
    return out;
}

} // namespace qor::test
