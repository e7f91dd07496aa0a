/*
** files/paths/path_table.cpp
** The folder table behind path ids: slots of folder records grown as
** folders become known, each id given once for the life of the process
** (only a folder the process made for itself and deleted gives its back);
** names resolved through it, and the operations on named files inside a
** folder.
*/
#include "core/memory/alloc_failure.h"
#include "core/utilities/c_edge.h"
#include "files/paths/path_internal.h"
#include "files/paths/path_object.h"
#include "files/paths/paths_hooks.h"
#include "files/handles/sysfile_internal.h"
#include "platform/files/file_calls.h"
#include "qor/post.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace qor {
namespace {

// Slot i holds the record of id -i; slot 0 is never used.
struct FolderTable {
    PathObject **slots;
    qlong size;
    qlong highest;
};

std::mutex g_table_lock;
FolderTable g_table = {nullptr, 0, 0};
// Records by key, so that a known folder is found by its interned key
// alone; the slots stay the table of record.
std::unordered_multimap<symbol *, int16_t> *const g_by_key =
    new std::unordered_multimap<symbol *, int16_t>;

// Needs the lock held.
qerr table_resize(qlong slots) {
    assert(slots > g_table.size);
    if (alloc_should_fail())
        return QERR_GENERIC;
    auto *grown = static_cast<PathObject **>(std::calloc(size_t(slots), sizeof(PathObject *)));
    if (!grown)
        return QERR_GENERIC;
    if (g_table.slots)
        std::memcpy(grown, g_table.slots, size_t(g_table.size) * sizeof(PathObject *));
    std::free(g_table.slots);
    g_table.slots = grown;
    g_table.size = slots;
    return QERR_NONE;
}

// Needs the lock held.
int16_t find_locked(const PathObject &p) {
    const auto [first, last] = g_by_key->equal_range(p.key);
    int16_t found = 0;
    for (auto it = first; it != last; ++it) {
        const PathObject *record = g_table.slots[-qlong(it->second)];
        if (platformref_same(record->ref, p.ref) && (found == 0 || it->second > found))
            found = it->second;
    }
    return found;
}

// Needs the lock held. The first empty slot, growing the table when
// none is; 0 when it cannot grow.
qlong free_slot_locked() {
    if (!g_table.slots && table_resize(path_table_initial_slots) != QERR_NONE)
        return 0;
    for (;;) {
        for (qlong i = 1; i < g_table.size; ++i)
            if (!g_table.slots[i])
                return i;
        if (g_table.size >= path_table_max_slots)
            return 0;
        const qlong grown = std::min(g_table.size + path_table_growth, path_table_max_slots);
        if (table_resize(grown) != QERR_NONE)
            return 0;
    }
}

// Needs the lock held.
int16_t insert_locked(PathObject &p) {
    const qlong slot = free_slot_locked();
    if (!slot)
        return 0;
    auto *record = new (std::nothrow) PathObject;
    if (!record)
        return 0;
    p.id = static_cast<int16_t>(-slot);
    *record = p;
    g_table.slots[slot] = record;
    if (slot > g_table.highest)
        g_table.highest = slot;
    g_by_key->emplace(record->key, record->id);
    return p.id;
}

// The name and key of a record, from its reference.
void fill_key(PathObject &p) {
    if (p.key)
        return;
    if (p.name.empty())
        p.name = p.ref.native;
    p.key = pathobject_revlowerhash(p.name.c_str());
}

} // namespace

qerr path_allocate_internal(qlong slots, bool lock) {
    if (slots <= 0 || slots > path_table_max_slots)
        return QERR_GENERIC;
    std::unique_lock<std::mutex> guard(g_table_lock, std::defer_lock);
    if (lock)
        guard.lock();
    if (slots <= g_table.size)
        return QERR_NONE;
    return edge(QERR_GENERIC, [&] { return table_resize(slots); });
}

