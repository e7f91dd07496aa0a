/*
** projects/project/project_snapshot.cpp
** A project as a whole on disk: the snapshot (a consolidated clone zipped
** by the archive object), the clone under a new name, and unpacking a
** zipped project into the projects folder, staged beside it and moved
** into place only when whole, never over a project already there.
*/
#include "projects/project/project_internal.h"

#include "files/json/json_file.h"
#include "runtime/application/application_record.h"

#include "qor/dictionary.h"
#include "qor/filedialog.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/project.h"
#include "qor/symbol.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace qor::project {
namespace {

// Copies whole projects on disk and turns them to and from single archive files. project_snapshot
// asks where to save, has clone_into make a renamed copy in the temporary folder, consolidates
// that copy and hands its folder to the archive object, so the project itself is not consolidated.
// unpack_archive goes the other way: it unpacks into a uniquely named staging folder inside the
// projects folder, moves the one top folder up beside it, and then may load the project. Both talk
// to the archiver by message, where an answer of 0 means success.
constexpr size_t kNameBuffer = 2048;
constexpr uint32_t kZip = FOURCC('q', 'Z', 'i', 'p');

// The size test comes first because the subtraction is unsigned: with a 3 character text and a 7
// character tail it would wrap to a huge offset and compare would throw.
bool ends_with(const std::string &text, const std::string &tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The full path name of an item that need not exist yet.
std::string full_name(int16_t folder, const char *name) {
    // An empty result stands for failure, so callers get a string either way and never a partly
    // filled buffer.
    char full[PATH_CHARS_MAX] = "";
    if (path_topotentialname(folder, name, full, 0) != QERR_NONE)
        return "";
    return full;
}

// A clone's name becomes a folder name: nothing that names another place.
bool clone_name_valid(const char *name) {
    // The null and empty tests must stay in front, since the strcmp and strchr calls after them
    // need a real string. Both kinds of slash are refused, and a name of exactly 255 bytes still
    // passes.
    return name && name[0] && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
           !std::strchr(name, '/') && !std::strchr(name, '\\') && std::strlen(name) <= 255;
}

// Makes the object that answers qorzip and unqorzip. It can be null, which both callers test for,
// and the caller frees it once the archive call has returned.
object *make_archiver() {
    return static_cast<object *>(object_new(gensym("nobox"), gensym("qorzlib")));
}

// Builds name_YYYYMMDD_HHMMSS followed by the two suffixes, in local time. tm_year counts from
// 1900 and tm_mon from 0, hence the additions: a tm_mon of 0 prints as 01. A long name is cut at
// PATH_FILENAME_MAX, which can cost the suffix; project_snapshot puts a lost .qorzip back.
std::string snapshot_name(const char *name, const char *first, const char *second) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[PATH_FILENAME_MAX];
    std::snprintf(text, sizeof text, "%s_%4d%02d%02d_%02d%02d%02d%s%s", name, t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, first, second);
    return text;
}

// Without an application object the answer is yes, so unpacked projects are opened unless the
// setting says otherwise.
bool open_unpacked() {
    ApplicationObject *app = application();
    return !app || app->openqorzip;
}

// The time keeps names from different runs apart and the counter those made within one second: two
// calls in the same second end in -1 and -2. The counter is atomic, so two threads cannot draw the
// same number.
std::string staging_name() {
    static std::atomic<unsigned> counter{0};
    return ".qorunpack-" + std::to_string(unsigned(std::time(nullptr))) + "-" +
           std::to_string(++counter);
}

// The one top folder an unpacked archive made; empty when it made none or
// more than one.
std::string top_folder(int16_t staging) {
    t_folder_iterator *it = path_openfolder(staging);
    if (!it)
        return "";
    std::string top;
    // Counts files as well as folders. One folder beside a single loose file makes 2 and gives an
    // empty result, and so does a lone file, since top is then never set.
    int count = 0;
    char name[PATH_FILENAME_MAX];
    uint32_t type = 0;
    while (path_foldernextfile(it, &type, name, 0)) {
        count++;
        if (type == FOURCC('f', 'o', 'l', 'd'))
            top = name;
    }
    path_closefolder(it);
    return count == 1 ? top : "";
}

} // namespace

