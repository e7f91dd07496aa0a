/*
** tests/projects/archive/zip_bytes.h
** A small zip writer for the archive tests: stored entries with any name
** bytes, Unix modes (so link entries), and sizes that may lie.
*/
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace qor::test::archive {

// Builds a zip archive in memory from raw entries, without checking names or sizes, so a test can
// produce one that a normal tool would not. For each entry, zip_bytes appends a local header with
// its data to the output and a matching record to a separate directory, which follows all the data
// and is closed by the end record. write_zip puts the result in a file.
struct RawEntry {
    std::string name, data;
    uint32_t mode = 0100644;      // a regular file
    int64_t declared_size = -1;  // -1: the true size
};

inline uint32_t crc32_of(const std::string &s) {
    uint32_t c = 0xFFFFFFFFu;
    // The unsigned type matters: a sign-extended byte of 0x80 or more would flip the upper bits of
    // the sum.
    for (unsigned char b : s) {
        c ^= b;
        for (int k = 0; k < 8; k++)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

inline std::string zip_bytes(const std::vector<RawEntry> &entries) {
    std::string out, directory;
    auto u16 = [](std::string &s, uint32_t v) { s += char(v & 0xFF); s += char((v >> 8) & 0xFF); };
    auto u32 = [&](std::string &s, uint32_t v) { u16(s, v & 0xFFFF); u16(s, v >> 16); };
    for (const RawEntry &e : entries) {
        const uint32_t offset = uint32_t(out.size()), crc = crc32_of(e.data);
        const uint32_t size = uint32_t(e.data.size());
        // Only the uncompressed size can lie; the stored size stays true, so readers still find
        // the next header.
        const uint32_t declared = e.declared_size < 0 ? size : uint32_t(e.declared_size);
        u32(out, 0x04034b50); u16(out, 10); u16(out, 0); u16(out, 0); u16(out, 0); u16(out, 0);
        u32(out, crc); u32(out, size); u32(out, declared);
        u16(out, uint32_t(e.name.size())); u16(out, 0);
        out += e.name;
        out += e.data;
        // The high byte 3 of 0x031E says Unix, which makes the upper half of the external
        // attributes a file mode.
        u32(directory, 0x02014b50); u16(directory, 0x031E); u16(directory, 10); u16(directory, 0);
        u16(directory, 0); u16(directory, 0); u16(directory, 0);
        u32(directory, crc); u32(directory, size); u32(directory, declared);
        u16(directory, uint32_t(e.name.size())); u16(directory, 0); u16(directory, 0);
        u16(directory, 0); u16(directory, 0); u32(directory, e.mode << 16); u32(directory, offset);
        directory += e.name;
    }
    const uint32_t at = uint32_t(out.size());
    out += directory;
    u32(out, 0x06054b50); u16(out, 0); u16(out, 0);
    u16(out, uint32_t(entries.size())); u16(out, uint32_t(entries.size()));
    u32(out, uint32_t(directory.size())); u32(out, at); u16(out, 0);
    return out;
}

inline void write_zip(const std::string &file, const std::vector<RawEntry> &entries) {
    std::ofstream(file, std::ios::binary) << zip_bytes(entries);
}

} // namespace qor::test::archive
