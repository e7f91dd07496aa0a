/*
** files/search/path_cache_dump.cpp
** The cache's "dumppathcache" listing: each folder with its signature,
** its latest date and its files, and the signature itself, which changes
** whenever a file of the folder is added, removed, renamed, resized or
** touched.
*/
#include "core/utilities/c_edge.h"
#include "files/search/path_cache_record.h"
#include "qor/crypto.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/sysmem.h"
#include "qor/systime.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

using namespace qor;

namespace {

// The digest of no bytes at all: an empty folder's signature.
constexpr const char *kEmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";

// Takes one byte of the type code: for 0x54455854 a shift of 24 gives 0x54, 'T'. A zero byte
// becomes a space, so that no NUL gets into the posted line and the column keeps its width.
char type_char(uint32_t type, int shift) {
    const char c = char((type >> shift) & 0xFF);
    return c ? c : ' ';
}

void file_entry_dump(const CacheFile *file) {
    datetime d{};
    systime_secondstodate(file->moddate, &d);
    cpost("%10lu    '%c%c%c%c'    %4u-%02u-%02u %02u:%02u:%02u    %s\n",
          (unsigned long)file->size, type_char(file->type, 24), type_char(file->type, 16),
          type_char(file->type, 8), type_char(file->type, 0), d.year, d.month, d.day, d.hour,
          d.minute, d.second, file->name->name);
}

// Posts the values held in the entries and doesn't read the folder again, so the listing shows the
// cache's view even where the disk has moved on.
void folder_entry_dump(t_folder_entry *folder) {
    char signature[33];
    folder_entry_getsignature(folder, signature);
    char full[PATH_CHARS_MAX];
    if (path_topathname(folder->folder, "", full) != 0)
        full[0] = 0;
    datetime d{};
    systime_secondstodate(folder->date, &d);
    cpost("folder: %s    %4lu-%02lu-%02lu %02lu:%02lu:%02lu    %s\n", signature,
          (unsigned long)d.year, (unsigned long)d.month, (unsigned long)d.day,
          (unsigned long)d.hour, (unsigned long)d.minute, (unsigned long)d.second, full);
    for (const CacheFile *file : *folder->files)
        file_entry_dump(file);
    cpost("%s", std::string(76, '-').c_str());
}

} // namespace

namespace qor {

// Hashes one record per file, in list order, so the same files in another order give another
// signature. The caller's buffer must hold 33 bytes.
void folder_entry_getsignature(t_folder_entry *folder, char *signature) {
    // Set first, so the buffer holds a terminated string even when there are no files or hashing
    // fails.
    std::strcpy(signature, kEmptyDigest);
    edge([&] {
        std::string bytes;
        bytes.reserve(4096);
        // The extra 48 bytes leave room for two numbers of up to 20 digits each and the
        // terminator.
        char line[PATH_FILENAME_MAX + 48];
        for (const CacheFile *file : *folder->files) {
            const int n = std::snprintf(line, sizeof line, "%s%lu%lu", file->name->name,
                                        (unsigned long)file->moddate, (unsigned long)file->size);
            bytes.append(line, size_t(n > 0 ? n : 0));
            // The zero byte ends each file's record, keeping one file's size apart from the next
            // file's name.
            bytes.push_back('\0');
        }
        char *digest = nullptr;
        if (!bytes.empty() && md5_hash(bytes.data(), qlong(bytes.size()), &digest) == 0 && digest) {
            std::strncpy(signature, digest, 32);
            // strncpy adds no terminator when it copies a full 32 characters.
            signature[32] = 0;
        }
        sysmem_freeptr(digest);
    });
}

} // namespace qor

extern "C" void pathcache_fast_dump(t_pathcache_fast *cache) {
    if (!cache || !cache->tables)
        return;
    const CacheTables &t = *cache->tables;
    // The file count is that of distinct lower-cased names: "A.txt" and "a.txt" in two folders
    // count once, though both are listed below.
    cpost("pathcache_fast_dump: %d folders, %d files, and %d basenames\n", int(t.folders.size()),
          int(t.names.size()), int(t.bases.size()));
    // Walks the order list because the folder map has no dependable order of its own.
    for (int16_t id : t.order) {
        auto found = t.folders.find(id);
        if (found != t.folders.end())
            folder_entry_dump(found->second);
    }
}
