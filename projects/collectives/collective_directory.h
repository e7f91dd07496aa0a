/*
** projects/collectives/collective_directory.h
** The directory of a collective file: its stored files, one entry each,
** read from the file's chunks. The bytes come from outside, so every
** length is checked against what holds it before it is used.
*/
#pragma once

#include "qor/sysfile.h"
#include "qor/types.h"

#include <cstdint>
#include <string>
#include <vector>

/* One stored file: where its bytes lie and what the directory says of
   it (the exported type xpcentry). */
struct _xpcentry {
    std::string filename; // as stored
    std::string lookup;   // folded to lower case; what lookups compare
    uint32_t offset = 0, size = 0, type = 0, restype = 0, creator = 0;
    uint64_t flags = 0, resid = 0, version = 0, creatorversion = 0, compression = 0;
    uint64_t checksum = 0, moddate = 0;
    std::string resname, author, decryptor;
    // Where a same-named file lies on disk when a device's collective is
    // merged into its project, that file's date and size, and what the
    // merge does with it (2 until someone decides).
    int16_t diskfolder = 0;
    uint64_t diskmoddate = 0;
    uint32_t disksize = 0;
    int64_t mergeaction = 2;
};

namespace qor {

/* Bits of an entry's flags. */
enum : uint64_t {
    COLLENTRY_LOADATOPEN = 0x01,  // a patcher opened as a window with its collective
    COLLENTRY_HIDDEN = 0x02,      // never found by name
    COLLENTRY_LEGACY = 0x04,      // from an older resource-file collective
    COLLENTRY_EXTRACT = 0x08,     // copied to the collective's temporary folder
    COLLENTRY_MAIN = 0x10,        // answered when a file is asked for without a name
    COLLENTRY_LOWPRIORITY = 0x20, // a file found here does not end a search
};

using CollectiveEntry = ::_xpcentry;

/* Why a directory could not be read; the opener posts the code. */
enum : qerr {
    COLLDIR_ERR_HEADER = -1,   // no header chunk
    COLLDIR_ERR_SEEK = -2,     // the directory lies outside the file
    COLLDIR_ERR_CHUNK = -3,    // the directory chunk cannot be read
    COLLDIR_ERR_NOTDLST = -4,  // the directory chunk has another tag
    COLLDIR_ERR_MALFORMED = -5 // a chunk or field inside it is broken
};

/* Names, resource names, authors and decryptors are at most this long. */
constexpr size_t kCollectiveNameMax = 511;

/* A chunk inside a payload: its tag, where its own payload starts and how
   long that is. */
struct CollectiveChunk {
    uint32_t tag;
    const uint8_t *payload;
    size_t size;
};

/* A big-endian 32-bit number. */
uint32_t collective_be32(const uint8_t *p);
/* The next chunk of a payload at *pos, *pos moved past it; false when none
   is left (fewer than 8 bytes), with *malformed set when its length cannot
   be right. */
bool collective_nextchunk(const uint8_t *data, size_t size, size_t *pos, CollectiveChunk *out,
                          bool *malformed);

/* The directory offset from the 16-byte header chunk at the start. */
qerr collective_readheader(filehandle fh, uint64_t *offset);

/* Every entry of the directory, in file order; on failure a code above and
   no entries. With dump set, each step is posted to the console under
   the owner's address and name. */
qerr collective_loaddirectory(filehandle fh, std::vector<CollectiveEntry> &entries,
                              const void *owner, const char *name, bool dump);

/* The same over a directory chunk's payload already in memory. */
qerr collective_parsedirectory(const uint8_t *payload, size_t size,
                               std::vector<CollectiveEntry> &entries, bool dump);

} // namespace qor