const PathObject *path_indexlookup(int16_t id) {
    if (id == 0)
        id = path_getdefault();
    if (id >= 0)
        return nullptr;
    const qlong slot = -qlong(id);
    std::lock_guard<std::mutex> guard(g_table_lock);
    if (slot >= g_table.size)
        return nullptr;
    const PathObject *record = g_table.slots[slot];
    if (!record)
        cpost("path_indexlookup: NULL pointer at %d", int(slot));
    return record;
}

bool path_lookupcopy(int16_t id, PathObject &out) {
    const PathObject *record = path_indexlookup(id);
    if (!record)
        return false;
    return edge(false, [&] {
        out = *record;
        return true;
    });
}

int16_t pathobject_lookup(PathObject &p) {
    return edge(int16_t(0), [&] {
        fill_key(p);
        std::lock_guard<std::mutex> guard(g_table_lock);
        p.id = g_table.slots ? find_locked(p) : 0;
        return p.id;
    });
}

int16_t path_newfrompathobject(PathObject &p) {
    return edge(int16_t(0), [&] {
        fill_key(p);
        std::lock_guard<std::mutex> guard(g_table_lock);
        return insert_locked(p);
    });
}

// The look-up and the insertion share one critical section, so two
// threads entering the same new folder get the same id.
int16_t pathobject_genpath_dir(PathObject &p) {
    if (p.id)
        return p.id;
    return edge(int16_t(0), [&] {
        fill_key(p);
        std::lock_guard<std::mutex> guard(g_table_lock);
        if (g_table.slots && (p.id = find_locked(p)) != 0)
            return p.id;
        return insert_locked(p);
    });
}

qlong path_tablesize() {
    std::lock_guard<std::mutex> guard(g_table_lock);
    return g_table.size;
}

qlong path_tablehighest() {
    std::lock_guard<std::mutex> guard(g_table_lock);
    return g_table.highest;
}

qlong path_tablecount() {
    std::lock_guard<std::mutex> guard(g_table_lock);
    qlong count = 0;
    for (qlong i = 1; i < g_table.size; ++i)
        count += g_table.slots[i] != nullptr;
    return count;
}

void path_release(int16_t id) {
    if (id >= 0)
        return;
    const qlong slot = -qlong(id);
    std::lock_guard<std::mutex> guard(g_table_lock);
    if (slot >= g_table.size || !g_table.slots[slot])
        return;
    PathObject *record = g_table.slots[slot];
    const auto [first, last] = g_by_key->equal_range(record->key);
    for (auto it = first; it != last; ++it)
        if (it->second == id) {
            g_by_key->erase(it);
            break;
        }
    g_table.slots[slot] = nullptr;
    while (g_table.highest > 0 && !g_table.slots[g_table.highest])
        g_table.highest--;
    delete record;
}

int16_t path_idofnative(const std::string &native) {
    PathObject p;
    if (pathobject_fromnative(&p, native) != QERR_NONE)
        return 0;
    return pathobject_genpath_dir(p);
}

// Without room for the full name nothing resolves, which every entry that
// resolves a name already answers as "not found".
bool path_resolve(int16_t path, const char *name, std::string &out) {
    if (!name)
        name = "";
    // With a folder id the name is one item of that folder, as the
    // platform's own references are: a name from a document cannot reach
    // outside it through a separator, "." or "..".
    if (path != 0 && (std::strchr(name, '/') || std::strcmp(name, ".") == 0 ||
                      std::strcmp(name, "..") == 0))
        return false;
    if (name[0] == '/')
        return edge(false, [&] {
            out = path_composed("", name);
            return true;
        });
    const PathObject *record = path_indexlookup(path);
    if (!record)
        return false;
    return edge(false, [&] {
        out = record->ref.native;
        if (name[0]) {
            if (out.empty() || out.back() != '/')
                out += '/';
            out += path_composed(out, name);
        }
        return true;
    });
}

} // namespace qor

