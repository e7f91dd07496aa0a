/*
** projects/project/project_open.cpp
** How projects come into being and find their folders: opening a project
** file (reusing an open one), the list of open projects, reloading, the
** open actions, the project of the event in progress, the default
** folders of the two kinds, and the device projects a device patcher
** owns with their development path.
*/
#include "projects/project/project_internal.h"

#include "core/classes/class_record.h"
#include "core/objects/patcher_hooks.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/binbuf.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/linklist.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/project.h"
#include "qor/qelem.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cctype>
#include <cstring>
#include <string>

namespace qor::project {
namespace {

symbol *sym(const char *s) { return gensym(s); }

// The list hangs on the thing of one symbol, so code reaches it through that symbol's name; a null
// thing means no list has been made yet.
symbol *openlist_symbol() { return gensym("##currently_open_projects##"); }

linklist *openlist() { return reinterpret_cast<linklist *>(openlist_symbol()->thing); }

const char *kProjectsFolder = "Projects";
const char *kOldProjectsFolder = "Qor 6 Projects";
const char *kDevicesFolder = "Qor for Rira Devices";

// A remembered default: path is the folder's id, name its full path. The name can be set while
// path is 0, when the folder could not be resolved to an id.
struct DefaultFolder {
    int16_t path;
    symbol *name;
};

// Indexed by the device flag: entry 0 is for ordinary projects, entry 1 for device projects.
DefaultFolder s_defaults[2] = {{0, nullptr}, {0, nullptr}};

// Compares at most n characters without regard to case, so with n as the length of b it tests
// whether a begins with b. Two strings ending together before n count as equal.
bool same_anycase(const char *a, const char *b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
        // The characters matched, so a zero here ends both strings, and reading on would pass
        // their ends.
        if (!a[i])
            return true;
    }
    return true;
}

bool folder_empty(int16_t folder) {
    t_folder_iterator *it = path_openfolder(folder);
    // A folder that cannot be opened counts as not empty, which keeps delete_if_empty from
    // touching it.
    if (!it)
        return false;
    uint32_t type = 0;
    char name[PATH_FILENAME_MAX];
    const bool empty = !path_foldernextfile(it, &type, name, 0);
    path_closefolder(it);
    return empty;
}

void delete_if_empty(int16_t folder) {
    if (!folder || !folder_empty(folder))
        return;
    char name[PATH_FILENAME_MAX];
    // A folder is deleted by name within its parent, so one whose parent cannot be found is left
    // alone.
    int16_t parent = 0;
    if (path_getname(folder, name, &parent) == QERR_NONE && parent)
        path_deletefolder(parent, name);
}

// Reads the actions into a temporary binbuf and evaluates them. The file is optional: with no path
// or no file, nothing happens.
void run_open_actions(ProjectRecord *x, symbol *, short, atom *) {
    if (!has_path(x) || !path_exists(x->folder, "openactions.txt"))
        return;
    binbuf *b = binbuf_new();
    if (!b)
        return;
    if (binbuf_read(b, "openactions.txt", x->folder, 0) == QERR_NONE)
        binbuf_eval(b, 0, nullptr, nullptr);
    object_free(b);
}

void reload_later(ProjectRecord *x, symbol *, short, atom *) {
    // The file name and folder are copied out first, because x cannot be read after object_free.
    const std::string file = std::string(x->name->name) + ".qorproj";
    const int16_t folder = x->folder;
    object_free(x);
    project_load(file.c_str(), folder);
}

// The top-level patcher an event context's object stands for.
object *top_patcher_of(object *o) {
    if (!o || !object_isvalid(o))
        return nullptr;
    object *target = o;
    symbol *cls = object_classname(o);
    // These two classes stand in for another object, so their owner is followed. If getowner is
    // missing or gives null, the object itself is kept.
    if ((cls == sym("time") || cls == sym("wug_usurp")) && zgetfn(o, sym("getowner")))
        if (auto *owner = static_cast<object *>(object_method(o, sym("getowner"))))
            target = owner;
    // A plivet has a wrapper registered in its obex, and the search for a patcher goes on from
    // there.
    if (zgetfn(target, sym("class_plivet"))) {
        void *wrapper = nullptr;
        if (object_obex_lookup(target, sym("qorwrapper"), &wrapper) == QERR_NONE && wrapper)
            target = static_cast<object *>(wrapper);
    }
    // A target with a patcher record is itself the patcher. Otherwise the hook, if installed, is
    // asked for the patcher of a box. Either way the answer is raised to the top-level patcher.
    object *patcher = patcher_record(target) ? target : nullptr;
    if (!patcher)
        if (auto box_patcher = patcher_hooks().box_patcher)
            patcher = box_patcher(target);
    return patcher ? jpatcher_get_toppatcher(patcher) : nullptr;
}

} // namespace

