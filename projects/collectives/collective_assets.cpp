/*
** projects/collectives/collective_assets.cpp
** The files of a collective that must exist as real files: Java files,
** zipped folders and the entries flagged for it are copied into a
** temporary folder of the collective's own, inside one folder made for
** all collectives at start-up, and an index over that folder and its
** subfolders finds them from then on. Names come from outside bytes:
** only a plain name (no folder part, not "." or "..") is ever made into
** a file, and archives unpack only through the archive object's checked
** extraction, so a collective cannot write outside its folder.
*/
#include "files/formats/filekind_internal.h"
#include "files/paths/path_object.h"
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_record.h"
#include "projects/collectives/collective_rebuild.h"

#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/utils.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qor {
namespace {

constexpr uint32_t kFolderType = FOURCC('f', 'o', 'l', 'd');
constexpr const char *kZipFolder = "/zipfolder";

int16_t s_parent = 0;
bool s_parent_tried = false;

const char *name_of(CollectiveRecord *c) {
    return c->name && c->name->name[0] ? c->name->name : "unknown";
}

// The entry as a real file of its own name in the collective's folder.
void extract(CollectiveRecord *c, const CollectiveEntry &e) {
    if (e.type == kFolderType)
        return;
    if (!c->tempfolder) {
        cpost("error getting temporary path for '%s'\n", name_of(c));
        return;
    }
    char folder[PATH_CHARS_MAX] = "";
    path_topathname(c->tempfolder, "", folder);
    if (!collective_plainname(e.filename) || e.filename.size() >= PATH_FILENAME_MAX) {
        cpost("error creating file '%s' in temporary folder '%s'\n", e.filename.c_str(), folder);
        return;
    }
    filehandle from = nullptr, to = nullptr;
    if (collective_openentry(c, e, &from) != QERR_NONE)
        return;
    const bool ok = path_createsysfile(e.filename.c_str(), c->tempfolder, 0, &to) == QERR_NONE &&
                    collective_copybytes(from, to);
    if (to)
        sysfile_close(to);
    sysfile_close(from);
    if (!ok) {
        cpost("error creating file '%s' in temporary folder '%s'\n", e.filename.c_str(), folder);
        path_deletefile(e.filename.c_str(), c->tempfolder);
    }
}

bool is_java(const CollectiveEntry &e) {
    symbol *kind = nullptr;
    return filekind_getname_fromfilename(e.filename.c_str(), e.type, &kind) == QERR_NONE &&
           kind && std::strcmp(kind->name, "java") == 0;
}

// The folder name of an entry "<folder>/zipfolder", or empty.
std::string zipped_folder(const CollectiveEntry &e) {
    const size_t n = std::strlen(kZipFolder);
    if (e.lookup.size() <= n || e.lookup.compare(e.lookup.size() - n, n, kZipFolder) != 0)
        return {};
    return e.filename.substr(0, e.filename.size() - n);
}

// Every folder below the root, subfolders first found first, except
// those the path layer filters out.
void add_folders(t_pathcache_fast *index, int16_t root) {
    pathcache_fast_addfolder(index, root);
    t_folder_iterator *it = path_openfolder(root);
    if (!it)
        return;
    char name[PATH_FILENAME_MAX];
    uint32_t type = 0;
    std::vector<int16_t> below;
    while (path_foldernextfile(it, &type, name, 0))
        if (type == kFolderType && !path_folder_filtered_by_name(name)) {
            int16_t sub = 0;
            if (path_createfolder(root, name, &sub) == QERR_NONE && sub)
                below.push_back(sub);
        }
    path_closefolder(it);
    for (int16_t sub : below)
        add_folders(index, sub);
}

void rebuild_index(CollectiveRecord *c) {
    if (c->tempindex)
        pathcache_fast_free(c->tempindex);
    c->tempindex = nullptr;
    if (!c->tempfolder)
        return;
    pathcache_fast_init();
    c->tempindex = pathcache_fast_new(0);
    if (c->tempindex)
        add_folders(c->tempindex, c->tempfolder);
}

} // namespace

bool collective_copybytes(filehandle from, filehandle to) {
    char buffer[65536];
    for (;;) {
        qlong n = sizeof buffer;
        const qerr err = sysfile_read(from, &n, buffer);
        if (err != QERR_NONE && err != SYSFILE_ERR_EOF)
            return false;
        if (n <= 0)
            return true;
        qlong written = n;
        if (sysfile_write(to, &written, buffer) != QERR_NONE || written != n)
            return false;
    }
}

