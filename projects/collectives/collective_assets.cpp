/*
** projects/collectives/collective_assets.cpp
** The files of a collective that must exist as real files: the entries
** flagged for it are copied into a temporary folder of the collective's
** own, inside one folder made for all collectives at start-up, and found
** there from then on. Names come from outside bytes: only a plain name
** (no folder part, not "." or "..") is ever made into a file, so a
** collective cannot write outside its folder.
*/
#include "files/paths/path_object.h"
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_record.h"

#include "qor/path.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/utils.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace qor {
namespace {

constexpr uint32_t kFolderType = FOURCC('f', 'o', 'l', 'd');

int16_t s_parent = 0;
bool s_parent_tried = false;

bool plain_name(const std::string &name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.size() < PATH_FILENAME_MAX;
}

std::string folded(const std::string &name) {
    std::string s(name);
    for (char &ch : s)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// The collective's own folder, made with its first copy.
bool make_tempfolder(CollectiveRecord *c) {
    if (c->tempfolder)
        return true;
    const int16_t parent = collective_tempparent();
    if (!parent) {
        cpost("error getting temporary path for '%s'\n", c->name ? c->name->name : "unknown");
        return false;
    }
    std::string base = c->name ? c->name->name : "";
    if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0)
        base.resize(dot);
    std::replace(base.begin(), base.end(), '/', '_');
    const std::string folder = base + "_coll_" + symbol_unique()->name;
    if (folder.size() >= PATH_FILENAME_MAX) {
        cpost("error getting temporary path for '%s'\n", c->name ? c->name->name : "unknown");
        return false;
    }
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
    if (!created) {
        cpost("error getting temporary path for '%s'\n", c->name ? c->name->name : "unknown");
        return false;
    }
    c->tempfolder = made;
    c->tempname = gensym(folder.c_str());
    c->extracted = new std::vector<std::string>;
    return true;
}

bool copy_bytes(filehandle from, filehandle to) {
    char buffer[8192];
    for (;;) {
        qlong n = sizeof buffer;
        if (sysfile_read(from, &n, buffer) != QERR_NONE && n <= 0)
            return true;
        if (n <= 0)
            return true;
        qlong written = n;
        if (sysfile_write(to, &written, buffer) != QERR_NONE || written != n)
            return false;
    }
}

void extract(CollectiveRecord *c, const CollectiveEntry &e) {
    if (e.type == kFolderType || !plain_name(e.filename) || !make_tempfolder(c))
        return;
    char folder[PATH_CHARS_MAX] = "";
    path_topathname(c->tempfolder, "", folder);
    filehandle from = nullptr, to = nullptr;
    if (collective_openentry(c, e, &from) != QERR_NONE)
        return;
    bool ok = path_createsysfile(e.filename.c_str(), c->tempfolder, 0, &to) == QERR_NONE &&
              copy_bytes(from, to);
    if (to)
        sysfile_close(to);
    sysfile_close(from);
    if (!ok) {
        cpost("error creating file '%s' in temporary folder '%s'\n", e.filename.c_str(), folder);
        path_deletefile(e.filename.c_str(), c->tempfolder);
        return;
    }
    c->extracted->push_back(folded(e.filename));
}

} // namespace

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

void collective_extractassets(CollectiveRecord *c) {
    if (!c || !c->entries)
        return;
    // The open goes on past the copies that fail; each is posted.
    xpcoll_reference(&c->ob);
    const std::vector<CollectiveEntry> entries = *c->entries;
    for (const CollectiveEntry &e : entries)
        if (e.flags & COLLENTRY_EXTRACT)
            extract(c, e);
    c->refcount--;
}

bool collective_extracted(CollectiveRecord *c, const char *name) {
    if (!c || !c->extracted || !name)
        return false;
    const std::string key = folded(name);
    return std::find(c->extracted->begin(), c->extracted->end(), key) != c->extracted->end();
}

void collective_removetemp(CollectiveRecord *c) {
    char name[PATH_FILENAME_MAX] = "";
    int16_t parent = 0;
    if (c->tempfolder && path_getname(c->tempfolder, name, &parent) == QERR_NONE && parent &&
        c->tempname && std::strcmp(name, c->tempname->name) == 0)
        path_deletefolder(parent, name);
    // Each collective's folder has a name of its own: its id would never
    // serve again, and a long session would fill the folder table.
    if (c->tempfolder)
        path_release(c->tempfolder);
    delete c->extracted;
    c->extracted = nullptr;
    c->tempfolder = 0;
    c->tempname = nullptr;
}

} // namespace qor