void open_actions_later(ProjectRecord *x) {
    defer_low(x, reinterpret_cast<deferfn>(run_open_actions), nullptr, 0, nullptr);
}

void openlist_add(ProjectRecord *x) {
    linklist *list = openlist();
    if (!list) {
        list = linklist_new();
        if (!list)
            return;
        // The list only refers to projects and does not own them, so freeing the list must leave
        // them alive.
        linklist_flags(list, LINKLIST_REFERENCE);
        openlist_symbol()->thing = reinterpret_cast<object *>(list);
    }
    linklist_append(list, x);
}

void openlist_remove(ProjectRecord *x) {
    linklist *list = openlist();
    if (!list)
        return;
    // Chucking takes the entry out without freeing the project.
    linklist_chuckobject(list, x);
    // An empty list is not kept. The symbol is cleared before the list is freed, so openlist()
    // cannot return a freed list; the next openlist_add makes a new one.
    if (linklist_getsize(list) == 0) {
        openlist_symbol()->thing = nullptr;
        object_free(list);
    }
}

// ---- default folders ----

int16_t setdefaultpath(int16_t parent, bool device) {
    // Finds or creates the kind's folder inside parent and remembers it. Returns 0 for a zero
    // parent.
    if (!parent)
        return 0;
    const char *wanted = device ? kDevicesFolder : kProjectsFolder;
    char own[PATH_FILENAME_MAX] = "";
    int16_t grandparent = 0;
    std::string name = wanted;
    // The caller may hand over the default folder itself. Stepping up to its parent avoids
    // nesting: given Documents/Projects, the search is for Projects in Documents, which yields the
    // same folder instead of Documents/Projects/Projects. The older name is accepted for ordinary
    // projects only, and is kept.
    if (path_getname(parent, own, &grandparent) == QERR_NONE && grandparent &&
        (std::strcmp(own, wanted) == 0 || (!device && std::strcmp(own, kOldProjectsFolder) == 0))) {
        name = own;
        parent = grandparent;
    }
    int16_t folder = 0;
    // Creation is tried only when the lookup fails. If both fail, the remembered default stays as
    // it was.
    if (path_getpath(parent, name.c_str(), &folder) != QERR_NONE &&
        path_createfolder(parent, name.c_str(), &folder) != QERR_NONE)
        return folder;
    char full[PATH_CHARS_MAX];
    // Id and name are stored together, and only once the full path is known, so the two describe
    // the same folder.
    if (path_topathname(folder, "", full) == QERR_NONE) {
        s_defaults[device].path = folder;
        s_defaults[device].name = gensym(full);
    }
    return folder;
}

// Tries the cached id, then the remembered name, then the user's product folder. The last two go
// through setdefaultpath, so asking for the default can create a folder on disk.
int16_t default_folder(bool device) {
    DefaultFolder &d = s_defaults[device];
    if (d.path)
        return d.path;
    if (d.name && d.name->name[0]) {
        int16_t folder = 0;
        char file[PATH_FILENAME_MAX] = "";
        if (path_frompotentialpathname(d.name->name, &folder, file) == QERR_NONE) {
            int16_t parent = folder;
            // A leftover last part may itself name a folder. If it does, that folder is the
            // parent; if not, the folder containing it serves.
            if (file[0]) {
                int16_t sub = 0;
                if (path_getpath(folder, file, &sub) == QERR_NONE)
                    parent = sub;
            }
            return setdefaultpath(parent, device);
        }
    }
    const int16_t product = path_userqorfolder();
    return product ? setdefaultpath(product, device) : 0;
}

