/*
** projects/archive/archive_entries.cpp
** Reading a zip archive's central directory from its bytes, and the
** checks every extraction passes before it writes anything.
**
** Format read: the end record (signature 0x06054b50, 22 bytes plus a
** comment of at most 65535) at the end of the file gives the entry count
** (offset 10), the directory's size (12) and offset (16). Each directory
** record (signature 0x02014b50, 46 bytes) holds the maker's system (byte
** 5; 3 is Unix), the uncompressed size (24), the name, extra and comment
** lengths (28, 30, 32) and the external attributes (38; for Unix the
** file mode in the upper 16 bits), followed by the name. Archives that
** need the 64-bit extension are refused: their sizes cannot be checked
** here, and so are names that are not UTF-8.
*/
#include "projects/archive/archive_entries.h"

#include <algorithm>

namespace qor::archive {
namespace {

uint32_t u16(const std::vector<uint8_t> &b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
uint32_t u32(const std::vector<uint8_t> &b, size_t at) { return u16(b, at) | u16(b, at + 2) << 16; }

// Names are read as UTF-8 everywhere after this; other bytes are refused
// here rather than guessed at.
bool valid_utf8(const std::string &s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!n || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; k++)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        i += n;
    }
    return true;
}

constexpr uint32_t kEndSignature = 0x06054b50, kEntrySignature = 0x02014b50;
constexpr size_t kEndSize = 22, kEntrySize = 46;

} // namespace

bool read_entries(const std::vector<uint8_t> &bytes, std::vector<Entry> &out, std::string &why) {
    out.clear();
    if (bytes.size() < kEndSize) {
        why = "not a zip archive";
        return false;
    }
    size_t end = bytes.size() - kEndSize;
    const size_t lowest = bytes.size() > kEndSize + 0xFFFF ? bytes.size() - kEndSize - 0xFFFF : 0;
    while (u32(bytes, end) != kEndSignature) {
        if (end == lowest) {
            why = "not a zip archive";
            return false;
        }
        --end;
    }
    const uint32_t count = u16(bytes, end + 10), size = u32(bytes, end + 12), offset = u32(bytes, end + 16);
    if (count == 0xFFFF || size == 0xFFFFFFFF || offset == 0xFFFFFFFF) {
        why = "64-bit archives are not read";
        return false;
    }
    if (uint64_t(offset) + size > end) {
        why = "directory outside the archive";
        return false;
    }
    size_t at = offset;
    for (uint32_t i = 0; i < count; i++) {
        if (at + kEntrySize > uint64_t(offset) + size || u32(bytes, at) != kEntrySignature) {
            why = "damaged directory";
            return false;
        }
        const size_t name_length = u16(bytes, at + 28), extra = u16(bytes, at + 30), comment = u16(bytes, at + 32);
        if (at + kEntrySize + name_length + extra + comment > uint64_t(offset) + size) {
            why = "damaged directory";
            return false;
        }
        Entry e;
        e.name.assign(reinterpret_cast<const char *>(bytes.data() + at + kEntrySize), name_length);
        e.size = u32(bytes, at + 24);
        if (e.size == 0xFFFFFFFF || u32(bytes, at + 20) == 0xFFFFFFFF || u32(bytes, at + 42) == 0xFFFFFFFF) {
            why = "64-bit archives are not read";
            return false;
        }
        if (!valid_utf8(e.name)) {
            why = "an entry name is not UTF-8";
            return false;
        }
        const uint32_t mode = u32(bytes, at + 38) >> 16;
        e.link = bytes[at + 5] == 3 && (mode & 0170000) == 0120000;
        out.push_back(std::move(e));
        at += kEntrySize + name_length + extra + comment;
    }
    return true;
}

bool name_is_safe(const std::string &name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    // "C:" and "Volume:" prefixes name another root.
    if (name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t slash = std::min(name.find('/', start), name.size());
        if (name.compare(start, slash - start, "..") == 0 && slash - start == 2)
            return false;
        start = slash + 1;
    }
    return true;
}

std::string first_unsafe(const std::vector<Entry> &entries) {
    for (const Entry &e : entries)
        if (!name_is_safe(e.name))
            return e.name.empty() ? std::string("(empty name)") : e.name;
    return {};
}

bool single_top(const std::vector<Entry> &entries, std::string &top) {
    top.clear();
    bool under_one = !entries.empty(), file_at_top = false;
    std::string first;
    for (const Entry &e : entries) {
        const size_t slash = e.name.find('/');
        if (slash == std::string::npos) {
            file_at_top = true;
            under_one = false;
            continue;
        }
        const std::string head = e.name.substr(0, slash);
        if (first.empty())
            first = head;
        else if (head != first)
            under_one = false;
    }
    if (under_one) {
        top = first;
        return true;
    }
    // Loose files at the top: the archive holds a folder's contents.
    return file_at_top;
}

} // namespace qor::archive
