#pragma once
// Collective files made byte by byte for the tests: the header chunk, the
// stored files' bytes, and the directory with one "dire" chunk per entry,
// all big-endian, so that a test can also break any part of them.

#include <cstdint>
#include <string>
#include <vector>

namespace qor::test {

inline std::string be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16 & 0xff), char(v >> 8 & 0xff), char(v & 0xff)};
}

inline std::string chunk(const char *tag, const std::string &payload) {
    return std::string(tag, 4) + be32(uint32_t(payload.size() + 8)) + payload;
}

inline std::string field32(const char *tag, uint32_t v) { return chunk(tag, be32(v)); }

// A string field: the text, its zero and zeros up to a multiple of four.
inline std::string fieldstr(const char *tag, const std::string &text) {
    std::string payload = text + '\0';
    while (payload.size() % 4)
        payload += '\0';
    return chunk(tag, payload);
}

inline uint32_t code(const char *type) {
    return uint32_t(uint8_t(type[0])) << 24 | uint32_t(uint8_t(type[1])) << 16 |
           uint32_t(uint8_t(type[2])) << 8 | uint32_t(uint8_t(type[3]));
}

struct StoredFile {
    std::string name;
    const char *type;
    std::string bytes;
    uint32_t flags = 0;
    uint32_t moddate = 0;
};

// The "dire" fields of one entry in the order a writer emits them.
inline std::string dire(const StoredFile &f, uint32_t offset) {
    return chunk("dire", field32("type", code(f.type)) + fieldstr("fnam", f.name) +
                             field32("sz32", uint32_t(f.bytes.size())) + field32("of32", offset) +
                             field32("vers", 0) + field32("flag", f.flags) + field32("mdat", f.moddate));
}

// A whole collective holding the files in order.
inline std::string collective(const std::vector<StoredFile> &files) {
    std::string data, entries;
    for (const StoredFile &f : files) {
        entries += dire(f, uint32_t(16 + data.size()));
        data += f.bytes;
    }
    const uint64_t directory = 16 + data.size();
    return chunk("wq@c", be32(uint32_t(directory >> 32)) + be32(uint32_t(directory))) + data +
           chunk("dlst", entries);
}

// A collective whose directory payload is given as it is.
inline std::string with_directory(const std::string &data, const std::string &payload,
                                  const char *tag = "dlst") {
    const uint64_t directory = 16 + data.size();
    return chunk("wq@c", be32(uint32_t(directory >> 32)) + be32(uint32_t(directory))) + data +
           chunk(tag, payload);
}

} // namespace qor::test