// Removes default folders that were never filled and forgets both entries; folders with content
// stay on disk.
void default_folders_cleanup() {
    for (DefaultFolder &d : s_defaults) {
        delete_if_empty(d.path);
        d = {0, nullptr};
    }
}

// ---- development path ----

int16_t get_devpath(ProjectRecord *x) {
    // Only a device project with a path type of 1 or 2 and a path that is not empty has a
    // development folder; the others get 0.
    if (!is_device(x) || x->devpathtype <= 0 || !x->devpath || !x->devpath->name[0])
        return 0;
    // The resolved id is cached, so a change of path must clear devfolder, as set_devpath does for
    // an owned project.
    if (x->devfolder)
        return x->devfolder;
    if (path_isrelativepath(x->devpath->name) && x->pluginvol) {
        char file[PATH_FILENAME_MAX];
        int16_t folder = 0;
        // An empty file part means the whole path resolved to a folder. Otherwise devfolder stays
        // 0 and the next call tries again.
        if (path_fromrelativepath(int16_t(x->pluginvol), x->devpath->name, file, &folder, 1) ==
                QERR_NONE &&
            !file[0])
            x->devfolder = folder;
        return x->devfolder;
    }
    int16_t folder = 0;
    char file[PATH_FILENAME_MAX] = "";
    if (path_frompathname(x->devpath->name, &folder, file) == QERR_NONE && !file[0])
        x->devfolder = folder;
    return x->devfolder;
}

// Types outside 0 to 2, and any type for a project that is not a device, become 0, which turns the
// development path off.
void set_devpathtype(ProjectRecord *x, qlong type) {
    if (type >= 3 || type < 0 || !is_device(x))
        type = 0;
    // The setting is saved only when leaving type 0. With autoorganize at 1, going from 0 to 1
    // saves 1 and switches it off; going on to 2 must not save again, or the stored 1 would be
    // overwritten by 0. Returning to 0 restores the 1.
    if (type && !x->devpathtype) {
        x->savedautoorganize = x->autoorganize;
        x->autoorganize = 0;
    } else if (!type) {
        x->autoorganize = x->savedautoorganize;
    }
    x->devpathtype = type;
    project_organize_setup(x, true);
    // The devpath attribute is disabled while the type is 0 and enabled otherwise.
    object_attr_addattr_parse(x, sym("devpath"), sym("disabled"), sym("long"), 0,
                              type ? "0" : "1");
}

// Stores the path in the form the type calls for: absolute for 2, relative to pluginvol for 1, as
// given for 0. A conversion that fails or lacks a pluginvol keeps the given text.
void set_devpath(ProjectRecord *x, symbol *value, bool readd) {
    if (!is_device(x) || !value || !value->name[0]) {
        x->devpath = sym(".");
    } else if (x->devpathtype == 2) {
        char full[PATH_CHARS_MAX];
        if (path_isrelativepath(value->name) && x->pluginvol) {
            char file[PATH_FILENAME_MAX];
            int16_t folder = 0;
            if (path_fromrelativepath(int16_t(x->pluginvol), value->name, file, &folder, 0) ==
                    QERR_NONE &&
                path_topathname(folder, file, full) == QERR_NONE)
                value = gensym(full);
        } else if (path_nameconform(value->name, full, PATH_STYLE_PROGRAM, PATH_TYPE_ABSOLUTE) ==
                   QERR_NONE) {
            value = gensym(full);
        }
        x->devpath = value;
    } else if (x->devpathtype == 1) {
        char relative[PATH_CHARS_MAX];
        if (!path_isrelativepath(value->name) && x->pluginvol &&
            path_torelativepath(int16_t(x->pluginvol), value->name, relative) == QERR_NONE)
            value = gensym(relative);
        x->devpath = value;
    } else {
        x->devpath = value;
    }
    if (x->owner) {
        // The cached folder belongs to the old path, so it is dropped before projectfolder is
        // asked again. A 0 answer leaves the project at kDeviceFolder.
        x->devfolder = 0;
        x->folder = kDeviceFolder;
        if (const int16_t f = projectfolder(x))
            x->folder = f;
    }
    if (readd) {
        searchpath_addself(x);
        pathcache_rebuild(x);
    }
}

} // namespace qor::project

