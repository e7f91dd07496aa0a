/*
** projects/collectives/collective_rebuild.cpp
** Stored externals and folders made into folders on disk again. A
** bundle travels as a zip archive of the whole bundle, or split into
** its executable, Info.plist, resource file and the files of its
** Resources folder, each an entry named after the bundle; a folder
** travels as a zip archive. Archives unpack only through the archive
** object, whose extraction refuses any name that would land outside the
** destination; split parts take only plain file names. Nothing made is
** removed when a later step fails.
*/
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_rebuild.h"
#include "projects/collectives/collective_record.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"

#include <cstring>
#include <string>
#include <vector>

namespace qor {
namespace {

std::string without_suffix(const std::string &name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Copies every byte of the source to the destination.
bool spool(filehandle from, filehandle to) {
    char buffer[65536];
    for (;;) {
        qlong n = sizeof buffer;
        sysfile_read(from, &n, buffer);
        if (n <= 0)
            return true;
        qlong written = n;
        if (sysfile_write(to, &written, buffer) != QERR_NONE || written != n)
            return false;
    }
}

// A stored file written as the named file of the folder, without write
// bits for group and others, as the external loader requires.
bool write_part(CollectiveRecord *c, const CollectiveEntry &e, const char *name, int16_t folder) {
    filehandle from = nullptr, to = nullptr;
    if (collective_openentry(c, e, &from) != QERR_NONE)
        return false;
    const bool ok = path_createsysfile(name, folder, 0, &to) == QERR_NONE && spool(from, to);
    if (to)
        sysfile_close(to);
    sysfile_close(from);
    return ok;
}

// Writes the bytes as a new file of the folder.
bool write_bytes(const char *name, int16_t folder, const char *bytes, qlong size) {
    filehandle to = nullptr;
    if (path_createsysfile(name, folder, 0, &to) != QERR_NONE)
        return false;
    qlong n = size;
    const bool ok = sysfile_write(to, &n, bytes) == QERR_NONE && n == size;
    sysfile_close(to);
    return ok;
}

// The first entry of exactly that lookup name, hidden ones included:
// parts of a bundle need not be found by name.
const CollectiveEntry *part(CollectiveRecord *c, const std::string &lookup) {
    for (const CollectiveEntry &e : *c->entries)
        if (e.lookup == lookup)
            return &e;
    return nullptr;
}

// Unpacks the archive entry of that name into the destination.
bool unzip_entry(CollectiveRecord *c, const std::string &entry, const std::string &base,
                 int16_t destination) {
    const CollectiveEntry *e = part(c, collective_fold(entry));
    if (!e)
        return false;
    filehandle from = nullptr;
    if (collective_openentry(c, *e, &from) != QERR_NONE)
        return false;
    object *zlib = static_cast<object *>(object_new(gensym("nobox"), gensym("qorzlib")));
    if (!zlib) {
        sysfile_close(from);
        return false;
    }
    // A fresh name in the application's temporary folder: a fixed name
    // there could be another's file or a link placed first.
    char zipname[PATH_FILENAME_MAX] = "";
    int16_t temp = 0;
    filehandle to = nullptr;
    bool ok = false;
    if (path_tempfilename("zip", zipname, &temp) != QERR_NONE ||
        path_createsysfile(zipname, temp, 0, &to) != QERR_NONE) {
        char where[PATH_CHARS_MAX] = "";
        path_topathname(temp, "", where);
        cpost("error creating file '%s' in temporary folder '%s'\n", (base + ".zip").c_str(),
              where);
    } else {
        const bool copied = spool(from, to);
        sysfile_close(to);
        char archive[PATH_CHARS_MAX] = "", folder[PATH_CHARS_MAX] = "";
        if (copied && path_topathname(temp, zipname, archive) == QERR_NONE &&
            path_topathname(destination, "", folder) == QERR_NONE)
            ok = object_method(zlib, gensym("unzip"), archive, folder) == nullptr;
        path_deletefile(zipname, temp);
    }
    object_free(zlib);
    sysfile_close(from);
    return ok;
}

bool openable(CollectiveRecord *c, const CollectiveEntry *e) {
    filehandle fh = nullptr;
    if (!e || collective_openentry(c, *e, &fh) != QERR_NONE)
        return false;
    sysfile_close(fh);
    return true;
}

qerr write_split(CollectiveRecord *c, const CollectiveEntry &entry, const std::string &filename,
                 int16_t destination, bool setdate) {
    const std::string stem = without_suffix(filename);
    const std::string bundle = collective_fold(stem);
    const CollectiveEntry *plist = part(c, bundle + "/plist");
    const CollectiveEntry *resource = part(c, bundle + "/resource");
    const CollectiveEntry *executable = part(c, bundle + "/executable");
    if (plist && !openable(c, plist)) {
        error("%s: error opening Info.plist in collective", filename.c_str());
        plist = nullptr;
    }
    if (resource && !openable(c, resource)) {
        error("%s: error opening Resource file in collective", filename.c_str());
        resource = nullptr;
    }
    if (!executable || !openable(c, executable))
        return QERR_GENERIC;
    const std::string resfile = bundle + "/resfile/";
    std::vector<const CollectiveEntry *> resfiles;
    for (const CollectiveEntry &e : *c->entries)
        if (e.lookup.find(resfile) != std::string::npos)
            resfiles.push_back(&e);
    int16_t top = 0, contents = 0, binaries = 0;
    const bool made = collective_plainname(filename) &&
                      path_createnewfolder(destination, filename.c_str(), &top) == QERR_NONE &&
                      path_createfolder(top, "Contents", &contents) == QERR_NONE &&
                      path_createfolder(contents, "Linux", &binaries) == QERR_NONE;
    if (made) {
        write_part(c, *executable, (stem + ".so").c_str(), binaries);
        if (plist) {
            write_part(c, *plist, "Info.plist", contents);
            write_bytes("PkgInfo", contents, "iLaX????", 8);
        }
        int16_t resources = 0;
        char where[PATH_CHARS_MAX] = "";
        if ((resource || !resfiles.empty()) &&
            path_createfolder(contents, "Resources", &resources) == QERR_NONE) {
            path_topathname(resources, "", where);
            if (resource && !write_part(c, *resource, (stem + ".rsrc").c_str(), resources))
                cpost("error creating file '%s' in temporary folder '%s'\n", filename.c_str(),
                      where);
            for (const CollectiveEntry *e : resfiles) {
                const size_t at = e->lookup.find(resfile) + resfile.size();
                const std::string name = e->filename.substr(at);
                if (!collective_plainname(name) ||
                    !write_part(c, *e, name.c_str(), resources))
                    cpost("error creating file '%s' in temporary folder '%s'\n",
                          filename.c_str(), where);
            }
        }
    }
    if (setdate && top && entry.moddate)
        path_setfilemoddate(filename.c_str(), destination, entry.moddate);
    return QERR_NONE;
}

} // namespace

} // namespace qor

using namespace qor;

extern "C" {

qlong xpcoll_unzipmachoextern(object *collective, const char *filename, int16_t destination) {
    CollectiveRecord *c = collective_record(collective);
    if (!c || !filename || !destination)
        return 0;
    const std::string base = without_suffix(filename);
    return unzip_entry(c, base + "/zipfile", filename, destination) ? 1 : 0;
}

qlong xpcoll_unzipfolder(object *collective, const char *foldername, int16_t destination) {
    CollectiveRecord *c = collective_record(collective);
    if (!c || !foldername || !destination)
        return 0;
    return unzip_entry(c, std::string(foldername) + "/zipfolder", foldername, destination) ? 1
                                                                                           : 0;
}

qerr xpcoll_writemachoextern(object *collective, xpcentry *entry, const char *, const char *filename,
                             int16_t destination, qlong setdate) {
    CollectiveRecord *c = collective_record(collective);
    if (!c || !entry || !filename || !destination)
        return QERR_GENERIC;
    filehandle fh = nullptr;
    if (qerr err = collective_openentry(c, *entry, &fh); err != QERR_NONE)
        return err;
    sysfile_close(fh);
    if (xpcoll_unzipmachoextern(collective, filename, destination))
        return QERR_NONE;
    return write_split(c, *entry, filename, destination, setdate != 0);
}

qerr xpcoll_copymachoextern(xpcentry *entry, int16_t destination) {
    if (!entry || !entry->diskfolder || !destination)
        return QERR_GENERIC;
    const std::string name = entry->filename.substr(0, entry->filename.find('/'));
    if (!collective_plainname(name))
        return QERR_GENERIC;
    char full[PATH_CHARS_MAX] = "";
    int16_t source = 0;
    if (path_topathname(entry->diskfolder, name.c_str(), full) != QERR_NONE ||
        !path_namesfolder(entry->diskfolder, name.c_str(), 0) ||
        path_frompathname((std::string(full) + "/").c_str(), &source, nullptr) != QERR_NONE)
        return QERR_GENERIC;
    return path_copyfolder(source, destination, name.c_str(), 1, nullptr);
}

qlong xpcentry_ismachosubfile(xpcentry *entry) {
    if (!entry)
        return 0;
    for (const char *part : {"/zipfile", "/plist", "/resfile", "/resource", "/executable"})
        if (entry->lookup.find(part) != std::string::npos)
            return 1;
    return 0;
}

} // extern "C"