bool collective_plainname(const std::string &name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

int16_t collective_tempparent() {
    if (s_parent_tried)
        return s_parent;
    s_parent_tried = true;
    // The application's own temporary folder, private to the user: a
    // fixed name in a folder shared by all users could be taken first.
    const int16_t temp = path_tempfolder();
    char where[PATH_CHARS_MAX] = "";
    if (!temp || path_topathname(temp, "", where) != QERR_NONE) {
        cpost("error locating temporary folder\n");
        return 0;
    }
    int16_t made = 0;
    if (path_createfolder(temp, "wqt", &made) != QERR_NONE || !made) {
        cpost("error %d creating folder '%s' in '%s'\n", -1, "wqt", where);
        return 0;
    }
    filehandle probe = nullptr;
    const char zero = 0;
    qlong one = 1;
    const bool written = path_createsysfile("oobo", made, 0, &probe) == QERR_NONE &&
                         sysfile_write(probe, &one, &zero) == QERR_NONE && one == 1;
    if (probe)
        sysfile_close(probe);
    if (!written) {
        cpost("could not write file in temporary folder '%s'\n", where);
        return 0;
    }
    s_parent = made;
    return s_parent;
}

bool collective_maketempfolder(CollectiveRecord *c) {
    if (c->tempfolder)
        return true;
    const int16_t parent = collective_tempparent();
    if (!parent)
        return false;
    std::string base = c->name ? c->name->name : "";
    if (base.size() > 512)
        base.resize(512);
    if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0)
        base.resize(dot);
    // The collective's name may be any text: it becomes one plain name.
    std::replace(base.begin(), base.end(), '/', '_');
    std::replace(base.begin(), base.end(), '\\', '_');
    const std::string folder = base + "_coll_" + symbol_unique()->name;
    if (folder.size() >= PATH_FILENAME_MAX)
        return false;
    int16_t made = 0;
    bool created = path_createfolder(parent, folder.c_str(), &made) == QERR_NONE && made;
    if (!created) {
        // The folder of all collectives may have been removed under us:
        // it is made again once.
        s_parent_tried = false;
        s_parent = 0;
        if (const int16_t again = collective_tempparent())
            created = path_createfolder(again, folder.c_str(), &made) == QERR_NONE && made;
    }
    if (!created)
        return false;
    c->tempfolder = made;
    c->tempname = gensym(folder.c_str());
    return true;
}

void collective_extractassets(CollectiveRecord *c) {
    if (!c || !c->entries)
        return;
    // The open goes on past the copies that fail; each is posted.
    xpcoll_reference(&c->ob);
    const std::vector<CollectiveEntry> entries = *c->entries;
    // The folder is made with the first file it is to hold, so a
    // collective without assets costs no folder.
    for (const CollectiveEntry &e : entries)
        if (is_java(e) || !zipped_folder(e).empty() || (e.flags & COLLENTRY_EXTRACT)) {
            collective_maketempfolder(c);
            break;
        }
    for (const CollectiveEntry &e : entries)
        if (e.type == FOURCC('r', 's', 'r', 'c'))
            // No resource files on this platform to add resources to.
            cpost("%s: can't copy resource %s %ld\n", name_of(c),
                  std::string({char(e.restype >> 24), char(e.restype >> 16 & 0xff),
                               char(e.restype >> 8 & 0xff), char(e.restype & 0xff)})
                      .c_str(),
                  long(e.resid));
    for (const CollectiveEntry &e : entries)
        if (is_java(e))
            extract(c, e);
    for (const CollectiveEntry &e : entries) {
        const std::string folder = zipped_folder(e);
        if (folder.empty())
            continue;
        char where[PATH_CHARS_MAX] = "";
        if (!c->tempfolder)
            cpost("error getting temporary path for '%s'\n", name_of(c));
        else if (!collective_plainname(folder) && path_topathname(c->tempfolder, "", where) >= 0)
            cpost("error creating file '%s' in temporary folder '%s'\n", e.filename.c_str(),
                  where);
        else
            xpcoll_unzipfolder(&c->ob, folder.c_str(), c->tempfolder);
    }
    for (const CollectiveEntry &e : entries)
        if (e.flags & COLLENTRY_EXTRACT)
            extract(c, e);
    rebuild_index(c);
    c->refcount--;
}

bool collective_intemp(CollectiveRecord *c, const char *name, char *found, int16_t *folder,
                       uint32_t *type) {
    if (!c || !c->tempindex || !name || std::strlen(name) >= PATH_CHARS_MAX)
        return false;
    char buffer[PATH_CHARS_MAX];
    std::strcpy(buffer, name);
    int16_t where = 0;
    uint32_t what = 0;
    if (pathcache_fast_locatefile(c->tempindex, buffer, &where, &what, nullptr, 0) != QERR_NONE)
        return false;
    if (found)
        std::strcpy(found, buffer);
    if (folder)
        *folder = where;
    if (type)
        *type = what;
    return true;
}

void collective_removetemp(CollectiveRecord *c) {
    if (c->tempindex)
        pathcache_fast_free(c->tempindex);
    c->tempindex = nullptr;
    char name[PATH_FILENAME_MAX] = "";
    int16_t parent = 0;
    if (c->tempfolder && path_getname(c->tempfolder, name, &parent) == QERR_NONE && parent &&
        c->tempname && std::strcmp(name, c->tempname->name) == 0)
        path_deletefolder(parent, name);
    // Each collective's folder has a name of its own: its id would never
    // serve again, and a long session would fill the folder table.
    if (c->tempfolder)
        path_release(c->tempfolder);
    c->tempfolder = 0;
    c->tempname = nullptr;
}

} // namespace qor