using namespace qor::project;
using qor::object_isvalid;
using qor::patcher_record;

extern "C" {

object *project_load(const char *name, int16_t path) {
    if (!name || !name[0])
        return nullptr;
    // A project already open from the same folder is shown and returned, so one file does not get
    // two records.
    if (linklist *list = openlist()) {
        for (qlong i = 0; i < linklist_getsize(list); i++) {
            auto *x = static_cast<ProjectRecord *>(linklist_getindex(list, i));
            if (!x || x->folder != path)
                continue;
            const std::string file = std::string(x->name->name) + ".qorproj";
            if (file == name) {
                object_method(x, gensym("vis"));
                return &x->ob;
            }
        }
    }
    std::string project = name;
    // The extension is cut off to get the project's name: Song.qorproj becomes Song.
    const size_t suffix = project.find(".qorproj");
    if (suffix != std::string::npos)
        project.erase(suffix);
    char folder_name[PATH_FILENAME_MAX] = "";
    int16_t parent = 0;
    if (path_getname(path, folder_name, &parent) == QERR_NONE && folder_name[0]) {
        const size_t n = std::strlen(folder_name);
        // The project's name must begin with the folder's name, ignoring case. In a folder Song,
        // both song.qorproj and Song v2.qorproj pass, while Son.qorproj is refused. If the
        // folder's name cannot be read, the test is skipped.
        if (project.size() < n || !same_anycase(project.c_str(), folder_name, n)) {
            object_error(nullptr,
                         "project '%s' is probably not in its project folder (which should have "
                         "the same name)",
                         name);
            object_error(nullptr, "to avoid unwanted side effects, project '%s' will not be loaded.",
                         name);
            return nullptr;
        }
    }
    auto *x = static_cast<ProjectRecord *>(object_new(gensym("nobox"), gensym("project"),
                                                      gensym(project.c_str()),
                                                      reinterpret_cast<void *>(qlong(path)),
                                                      reinterpret_cast<void *>(qlong(0))));
    if (!x)
        return nullptr;
    x->writesfile = 1;
    openlist_add(x);
    // Read after construction, since the new project may have set the flag by then.
    if (!x->hideprojectwindow)
        object_method(x, gensym("vis"));
    return &x->ob;
}

void project_reload(object *project) {
    // Reloading frees the project, so it is deferred: the caller may be running inside that very
    // project and must return first.
    if (ProjectRecord *x = record(project))
        defer_low(x, reinterpret_cast<deferfn>(reload_later), nullptr, 0, nullptr);
}

// Walks the event contexts from the current one outwards until one leads to a project. The
// top-level patcher reached on the way is handed back through out, even when no project is found.
void *event_getproject(void *out) {
    object *top = nullptr;
    void *found = nullptr;
    for (const eventcontext *c = eventcontext_get(); c && !found; c = c->previous) {
        auto *o = static_cast<object *>(c->object);
        if (!o || !object_isvalid(o))
            continue;
        if (is_project(o)) {
            found = o;
            break;
        }
        // A context without a patcher leaves top as the last one found.
        if (object *t = top_patcher_of(o))
            top = t;
        if (top) {
            // The patcher's own project field comes first; a project registered in its obex is the
            // fallback.
            jpatcher *p = patcher_record(top);
            if (p && p->project) {
                found = p->project;
            } else {
                void *registered = nullptr;
                if (object_obex_lookup(top, gensym("project"), &registered) == QERR_NONE &&
                    registered)
                    found = registered;
            }
        }
    }
    // out must point to an object pointer; it receives null if no patcher was met.
    if (out)
        *static_cast<object **>(out) = top;
    return found;
}

int16_t project_get_defaultpath(object *project) {
    ProjectRecord *x = record(project);
    // Anything that is not a device project, including an object with no project record, gets the
    // ordinary folder.
    return default_folder(x && is_device(x));
}

int16_t project_setdefaultpath(int16_t parent, qlong device) {
    return setdefaultpath(parent, device != 0);
}

// Turns a chosen path into the default folder's path, rewriting text in place, so the buffer must
// hold PATH_CHARS_MAX characters. The folder need not exist yet and is not created here.
void project_setdefaultpotentialpath(char *text, qlong device) {
    if (!text || !text[0])
        return;
    const bool dev = device != 0;
    const char *kind_name = dev ? kDevicesFolder : kProjectsFolder;
    int16_t folder = 0;
    char file[PATH_FILENAME_MAX] = "";
    if (path_frompotentialpathname(text, &folder, file) != QERR_NONE) {
        text[0] = 0;
        return;
    }
    std::string result = text;
    // Trailing slashes would spoil the joining and splitting below; a lone slash is kept as the
    // root.
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    int16_t existing = 0;
    // existing ends up as the id of the folder the path names, or 0 if there is none yet.
    if (!file[0])
        existing = folder;
    else
        path_getpath(folder, file, &existing);
    if (existing) {
        char own[PATH_FILENAME_MAX] = "";
        int16_t parent = 0;
        path_getname(existing, own, &parent);
        std::string wanted = kind_name;
        if (!dev && std::strcmp(own, kOldProjectsFolder) == 0)
            wanted = kOldProjectsFolder;
        // An existing folder gets the kind's folder appended unless it already is one: /Work
        // becomes /Work/Projects, while /Work/Projects stays.
        if (wanted != own)
            result += "/" + wanted;
    } else {
        // For a path that does not exist, the last part is replaced rather than extended:
        // /Work/New becomes /Work/Projects.
        const size_t slash = result.rfind('/');
        const std::string last = slash == std::string::npos ? result : result.substr(slash + 1);
        bool in_documents = false;
        if (last == kDevicesFolder) {
            char docs[PATH_CHARS_MAX];
            if (path_topathname(path_userdocfolder(), "", docs) == QERR_NONE) {
                std::string d = docs;
                while (d.size() > 1 && d.back() == '/')
                    d.pop_back();
                // True only when the devices folder would lie directly in the user's documents
                // folder.
                in_documents = slash != std::string::npos && result.substr(0, slash) == d;
            }
        }
        char product[PATH_CHARS_MAX];
        // These two older locations are redirected to the kind's folder inside the product folder,
        // if there is one.
        if ((last == kOldProjectsFolder || in_documents) && path_userqorfolder() &&
            path_topathname(path_userqorfolder(), kind_name, product) == QERR_NONE)
            result = product;
        else if (last != kind_name)
            result = (slash == std::string::npos ? std::string() : result.substr(0, slash + 1)) +
                     kind_name;
    }
    // A result that would not fit leaves both the text and the remembered default unchanged.
    if (result.size() >= PATH_CHARS_MAX)
        return;
    std::strcpy(text, result.c_str());
    DefaultFolder &d = s_defaults[dev];
    const int16_t previous = d.path;
    int16_t now = 0;
    char rest[PATH_FILENAME_MAX] = "";
    // A folder that does not exist yet has id 0. The name is still remembered, and default_folder
    // resolves it when the folder is needed.
    if (path_frompathname(text, &now, rest) != QERR_NONE || rest[0])
        now = 0;
    // The former default is removed if it is empty, but not when the new path resolves to the same
    // folder.
    if (previous && previous != now)
        delete_if_empty(previous);
    d.path = now;
    d.name = gensym(text);
}

// Reports where the default folder is or would be without creating it, unlike default_folder. The
// buffer must hold PATH_CHARS_MAX characters.
void project_getdefaultpotentialpath(char *text, qlong device) {
    if (!text)
        return;
    DefaultFolder &d = s_defaults[device != 0];
    if (d.name && d.name->name[0]) {
        strncpy_zero(text, d.name->name, PATH_CHARS_MAX);
        return;
    }
    text[0] = 0;
    char full[PATH_CHARS_MAX] = "";
    if (d.path && path_topathname(d.path, "", full) == QERR_NONE) {
        // the cached folder's name
    } else if (path_userqorfolder() &&
               path_topathname(path_userqorfolder(), device ? kDevicesFolder : kProjectsFolder,
                               full) == QERR_NONE) {
        int16_t folder = 0;
        char file[PATH_FILENAME_MAX] = "";
        // The id is cached only if the whole path resolved to an existing folder.
        if (path_frompathname(full, &folder, file) == QERR_NONE && !file[0])
            d.path = folder;
    }
    strncpy_zero(text, full, PATH_CHARS_MAX);
    d.name = gensym(full);
}

// Gives the cached id as it is: 0 means not resolved yet, and nothing is looked up or created.
int16_t project_getdefaultpotentialvol(qlong device) { return s_defaults[device != 0].path; }

// ---- device projects ----

void project_setowner(object *project, object *patcher) {
    ProjectRecord *x = record(project);
    if (!x)
        return;
    x->owner = patcher;
    qlong vol = 0;
    // The owner's vol is cached beside it; a null patcher or one without a vol resets it to 0.
    x->ownervol = patcher && object_obex_lookuplong(patcher, gensym("vol"), &vol) == QERR_NONE
                      ? int16_t(vol)
                      : 0;
}

void project_embed_in_existing_patcher(object *project, object *patcher) {
    ProjectRecord *x = record(project);
    jpatcher *p = patcher_record(patcher);
    if (!x || !p)
        return;
    // A patcher holds one project. A different one is detached before it is freed, so the patcher
    // never points at a freed object; embedding the same project again leaves it in place.
    if (p->project && p->project != project) {
        cpost("existing project found while embedding project in patcher. freeing, but this "
              "should be investigated.\n");
        object *old = p->project;
        p->project = nullptr;
        object_free(old);
    }
    object_method(patcher, gensym("embedproject"), project);
    // project_add_dataspec takes over the spec when it succeeds; when it fails, the spec is still
    // ours to release.
    if (DataSpec *d = project_create_dataspec_forjpatcher(x, patcher))
        if (!project_add_dataspec(x, d))
            dataspec_release(d);
}

object *project_newfromdevicepatcher(symbol *name, object *patcher) {
    auto *x = static_cast<ProjectRecord *>(
        object_new(gensym("nobox"), gensym("project"), name,
                   reinterpret_cast<void *>(qlong(kDeviceFolder)),
                   reinterpret_cast<void *>(qlong(kNoOpen))));
    if (!x)
        return nullptr;
    // A project made this way starts with its window hidden.
    x->hideprojectwindow = 1;
    project_setowner(&x->ob, patcher);
    project_embed_in_existing_patcher(&x->ob, patcher);
    return &x->ob;
}

object *project_newfrompatcherdictionary(object *patcher, dictionary *document) {
    symbol *name = nullptr;
    if (!patcher ||
        object_obex_lookupsym(patcher, gensym("##devicename##"), &name) != QERR_NONE || !name ||
        !name->name[0]) {
        object_warn(nullptr, "device project: device patcher has no name!");
        return nullptr;
    }
    auto *x = static_cast<ProjectRecord *>(
        object_new(gensym("nobox"), gensym("project"), name,
                   reinterpret_cast<void *>(qlong(kDeviceFolder)),
                   reinterpret_cast<void *>(qlong(kNoOpen))));
    if (!x)
        return nullptr;
    project_setowner(&x->ob, patcher);
    project_embed_in_existing_patcher(&x->ob, patcher);
    x->devtype = 0; // the device document's kind stands; an older "qdevtype" fills a gap
    // The type was cleared just above, so a value still 0 after reading means the document
    // supplied none, and the fallback applies.
    deserialize(x, document);
    if (!x->devtype)
        x->devtype = FOURCC('a', 'a', 'a', 'a');
    qelem_set(x->update);
    // Deferred, so the actions run after the caller has received the finished project.
    open_actions_later(x);
    return &x->ob;
}

} // extern "C"