// Copies the project's folder to destination under newname, makes the copied project file agree
// with that name, and returns a new project object on the copy, which the caller owns. A
// destination of 0 means the default projects folder. Every failure answers null.
object *clone_into(ProjectRecord *x, const char *newname, int16_t destination) {
    if (!clone_name_valid(newname)) {
        object_error(&x->ob, "project clone: invalid name %s", newname ? newname : "");
        return nullptr;
    }
    if (!has_path(x))
        return nullptr;
    if (!destination)
        destination = default_folder(false);
    if (!destination)
        return nullptr;
    if (path_exists(destination, newname)) {
        object_error(&x->ob, "project clone: %s already exists", newname);
        return nullptr;
    }
    int16_t copy = 0;
    if (path_copyfolder(x->folder, destination, newname, 1, &copy) != QERR_NONE || !copy) {
        object_error(&x->ob, "project clone: could not copy %s", x->name->name);
        return nullptr;
    }
    // The project file carries the project's name, so it has to follow the folder's new name
    // before it is read below under newfile.
    const std::string oldfile = std::string(x->name->name) + ".qorproj";
    const std::string newfile = std::string(newname) + ".qorproj";
    if (oldfile != newfile && path_exists(copy, oldfile.c_str()))
        path_renamefile(oldfile.c_str(), copy, newfile.c_str());
    dictionary *doc = json_readdictionary_file(newfile.c_str(), copy);
    if (!doc)
        return nullptr;
    // The name stored inside the file must change too, and the entry "0" of the search path is
    // dropped. Both edits are written back before the project object is made on the folder.
    dictionary_appendsym(doc, gensym("name"), gensym(newname));
    dictionary *searchpath = nullptr;
    if (dictionary_getdictionary(doc, gensym("searchpath"), reinterpret_cast<object **>(&searchpath)) ==
            QERR_NONE &&
        searchpath)
        dictionary_deleteentry(searchpath, gensym("0"));
    const qerr written = json_writedictionary_file(doc, newfile.c_str(), copy);
    object_free(doc);
    if (written != QERR_NONE)
        return nullptr;
    // The folder id travels as a pointer sized argument, and the flags ask for a project that is
    // neither opened nor given a database.
    return static_cast<object *>(object_new(gensym("nobox"), gensym("project"), gensym(newname),
                                            reinterpret_cast<void *>(qlong(copy)),
                                            reinterpret_cast<void *>(kNoOpen | kNoDatabase)));
}

// Answers 0 on every path, a cancelled dialog included, so the result does not tell whether an
// archive was written.
qlong project_snapshot(ProjectRecord *x) {
    char chosen[PATH_CHARS_MAX];
    const std::string proposed = snapshot_name(x->name->name, "", ".qorzip");
    std::snprintf(chosen, sizeof chosen, "%s", proposed.c_str());
    const uint32_t types[1] = {kZip};
    dialog_setkey(FOURCC('p', 'Z', 'I', 'P'));
    int16_t folder = 0;
    uint32_t type = kZip;
    if (saveasdialog_extended(chosen, &folder, &type, types, 1) != QERR_NONE)
        return 0;
    std::string archive = chosen;
    if (!ends_with(archive, ".qorzip"))
        archive += ".qorzip";
    // ".qorzip" is 7 characters, so "Song.qorzip" gives "Song". That base names the clone, and
    // thereby the folder and project inside the archive. A bare ".qorzip" gives an empty base,
    // which clone_into refuses.
    const std::string base = archive.substr(0, archive.size() - 7);
    const int16_t temp = path_tempfolder();
    object *clone = clone_into(x, base.c_str(), temp);
    if (!clone)
        return 0;
    // The folder id is taken before the clone object is freed, because the archiver needs the
    // folder after the object has gone.
    int16_t clonefolder = record(clone)->folder;
    project_consolidate_inplace(record(clone), true);
    object_free(clone);
    object *zip = make_archiver();
    if (!zip) {
        object_error(&x->ob, "%s: no archive object", x->name->name);
        return 0;
    }
    const std::string source = full_name(clonefolder, "");
    const std::string target = full_name(folder, archive.c_str());
    const qlong answer = qlong(reinterpret_cast<intptr_t>(
        object_method(zip, gensym("qorzip"), const_cast<char *>(source.c_str()),
                      const_cast<char *>(target.c_str()))));
    object_free(zip);
    // The temporary clone is removed only after the archiver reports success.
    if (answer == 0)
        path_deletefolder(temp, base.c_str());
    return 0;
}

