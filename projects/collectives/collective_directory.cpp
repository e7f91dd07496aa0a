/*
** projects/collectives/collective_directory.cpp
** Reading a collective's directory: the header chunk names where the
** directory lies, the "dlst" chunk there holds one "dire" chunk per stored
** file, and each "dire" holds the entry's fields. All integers are
** big-endian. The directory payload is read once into one buffer and
** walked in place; a chunk whose length runs past what holds it, a field
** too short for its value, or a name without its ending zero or longer
** than a name may be refuses the whole collective.
*/
#include "projects/collectives/collective_directory.h"

#include "qor/charset.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <cctype>
#include <cstring>
#include <ctime>

namespace qor {
namespace {

// Puts the first letter in the highest byte, the order collective_be32 gives, so a tag compares
// directly with a word from the file: "dire" is 0x64697265. The array reference takes only four
// letters and their ending zero, and constexpr lets the result be a case label.
constexpr uint32_t tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 |
           uint32_t(uint8_t(t[2])) << 8 | uint32_t(uint8_t(t[3]));
}


std::string tagtext(uint32_t code) {
    // A zero code would become four zero characters, which %s prints as nothing.
    if (!code)
        return "<zero>";
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += char(code >> shift & 0xff);
    return s;
}

bool read_u32(const CollectiveChunk &c, uint64_t *value) {
    // A longer field is accepted and its bytes after the fourth are ignored; *value is left alone
    // on failure.
    if (c.size < 4)
        return false;
    *value = collective_be32(c.payload);
    return true;
}

// A string field: the text up to its zero, which must lie in the field.
bool read_string(const CollectiveChunk &c, std::string *value) {
    // The search is bounded by the field, so a missing zero is noticed without reading beyond it.
    // An empty field has no zero either and is refused, while a lone zero gives an empty string.
    const void *zero = std::memchr(c.payload, 0, c.size);
    if (!zero)
        return false;
    const size_t n = size_t(static_cast<const uint8_t *>(zero) - c.payload);
    // The ending zero isn't counted: 511 bytes pass, 512 are refused.
    if (n > kCollectiveNameMax)
        return false;
    value->assign(reinterpret_cast<const char *>(c.payload), n);
    // Names made elsewhere may hold decomposed letters; lookups compare
    // composed ones.
    char *conformed = nullptr;
    qlong conformed_size = 0;
    // When conforming fails, the text stays as stored and the field still counts as read.
    if (qorstring_conform(value->c_str(), qlong(n), &conformed, &conformed_size) && conformed) {
        *value = conformed;
        sysmem_freeptr(conformed);
    }
    return true;
}

std::string lowercase(const std::string &s) {
    std::string out(s);
    // Through unsigned char, since tolower is undefined for the negative values that bytes above
    // 0x7f have where char is signed.
    for (char &ch : out)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// Seconds since 1904 in local time, as month/day/year, h:m:s.
void dump_date(uint64_t moddate) {
    // Without this test a zero count would print as a date in 1904.
    if (!moddate) {
        cpost("  file mod date is zero\n");
        return;
    }
    // The count is of local time already: broken down as if it were UTC.
    constexpr int64_t k1904to1970 = 2082844800;
    // Subtracted as signed numbers, so a date before 1970 goes negative instead of wrapping:
    // 2082844801 gives 1, one second into 1970.
    const time_t t = time_t(int64_t(moddate) - k1904to1970);
    struct tm parts {};
    gmtime_r(&t, &parts);
    cpost("  file mod date: %d/%d/%d, %d:%d:%d\n", parts.tm_mon + 1, parts.tm_mday,
          parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

// The dump's line for a field just read into the entry.
void dump_field(uint32_t t, const CollectiveEntry &e) {
    // Prints from the entry, not the chunk, so read_field must have run first. Names appear
    // conformed, but a type appears as stored, since read_entry exchanges "xcfm" only after its
    // loop.
    switch (t) {
    case tag("type"): cpost("  filetype: %s\n", tagtext(e.type).c_str()); break;
    case tag("fnam"): cpost("  filename: %s\n", e.filename.c_str()); break;
    case tag("sz32"): cpost("  size: %ld\n", long(e.size)); break;
    case tag("of32"): cpost("  offset: %ld\n", long(e.offset)); break;
    case tag("vers"):
        if (e.version)
            cpost("  version: %ld\n", long(e.version));
        break;
    case tag("cksm"): cpost("  checksum: %ld\n", long(e.checksum)); break;
    case tag("rsrc"): cpost("  resource type: %s\n", tagtext(e.restype).c_str()); break;
    case tag("rsid"): cpost("  resource id: %d\n", int(e.resid)); break;
    case tag("rnam"): cpost("  resource name: %s\n", e.resname.c_str()); break;
    case tag("auth"): cpost("  author info: %s\n", e.author.c_str()); break;
    case tag("crea"): cpost("  creator type: %s\n", tagtext(e.creator).c_str()); break;
    case tag("cvrs"): cpost("  creator version: %d\n", int(e.creatorversion)); break;
    case tag("flag"):
        if (e.flags)
            cpost("  item flags: %lx\n", static_cast<unsigned long>(e.flags));
        break;
    case tag("comp"):
        cpost("  compression data: %lx\n", static_cast<unsigned long>(e.compression));
        break;
    case tag("dcpt"): cpost("  decryptor name: %s\n", e.decryptor.c_str()); break;
    case tag("mdat"): dump_date(e.moddate); break;
    default: break;
    }
}

// One field of a "dire" chunk into its entry; unknown tags are ignored.
bool read_field(const CollectiveChunk &f, CollectiveEntry &e) {
    uint64_t v = 0;
    switch (f.tag) {
    case tag("fnam"):
        if (!read_string(f, &e.filename))
            return false;
        // Folded from the conformed name, so it must follow read_string.
        e.lookup = lowercase(e.filename);
        return true;
    case tag("rnam"):
        return read_string(f, &e.resname);
    case tag("auth"):
        return read_string(f, &e.author);
    case tag("dcpt"):
        return read_string(f, &e.decryptor);
    default:
        break;
    }
    // Each row sets exactly one of the two member pointers, matching the width of the entry's
    // field; the other is null.
    struct Slot {
        uint32_t tag;
        uint64_t CollectiveEntry::*wide;
        uint32_t CollectiveEntry::*narrow;
    };
    static const Slot slots[] = {
        {tag("type"), nullptr, &CollectiveEntry::type},
        {tag("sz32"), nullptr, &CollectiveEntry::size},
        {tag("of32"), nullptr, &CollectiveEntry::offset},
        {tag("rsrc"), nullptr, &CollectiveEntry::restype},
        {tag("crea"), nullptr, &CollectiveEntry::creator},
        {tag("vers"), &CollectiveEntry::version, nullptr},
        {tag("rsid"), &CollectiveEntry::resid, nullptr},
        {tag("cvrs"), &CollectiveEntry::creatorversion, nullptr},
        {tag("comp"), &CollectiveEntry::compression, nullptr},
        {tag("cksm"), &CollectiveEntry::checksum, nullptr},
        {tag("flag"), &CollectiveEntry::flags, nullptr},
        {tag("mdat"), &CollectiveEntry::moddate, nullptr},
    };
    for (const Slot &s : slots) {
        if (s.tag != f.tag)
            continue;
        if (!read_u32(f, &v))
            return false;
        // The value came from four bytes, so narrowing it loses nothing and a wide field gets a
        // zero upper half.
        if (s.wide)
            e.*s.wide = v;
        else
            e.*s.narrow = uint32_t(v);
        return true;
    }
    return true;
}

// Fields may come in any order, and a repeated one overwrites the earlier. On failure the entry
// may be partly filled, so the caller must drop it.
bool read_entry(const CollectiveChunk &dire, CollectiveEntry &e, bool dump) {
    size_t pos = 0;
    bool malformed = false;
    CollectiveChunk f{};
    while (collective_nextchunk(dire.payload, dire.size, &pos, &f, &malformed)) {
        if (!read_field(f, e))
            return false;
        if (dump)
            dump_field(f.tag, e);
    }
    // The walk stops with the same false at its end and at a broken length; only this flag tells
    // them apart.
    if (malformed)
        return false;
    // Old code-fragment objects are known by their newer type.
    if (e.type == tag("xcfm"))
        e.type = tag("iLaF");
    return true;
}

bool read_exact(filehandle fh, void *bytes, qlong count) {
    qlong n = count;
    // A read that reports fewer bytes than asked for fails too, even without an error code.
    return sysfile_read(fh, &n, bytes) == QERR_NONE && n == count;
}

} // namespace

qerr collective_parsedirectory(const uint8_t *payload, size_t size,
                               std::vector<CollectiveEntry> &entries, bool dump) {
    entries.clear();
    size_t pos = 0;
    bool malformed = false;
    CollectiveChunk c{};
    while (collective_nextchunk(payload, size, &pos, &c, &malformed)) {
        if (dump)
            cpost("--- chunk type %s:\n", tagtext(c.tag).c_str());
        // Other chunks need no skipping here, as collective_nextchunk has already moved pos past
        // them.
        if (c.tag != tag("dire"))
            continue;
        // A new entry on each pass, so a field missing from one "dire" keeps its default instead
        // of the previous entry's value.
        CollectiveEntry e;
        if (!read_entry(c, e, dump)) {
            entries.clear();
            return COLLDIR_ERR_MALFORMED;
        }
        if (dump)
            cpost("-------\n");
        entries.push_back(std::move(e));
    }
    if (malformed) {
        entries.clear();
        return COLLDIR_ERR_MALFORMED;
    }
    return QERR_NONE;
}

uint32_t collective_be32(const uint8_t *p) {
    // Reading byte by byte needs no alignment and doesn't depend on the host's byte order. The
    // caller must make sure four bytes are there.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool collective_nextchunk(const uint8_t *data, size_t size, size_t *pos, CollectiveChunk *out,
                          bool *malformed) {
    // The first test keeps the subtraction from wrapping. A tail of one to seven bytes ends the
    // walk without counting as malformed.
    if (*pos >= size || size - *pos < 8)
        return false;
    const uint32_t length = collective_be32(data + *pos + 4);
    // The length includes the 8-byte header. With 20 bytes at position 0, a length of 12 gives a
    // 4-byte payload and moves on to 12, where 8 is an empty chunk and 9 is malformed. Refusing
    // less than 8 also keeps a zero length from holding the walk in place. The flag is set but
    // never cleared, so callers start it at false.
    if (length < 8 || length > size - *pos) {
        *malformed = true;
        return false;
    }
    *out = {collective_be32(data + *pos), data + *pos + 8, size_t(length) - 8};
    *pos += length;
    return true;
}

qerr collective_readheader(filehandle fh, uint64_t *offset) {
    // The offset is the 64-bit number in the last eight bytes, high half first: words 1 and 16
    // give 4294967312.
    uint8_t header[16];
    if (!fh || !offset || sysfile_setpos(fh, SYSFILE_FROMSTART, 0) != QERR_NONE ||
        !read_exact(fh, header, 16))
        return COLLDIR_ERR_HEADER;
    *offset = uint64_t(collective_be32(header + 8)) << 32 | collective_be32(header + 12);
    return QERR_NONE;
}

qerr collective_loaddirectory(filehandle fh, std::vector<CollectiveEntry> &entries,
                              const void *owner, const char *name, bool dump) {
    entries.clear();
    const unsigned long addr = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(owner));
    if (!name)
        name = "";
    uint64_t offset = 0;
    qerr err = collective_readheader(fh, &offset);
    if (err != QERR_NONE) {
        if (dump)
            cpost("xpcoll %lx (%s) error %d getting header\n", addr, name, int(err));
        return err;
    }
    if (dump)
        cpost("xpcoll %lx (%s) reading directory: starts at offset %ld\n", addr, name,
              long(offset));
    qlong eof = 0;
    // The order matters: eof must be known not to be negative before its cast, and offset not
    // beyond it before the subtraction. In a 100-byte file the last offset accepted is 92, which
    // just leaves room for a chunk header.
    if (sysfile_geteof(fh, &eof) != QERR_NONE || eof < 0 || offset > uint64_t(eof) ||
        uint64_t(eof) - offset < 8 ||
        sysfile_setpos(fh, SYSFILE_FROMSTART, qlong(offset)) != QERR_NONE) {
        if (dump)
            cpost("xpcoll %lx (%s) error %d seeking to %ld\n", addr, name,
                  int(COLLDIR_ERR_SEEK), long(offset));
        return COLLDIR_ERR_SEEK;
    }
    uint8_t head[8];
    // The lower bound also keeps the payload size below, length minus 8, from wrapping.
    if (!read_exact(fh, head, 8) || collective_be32(head + 4) < 8 ||
        collective_be32(head + 4) > uint64_t(eof) - offset) {
        if (dump)
            cpost("xpcoll %lx (%s) error %d getting directory chunk\n", addr, name,
                  int(COLLDIR_ERR_CHUNK));
        return COLLDIR_ERR_CHUNK;
    }
    // Tested after the length, so a chunk wrong in both reports COLLDIR_ERR_CHUNK.
    if (collective_be32(head) != tag("dlst")) {
        if (dump)
            cpost("the first chunk is %s, not dlst, bailing\n",
                  tagtext(collective_be32(head)).c_str());
        return COLLDIR_ERR_NOTDLST;
    }
    // The length was checked against the file above, so this allocation
    // is never larger than the file itself.
    std::vector<uint8_t> payload(collective_be32(head + 4) - 8);
    // A "dlst" of length 8 has no payload: nothing is read, and the result is success with no
    // entries.
    if (!payload.empty() && !read_exact(fh, payload.data(), qlong(payload.size())))
        return COLLDIR_ERR_CHUNK;
    // The buffer need only last for this call, since entries hold their own copies of the strings.
    err = collective_parsedirectory(payload.data(), payload.size(), entries, dump);
    if (dump && err == QERR_NONE)
        cpost("---- end of directory for %lx (%s)\n", addr, name);
    return err;
}

} // namespace qor