using namespace qor;

extern "C" {

qlong path_exists(int16_t path, const char *name) {
    std::string full;
    struct stat st;
    return path_resolve(path, name, full) && file_calls().stat(full.c_str(), &st) == 0 ? 1 : 0;
}

qerr path_createsysfile(const char *name, int16_t path, uint32_t, filehandle *fh) {
    if (fh)
        *fh = nullptr;
    std::string full;
    if (!fh || !name || !name[0])
        return file_error_set(SYSFILE_ERR_PARAM);
    if (!path_resolve(path, name, full))
        return file_error_set(SYSFILE_ERR_NOTFOUND);
    bool made = false;
    int fd = path_createnative(full, &made);
    if (fd < 0)
        return file_error_set(file_error_from_errno(errno));
    *fh = sysfile_adopt(fd);
    if (*fh)
        return file_error_set(QERR_NONE);
    // A failed creation leaves no empty file behind for the caller to trip on.
    if (made)
        file_calls().unlink(full.c_str());
    return file_error_set(SYSFILE_ERR_IO);
}

qerr path_opensysfile(const char *name, int16_t path, filehandle *fh, qlong perm) {
    if (fh)
        *fh = nullptr;
    std::string full;
    if (!fh || !name || !name[0])
        return file_error_set(SYSFILE_ERR_PARAM);
    // A positive id is a volume: its files are stored in a collective.
    if (path > 0) {
        auto open = qor::paths_hooks().collective_openfile;
        return file_error_set(open ? open(name, path, fh, perm) : qerr(SYSFILE_ERR_NOTFOUND));
    }
    if (!path_resolve(path, name, full))
        return file_error_set(SYSFILE_ERR_NOTFOUND);
    const int mode = perm == PATH_RW_PERM ? O_RDWR : perm == PATH_WRITE_PERM ? O_WRONLY : O_RDONLY;
    int fd = file_calls().open(full.c_str(), mode | O_CLOEXEC, 0);
    if (fd < 0)
        return file_error_set(file_error_from_errno(errno));
    struct stat st;
    if (file_calls().fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        file_calls().close(fd);
        return file_error_set(SYSFILE_ERR_NOTAFILE);
    }
    *fh = sysfile_adopt(fd);
    return file_error_set(*fh ? qerr(QERR_NONE) : qerr(SYSFILE_ERR_IO));
}

qerr path_deletefile(const char *name, int16_t path) {
    std::string full;
    if (!name || !name[0] || !path_resolve(path, name, full))
        return QERR_GENERIC;
    return file_calls().unlink(full.c_str()) == 0 ? QERR_NONE : QERR_GENERIC;
}

qerr path_overwritefile(const char *tmpname, int16_t path, const char *finalname, uint32_t) {
    if (!tmpname || !finalname)
        return SYSFILE_ERR_PARAM;
    if (std::strcmp(tmpname, finalname) == 0)
        return QERR_NONE;
    std::string from, to;
    if (!path_resolve(path, tmpname, from) || !path_resolve(path, finalname, to)) {
        error("%s: error %d renaming file", finalname, int(SYSFILE_ERR_NOTFOUND));
        return SYSFILE_ERR_NOTFOUND;
    }
    struct stat st;
    if (file_calls().stat(to.c_str(), &st) == 0) {
        if (file_calls().access(to.c_str(), W_OK) != 0) {
            error("%s: file is read-only", finalname);
            return SYSFILE_ERR_READONLY;
        }
        // The replacement keeps the permissions the user gave the file.
        file_calls().chmod(from.c_str(), st.st_mode & 07777);
    }
    if (file_calls().rename(from.c_str(), to.c_str()) != 0) {
        qerr code = file_error_from_errno(errno);
        error("%s: error %d renaming file", finalname, int(code));
        return code;
    }
    return QERR_NONE;
}

} // extern "C"