// Null does not always mean failure: it is also the answer when the project was unpacked but
// opening is switched off or the archive named no project file.
object *unpack_archive(const char *name, int16_t path) {
    object *zip = make_archiver();
    if (!zip)
        return nullptr;
    const int16_t projects = default_folder(false);
    int16_t staging = 0;
    // Staging inside the projects folder lets the finished tree be put in place by one move, and
    // anything that goes wrong earlier is undone by deleting this one folder.
    const std::string staged = staging_name();
    if (!projects || path_createfolder(projects, staged.c_str(), &staging) != QERR_NONE) {
        object_free(zip);
        error("%s: no projects folder to unpack into", name);
        return nullptr;
    }
    const std::string archive = full_name(path, name);
    const std::string into = full_name(staging, "");
    char project[kNameBuffer] = "";
    int16_t where = 0;
    // The archiver fills project with the project file's name and where with its folder. project
    // stays empty if it finds none, which is tested before loading.
    const qlong answer = qlong(reinterpret_cast<intptr_t>(
        object_method(zip, gensym("unqorzip"), const_cast<char *>(archive.c_str()),
                      const_cast<char *>(into.c_str()), project, &where)));
    object_free(zip);
    const std::string top = answer == 0 ? top_folder(staging) : "";
    if (answer != 0 || top.empty()) {
        if (answer == 0)
            error("%s: not a project archive", name);
        path_deletefolder(projects, staged.c_str());
        return nullptr;
    }
    if (path_exists(projects, top.c_str())) {
        error("%s: a project folder of that name exists", name);
        path_deletefolder(projects, staged.c_str());
        return nullptr;
    }
    // The project file's folder, relative to the staging folder, found
    // again once the tree is in place.
    std::string inside = full_name(where, "");
    // Must be worked out before the move, while where still names a folder in staging. With top
    // "Song" and the file in ".../Song/sub", inside becomes "/sub"; a path shorter than the top
    // folder's gives an empty string, meaning the top folder itself.
    const std::string staged_top = full_name(staging, top.c_str());
    inside = inside.size() >= staged_top.size() ? inside.substr(staged_top.size()) : "";
    const qerr moved = path_movefile(staging, top.c_str(), projects, nullptr);
    // Runs whether or not the move worked, so no staging folder is left among the projects.
    path_deletefolder(projects, staged.c_str());
    if (moved != QERR_NONE) {
        error("%s: could not unpack into the projects folder", name);
        return nullptr;
    }
    if (!open_unpacked() || !project[0])
        return nullptr;
    int16_t folder = 0;
    // Rebuilds the path at its final place: the projects folder, then "Song", then "/sub". The
    // closing slash added below when it is absent makes the whole path read as a folder, with no
    // file name at its end.
    const std::string placed = full_name(projects, top.c_str()) + inside;
    if (path_frompathname((placed + (ends_with(placed, "/") ? "" : "/")).c_str(), &folder,
                          nullptr) != QERR_NONE)
        return nullptr;
    object *opened = project_load(project, folder);
    // Only a project that really loaded enters the list of recent files.
    if (opened)
        recent_add(project, folder, FOURCC('q', 'P', 'r', 'j'), 0);
    return opened;
}

} // namespace qor::project
