/*
** projects/project/project_object.cpp
** The project object: class "project" in "nobox", its attributes and
** general messages, creation (a folder that cannot be a project's is
** refused) with the initial load inside the project's own event context,
** freeing, the project folder, and the notifications it hears from the
** patchers it opened.
*/
#include "projects/project/project_internal.h"

#include "core/attributes/attr_internal.h"
#include "core/classes/class_record.h"
#include "files/json/json_file.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/filekind.h"
#include "qor/eventcontext.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/project.h"
#include "qor/post.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systime.h"
#include "qor/utils.h"

#include <cstring>
#include <new>
#include <string>

namespace qor::project {
namespace {

// Gives the rest of the program a project as an object. project_make_class must run first, since
// project_new allocates from the class kept here; creation sets defaults, then reads the project
// file over them and makes sure of a path cache. Setters and messages change the record, report it
// through changed and refresh the view directly or through the update qelem. notify follows the
// window and the patchers the project is attached to, and schedules the project's own end when the
// last of them goes. project_free raises freeing first, which silences notify during the teardown.
qorclass *s_class = nullptr;

symbol *sym(const char *s) { return gensym(s); }

// The codes held in devtype. The qdevtype attribute shows them as the menu indexes 1, 2 and 3,
// with 0 for anything else.
constexpr uint32_t kAudio = FOURCC('a', 'a', 'a', 'a');
constexpr uint32_t kMidi = FOURCC('m', 'm', 'm', 'm');
constexpr uint32_t kInstrument = FOURCC('i', 'i', 'i', 'i');

// who names the caller in the warning. has_path comes through here, so asking a nameless project
// for its path warns as well.
bool name_valid(ProjectRecord *x, const char *who) {
    if (x->name && x->name->name[0])
        return true;
    object_warn(nullptr, "project has invalid name (%s): what went wrong?", who);
    return false;
}

// A project's folder must be a folder of its own: the home folder, a
// volume's root and the desktop hold other things.
bool folder_refused(symbol *name, int16_t folder) {
    // No folder yet, or the device's pseudo folder, is nothing to refuse. A folder whose full path
    // cannot be had is let through too.
    if (!folder || folder == kDeviceFolder)
        return false;
    char full[PATH_CHARS_MAX] = "";
    if (path_topathname(folder, "", full) != QERR_NONE)
        return false;
    std::string path = full;
    // Trailing slashes would make equal folders compare as different. The size test keeps a lone
    // slash, which is compared as the root below.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    char home[PATH_CHARS_MAX] = "";
    std::string home_path;
    // The home folder is asked for by its shorthand, with the user folder's path as the fallback.
    // If both fail home_path stays empty and that test is left out.
    if (path_nameconform("~", home, PATH_STYLE_PROGRAM, PATH_TYPE_ABSOLUTE) == QERR_NONE)
        home_path = home;
    else if (path_topathname(path_userfolder(), "", home) == QERR_NONE)
        home_path = home;
    while (home_path.size() > 1 && home_path.back() == '/')
        home_path.pop_back();
    char own[PATH_FILENAME_MAX] = "";
    int16_t parent = 0;
    path_getname(folder, own, &parent);
    // A folder without a name of its own counts as a volume's root. Desktop is matched by name, so
    // a folder called that is refused wherever it lies.
    const bool refused = (!home_path.empty() && path == home_path) || !own[0] ||
                         std::strcmp(own, "Desktop") == 0 || path == "/";
    if (refused) {
        object_error(nullptr,
                     "The project '%s' appears to have been moved to an inappropriate location "
                     "(%s).",
                     name->name, full);
        object_error(nullptr,
                     "Please put the %s.qorproj file back in its original enclosing folder and "
                     "try again.",
                     name->name);
    }
    return refused;
}

// Serves as the update qelem's function and is also called directly by setters that change only
// the view. Without a window there is no viewbox and nothing to do.
void update_fire(ProjectRecord *x) {
    if (x->viewbox)
        object_method(x->viewbox, sym("refresh"));
}

// Run through defer_low by notify. Freeing the project on the spot would destroy it while its own
// method was still running.
void free_later(ProjectRecord *x, symbol *, short, atom *) { object_free(x); }

// A project without a folder, or whose file cannot be read, keeps the empty table project_new gave
// it. Unlike deserialize_msg this does not call changed, as reading a project is not an edit.
void initial_load(ProjectRecord *x) {
    if (!has_path(x))
        return;
    const std::string file = std::string(x->name->name) + ".qorproj";
    dictionary *d = json_readdictionary_file(file.c_str(), x->folder);
    if (!d)
        return;
    items_free(x);
    items_init(x);
    deserialize(x, d);
    // The dictionary was read for this load and belongs to it, so it is freed once deserialize has
    // taken what it needs.
    object_free(d);
    qelem_set(x->update);
    open_actions_later(x);
}

// ---- attributes ----

qerr qdevtype_get(ProjectRecord *x, object *, qlong *argc, atom **argv) {
    qlong capacity = 0;
    atom *out = result_atoms(argc, argv, 1, &capacity);
    if (!out || capacity < 1)
        return QERR_OUTOFMEM;
    // The stored code becomes an index into the attribute's enumvals: kMidi gives 2, and an
    // unknown code gives 0, shown as None.
    atom_setlong(out, x->devtype == kAudio ? 1 : x->devtype == kMidi ? 2
                                            : x->devtype == kInstrument ? 3 : 0);
    *argc = 1;
    *argv = out;
    return QERR_NONE;
}

qerr qdevtype_set(ProjectRecord *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    const qlong v = atom_getlong(argv);
    // The reverse of the getter: 3 stores kInstrument, while 0 or a number out of range such as 7
    // stores 0.
    x->devtype = v == 1 ? kAudio : v == 2 ? kMidi : v == 3 ? kInstrument : 0;
    changed(x);
    return QERR_NONE;
}

// The path is put together on each request and not stored: a project named demo gives its folder's
// path followed by demo.qorproj. Without a folder on disk the answer is the empty symbol, not an
// error.
qerr filepath_get(ProjectRecord *x, object *, qlong *argc, atom **argv) {
    qlong capacity = 0;
    atom *out = result_atoms(argc, argv, 1, &capacity);
    if (!out || capacity < 1)
        return QERR_OUTOFMEM;
    char full[PATH_CHARS_MAX] = "";
    const std::string file = std::string(x->name ? x->name->name : "") + ".qorproj";
    if (has_path(x) && path_topathname(x->folder, file.c_str(), full) == QERR_NONE)
        atom_setsym(out, sym(full));
    else
        atom_setsym(out, sym(""));
    *argc = 1;
    *argv = out;
    return QERR_NONE;
}

// One setter for all plain flags, with the field chosen at compile time. Nonzero values are stored
// as 1, and a call without arguments changes nothing.
template <char ProjectRecord::*Field>
qerr flag_set(ProjectRecord *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    x->*Field = atom_getlong(argv) ? 1 : 0;
    changed(x);
    return QERR_NONE;
}

// Not a plain flag_set, because the organising has to be set up anew as soon as the value changes.
qerr autoorganize_set(ProjectRecord *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    x->autoorganize = atom_getlong(argv) ? 1 : 0;
    project_organize_setup(x, true);
    changed(x);
    return QERR_NONE;
}

qerr showdependencies_set(ProjectRecord *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    x->showdependencies = atom_getlong(argv) ? 1 : 0;
    // Whichever way the flag is turned, the items that are not explicit are unlinked and freed,
    // and patchers opened from them are closed. The update queued below then refreshes the view.
    project_iterate_specs(x, [](DataSpec *d) { return d->explicit_ ? 0 : 1; });
    qelem_set(x->update);
    changed(x);
    return QERR_NONE;
}

qerr sortmode_set(ProjectRecord *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    // Stored as given, as an index into Manual, Ascending and Descending.
    x->sortmode = atom_getlong(argv);
    update_fire(x);
    changed(x);
    return QERR_NONE;
}

qerr viewmode_set(ProjectRecord *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    x->viewmode = atom_getlong(argv) ? 1 : 0;
    update_fire(x);
    changed(x);
    return QERR_NONE;
}

qerr devpathtype_set(ProjectRecord *x, object *, qlong argc, atom *argv) {
    if (argc < 1 || !argv)
        return QERR_NONE;
    set_devpathtype(x, atom_getlong(argv));
    // The same path is applied again under the new type, and the devpath attribute is then touched
    // so that those watching it see the result.
    set_devpath(x, x->devpath, true);
    object_attr_touch(x, sym("devpath"));
    changed(x);
    return QERR_NONE;
}

// Unlike most setters here, a call without arguments still acts: set_devpath receives null.
qerr devpath_set(ProjectRecord *x, object *, qlong argc, atom *argv) {
    set_devpath(x, argc > 0 && argv ? atom_getsym(argv) : nullptr, true);
    changed(x);
    return QERR_NONE;
}

qerr browsertext_set(ProjectRecord *x, object *, qlong argc, atom *argv) {
    // No argument clears the text to the empty symbol, so the field does not become null.
    x->browsertext = argc > 0 && argv && atom_getsym(argv) ? atom_getsym(argv) : sym("");
    changed(x);
    return QERR_NONE;
}

// Puts an attribute in the Project category. A null getter or setter leaves the access to the
// stored field; a null style or label adds none.
void add_attr(qorclass *c, const char *name, const char *type, size_t offset, method getter,
              method setter, qlong flags, const char *style, const char *label) {
    class_addattr(c, attr_offset_new(sym(name), sym(type), flags, getter, setter, qlong(offset)));
    class_attr_addattr_parse(c, sym(name), sym("category"), sym("symbol"), 0, "Project");
    if (style)
        class_attr_addattr_parse(c, sym(name), sym("style"), sym("symbol"), 0, style);
    if (label) {
        // Quoted because the value is parsed: without quotes a label such as Development Path
        // would be read as two words.
        const std::string quoted = std::string("\"") + label + "\"";
        class_attr_addattr_parse(c, sym(name), sym("label"), sym("symbol"), 0, quoted.c_str());
    }
}

constexpr qlong kReadOnly = ATTR_FLAG_USER_NOSET;

void add_attributes(qorclass *c) {
    add_attr(c, "autoorganize", "char", offsetof(ProjectRecord, autoorganize), nullptr,
             as_method(autoorganize_set), 0, "onoff",
             "Keep Project Folder Organized");
    add_attr(c, "hideprojectwindow", "char", offsetof(ProjectRecord, hideprojectwindow), nullptr,
             as_method(flag_set<&ProjectRecord::hideprojectwindow>), 0, "onoff",
             "Hide Project Window After Opening");
    add_attr(c, "showdependencies", "char", offsetof(ProjectRecord, showdependencies), nullptr,
             as_method(showdependencies_set), 0, "onoff", "Show Patcher Dependencies");
    add_attr(c, "autolocalize", "char", offsetof(ProjectRecord, autolocalize), nullptr,
             as_method(flag_set<&ProjectRecord::autolocalize>), 0, "onoff",
             "Always Localize Project Items");
    add_attr(c, "browsertext", "symbol", offsetof(ProjectRecord, browsertext), nullptr,
             as_method(browsertext_set), 0, "text_onesymbol", "Annotation");
    add_attr(c, "name", "symbol", offsetof(ProjectRecord, name), nullptr, nullptr, kReadOnly,
             nullptr, nullptr);
    // The offset only fills the argument; filepath_get builds the answer and does not read the
    // field through it.
    add_attr(c, "filepath", "symbol", offsetof(ProjectRecord, name), as_method(filepath_get),
             nullptr, kReadOnly, nullptr, nullptr);
    // The field holds a four-character code while the attribute speaks in indexes, so both
    // directions need a function of their own.
    add_attr(c, "qdevtype", "long", offsetof(ProjectRecord, devtype), as_method(qdevtype_get),
             as_method(qdevtype_set), 0, "enumindex", "Qor for Rira Device Type");
    // The order must match the numbers in qdevtype_get and qdevtype_set: None is 0 and Instrument
    // is 3.
    class_attr_addattr_parse(c, sym("qdevtype"), sym("enumvals"), sym("atom"), 0,
                             "None Audio MIDI Instrument");
    add_attr(c, "pluginvol", "long", offsetof(ProjectRecord, pluginvol), nullptr, nullptr,
             kReadOnly, nullptr, nullptr);
    add_attr(c, "readonly", "char", offsetof(ProjectRecord, readonly), nullptr,
             as_method(flag_set<&ProjectRecord::readonly>), 0, "onoff",
             "Qor for Rira Device is read only");
    add_attr(c, "devpathtype", "long", offsetof(ProjectRecord, devpathtype), nullptr,
             as_method(devpathtype_set), 0, "enumindex", "Development Path Type");
    // The quotes keep the second choice one entry, at index 1. foldername relies on 0 meaning
    // disabled.
    class_attr_addattr_parse(c, sym("devpathtype"), sym("enumvals"), sym("atom"), 0,
                             "disabled \"relative to device\" absolute");
    add_attr(c, "devpath", "symbol", offsetof(ProjectRecord, devpath), nullptr,
             as_method(devpath_set), 0, "filefolder", "Development Path");
    add_attr(c, "sortmode", "long", offsetof(ProjectRecord, sortmode), nullptr,
             as_method(sortmode_set), 0, "enumindex", "Project Items Sort Order");
    class_attr_addattr_parse(c, sym("sortmode"), sym("enumvals"), sym("atom"), 0,
                             "Manual Ascending Descending");
    add_attr(c, "viewmode", "char", offsetof(ProjectRecord, viewmode), nullptr,
             as_method(viewmode_set), 0, nullptr, nullptr);
    // State that is reachable by name but kept out of the inspector.
    for (const char *invisible : {"name", "filepath", "pluginvol", "viewmode"})
        class_attr_addattr_parse(c, sym(invisible), sym("invisible"), sym("long"), 0, "1");
}

// ---- messages ----

qlong getprojectpath(ProjectRecord *x) { return projectfolder(x); }

// The answer is null unless the owner carries a plug device. The pointer is borrowed from the
// owner, so the caller must not free it.
void getplugdevice(ProjectRecord *x, object **out) {
    if (!out)
        return;
    *out = nullptr;
    void *device = nullptr;
    if (x->owner && object_obex_lookup(x->owner, sym("##plugdevice##"), &device) == QERR_NONE)
        *out = static_cast<object *>(device);
}

// The buffer must hold PATH_FILENAME_MAX characters, the limit foldername copies to.
void getfoldername_msg(ProjectRecord *x, char *out) {
    if (out)
        foldername(x, out);
}

qlong buildtohandle(ProjectRecord *) { return 0; }
void nothing(ProjectRecord *) {}
// Takes the code itself, not the menu index that the qdevtype attribute uses, and does not mark
// the project as changed.
void setqdevtype(ProjectRecord *x, qlong code) { x->devtype = uint32_t(code); }
qlong getqdevtype(ProjectRecord *x) { return qlong(x->devtype); }
qlong getdefaultpath(ProjectRecord *x) { return default_folder(is_device(x)); }
void update_msg(ProjectRecord *x) { qelem_set(x->update); }
// Also the first cleanup step of project_free.
void releaseresources(ProjectRecord *x) { project_filewatchers_free(x); }

// Does nothing until a show function has been set in the window service.
void vis(ProjectRecord *x) {
    if (auto show = window_service().show)
        show(x);
}

// Closes the window but keeps the project. The detaching and the clearing of the fields come
// before wclose: otherwise notify would hear the window go and, with no patchers open, schedule
// the project to be freed.
void unvis(ProjectRecord *x) {
    if (!x->windowpatcher)
        return;
    object *w = x->windowpatcher;
    if (x->watchedview)
        object_detach_byptr(x, x->watchedview);
    x->watchedview = nullptr;
    object_detach_byptr(x, w);
    x->windowpatcher = nullptr;
    x->viewbox = nullptr;
    x->detailtext = x->detailseparator = nullptr;
    object_method(w, sym("wclose"));
}

void *serialize_msg(ProjectRecord *x) { return serialize(x, false); }

// Replaces all items with those in the dictionary, closing the patchers opened from the old ones.
// The dictionary stays the caller's, and a null one leaves the project as it was.
void deserialize_msg(ProjectRecord *x, dictionary *d) {
    if (!d)
        return;
    items_free(x);
    items_init(x);
    deserialize(x, d);
    qelem_set(x->update);
    changed(x);
}

// Answers 0 when the file was added and -1 when it was not; the view is updated only on success.
qlong add_msg(ProjectRecord *x, const char *name, qlong path) {
    if (!name || !project_add_file(x, name, int16_t(path), nullptr, nullptr))
        return -1;
    qelem_set(x->update);
    return 0;
}

qlong addfolder_msg(ProjectRecord *x, qlong path) { return project_addfolder(x, int16_t(path)); }
qlong exportqdev_msg(ProjectRecord *x) { return project_do_exportqdev(x); }
qlong exportqdevenable_msg(ProjectRecord *x) { return project_exportqdev_enabled(x); }
object *clone_msg(ProjectRecord *x, symbol *name, qlong folder) {
    return clone_into(x, name ? name->name : nullptr, int16_t(folder));
}

void notify(ProjectRecord *x, symbol *, symbol *msg, void *sender, void *data) {
    // project_free sets freeing at its start, so the objects it closes cannot set off the work
    // below.
    if (x->freeing)
        return;
    if (msg == sym("wclose") && sender == x->inspector) {
        // A rebuild put off while the inspector was open is made good when it closes.
        if (x->cachestale) {
            pathcache_rebuild(x);
            x->cachestale = 0;
        }
        return;
    }
    if (msg == sym("attr_modified") && sender == x->watchedview && x->windowpatcher && data) {
        // data is the attribute that changed. Only the view's rect matters here; other attributes
        // of the view are passed over.
        auto *name = static_cast<symbol *>(object_method(static_cast<object *>(data), sym("getname")));
        if (name == sym("rect"))
            project_resized(x);
        return;
    }
    if (msg != sym("free"))
        return;
    // From here on the sender is being destroyed, so the project lets go of it first, whichever
    // role it had.
    object_detach_byptr(x, sender);
    if (sender == x->watchedview) {
        x->watchedview = nullptr;
        return;
    }
    if (sender == x->windowpatcher) {
        if (x->watchedview) {
            // The last chance to read the size of the view, kept in x->rect before the view goes.
            object_attr_getdouble_array(x->watchedview, sym("rect"), 4, x->rect);
            object_detach_byptr(x, x->watchedview);
            x->watchedview = nullptr;
        }
        x->windowpatcher = nullptr;
        x->viewbox = nullptr;
        x->detailtext = x->detailseparator = nullptr;
        // With neither a window nor an open patcher the project has nothing left to serve. With
        // patchers still open it lives on, and the test at the end of this method takes over.
        if (x->openpatchers == 0)
            defer_low(x, reinterpret_cast<deferfn>(free_later), nullptr, 0, nullptr);
        return;
    }
    DataSpec *owner = nullptr;
    // The sender is matched by pointer against the open items. One that belongs to no item has no
    // effect on the count.
    for (const auto &order : x->items->order)
        for (DataSpec *d : order)
            if (d->patcher == sender)
                owner = d;
    if (!owner)
        return;
    // Cleared so that the next opening loads the file again instead of sending front to a freed
    // patcher.
    owner->patcher = nullptr;
    x->openpatchers--;
    // The last patcher ends the project only when its window is closed already. A device's project
    // is left alone, as is one in the middle of consolidating.
    if (!x->windowpatcher && x->openpatchers == 0 && !is_device(x) && !x->consolidating)
        defer_low(x, reinterpret_cast<deferfn>(free_later), nullptr, 0, nullptr);
}

// The pathslot_ messages.
qlong ps_size(ProjectRecord *x) { return pathslot_getprefsize(x); }
void ps_getname(ProjectRecord *x, qlong row, symbol **out) { pathslot_getname(x, row, out); }
void ps_setname(ProjectRecord *x, qlong row, symbol *s) { pathslot_setname(x, row, s); }
void ps_getpath(ProjectRecord *x, qlong row, symbol **out) { pathslot_getpath(x, row, out); }
void ps_setpath(ProjectRecord *x, qlong row, symbol *s) { pathslot_setpath(x, row, s); }
void ps_getflags(ProjectRecord *x, qlong row, qlong *out) {
    if (out)
        *out = pathslot_getflags(x, row);
}
void ps_setflags(ProjectRecord *x, qlong row, qlong flags) { pathslot_setflags(x, row, flags); }
qlong ps_isreadonly(ProjectRecord *x, qlong row) { return pathslot_isreadonly(x, row); }
qlong ps_included(ProjectRecord *x, qlong row) { return pathslot_isreadonly(x, row); }
void ps_addslot(ProjectRecord *x, qlong row, symbol *path, qlong flags, symbol *label) {
    pathslot_addslot(x, row, path, flags, label);
}
void ps_removeslot(ProjectRecord *x, qlong row) { pathslot_removeslot(x, row); }
handle ps_listpaths(ProjectRecord *x) { return pathslot_listpaths(x); }
void getsearchpath(ProjectRecord *x, qlong *count, int16_t **paths) {
    qlong n = 0;
    int16_t *list = nullptr;
    project_getsearchpath(x, &n, &list);
    if (count)
        *count = n;
    // The list passes to the caller along with the duty to free it. A caller that wants only the
    // count gives no place for it, so it is freed here.
    if (paths)
        *paths = list;
    else if (list)
        sysmem_freeptr(list);
}

// The item messages.
void setfilewantsglobal(ProjectRecord *x, symbol *name, qlong flag) {
    if (DataSpec *d = name ? item_find_anycase(x, name->name) : nullptr) {
        d->local = flag ? 0 : 1;
        changed(x);
    }
}
// An unknown name answers 0, the same as a local item.
qlong filewantsglobal(ProjectRecord *x, symbol *name) {
    DataSpec *d = name ? item_find_anycase(x, name->name) : nullptr;
    return d && !d->local ? 1 : 0;
}
void deleteitem(ProjectRecord *x, symbol *category, symbol *name) {
    const int c = category ? category_named(category->name) : -1;
    DataSpec *d = item_find_exact(x, c, name);
    // Dependencies cannot be deleted by hand, nor can the project's own patcher. An unknown
    // category or name ends here as well.
    if (!d || !d->explicit_ || is_own_item(x, d))
        return;
    // Not forced, so an item that another one still needs stays in the project as a dependency.
    project_delete_dataspec(x, d, false);
    qelem_set(x->update);
}
// Not a pure question: the category's folder is created when it does not exist. A kind without a
// category answers 0.
qlong getpathforfilekind(ProjectRecord *x, symbol *kind) {
    return project_getpathforcategory(x, category_of(kind));
}
// Copies the file under its own name into the folder of its category; bit 0 of flags turns the
// copying off. No item record is made here. The project needs a folder on disk, and a file whose
// kind cannot be told is ignored.
void copy_into_category(ProjectRecord *x, qlong flags, const char *name, qlong path) {
    if ((flags & 1) || !name || !has_path(x))
        return;
    symbol *kind = nullptr;
    if (filekind_getname(name, int16_t(path), &kind) != QERR_NONE || !kind)
        return;
    const int c = category_of(kind);
    if (c < 0)
        return;
    const int16_t folder = project_getpathforcategory(x, c);
    // A file already in its category's folder would be copied onto itself.
    if (!folder || folder == int16_t(path))
        return;
    if (path_copyfile(int16_t(path), name, folder, name) == QERR_NONE)
        pathcache_rebuild(x);
}
void addfile(ProjectRecord *x, qlong flags, symbol *name, qlong path) {
    if (name)
        copy_into_category(x, flags, name->name, path);
}
// Takes a name without a path, so the file is located first, with the project's own files
// preferred. The name found is the one copied, and it may differ from the one asked for.
void addfilename(ProjectRecord *x, qlong flags, symbol *symbol_name) {
    if (!symbol_name)
        return;
    const char *name = symbol_name->name;
    char found[PATH_CHARS_MAX];
    if (std::strlen(name) >= sizeof found)
        return;
    std::strcpy(found, name);
    int16_t path = 0;
    uint32_t type = 0;
    if (locatefile_flags(x, found, &path, &type, nullptr, 0, 0, nullptr) == QERR_NONE)
        copy_into_category(x, flags, found, path);
}
// Bound below to four messages that are accepted with whatever arguments they bring and have no
// effect.
void ignored(ProjectRecord *, symbol *, qlong, atom *) {}

void project_free(ProjectRecord *x) {
    // Set before anything else: it keeps notify quiet, and stops project_free_dataspec from
    // reorganising the folder as each patcher closes.
    x->freeing = 1;
    releaseresources(x);
    openlist_remove(x);
    if (x->watchedview)
        object_detach_byptr(x, x->watchedview);
    if (x->windowpatcher) {
        object *w = x->windowpatcher;
        // Cleared and detached before the window is freed, so that nothing called during its end
        // finds it through the project.
        x->windowpatcher = nullptr;
        object_detach_byptr(x, w);
        object_free(w);
    }
    x->viewbox = nullptr;
    if (x->inspector) {
        object_detach_byptr(x, x->inspector);
        object_free(x->inspector);
        x->inspector = nullptr;
    }
    // Closes the patchers that are still open, so it runs while the path cache and the search
    // slots exist.
    items_free(x);
    pathcache_free(x);
    slots_free(x);
    delete x->slots;
    x->slots = nullptr;
    // Freed after the items are gone, when there is nothing left to redraw.
    if (x->update)
        qelem_free(x->update);
    x->update = nullptr;
    object_unregister(x);
}

} // namespace

// The one shared instance, made on the first call. The window code fills in its functions and vis
// calls them.
WindowService &window_service() {
    static WindowService service;
    return service;
}

// A checked cast: null for null, and for an object of another class.
ProjectRecord *record(void *x) {
    return is_project(x) ? static_cast<ProjectRecord *>(x) : nullptr;
}

// The order of the tests matters: the object is known to be valid before its fields are read.
// Until the class is made the answer is false for everything.
bool is_project(void *x) {
    return x && s_class && object_isvalid(x) && static_cast<object *>(x)->o_messlist &&
           object_classname(x) == sym("project");
}

qorclass *project_class() { return s_class; }

// A folder of 0 and the device's pseudo folder both mean there is no folder on disk to read or
// write.
bool has_path(ProjectRecord *x) {
    if (!name_valid(x, "project_has_path()"))
        return false;
    return x->folder != 0 && x->folder != kDeviceFolder;
}

// Two signs make a device: an owner whose plug device is of the class liveowner, or an owner with
// a ##qdev## entry, whatever that entry holds. A project without an owner is not one.
bool is_device(ProjectRecord *x) {
    if (!x->owner)
        return false;
    void *device = nullptr;
    if (object_obex_lookup(x->owner, sym("##plugdevice##"), &device) == QERR_NONE && device &&
        object_classname(device) == sym("liveowner"))
        return true;
    void *qdev = nullptr;
    return object_obex_lookup(x->owner, sym("##qdev##"), &qdev) == QERR_NONE;
}

void foldername(ProjectRecord *x, char *out) {
    out[0] = 0;
    if (!x->name)
        return;
    std::string name = x->name->name;
    if (is_device(x)) {
        // An empty name tells projectfolder to use the development folder itself, not a folder
        // inside it.
        if (x->devpathtype > 0 && get_devpath(x))
            return;
        // The project synth.qdev gets the folder name synth Project. A name that is nothing but
        // the suffix is left whole.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".qdev") == 0)
            name.erase(name.size() - 5);
        name += " Project";
    }
    strncpy_zero(out, name.c_str(), PATH_FILENAME_MAX);
}

// Looks the folder up without creating it: a recorded folder is used as it is, otherwise one with
// the project's folder name is sought in the development or default folder. The answer is 0 when
// there is none.
int16_t projectfolder(ProjectRecord *x) {
    if (!x->name || !x->name->name[0]) {
        object_warn(nullptr,
                    "project has invalid name (project_getprojectfolder()): what went wrong?");
        return 0;
    }
    const bool device = is_device(x);
    int16_t result = x->folder;
    if (x->folder == 0 || x->folder == kDeviceFolder) {
        const int16_t devfolder = get_devpath(x);
        const int16_t base = devfolder ? devfolder : default_folder(device);
        char name[PATH_FILENAME_MAX];
        foldername(x, name);
        result = 0;
        if (name[0]) {
            int16_t sub = 0;
            if (base && path_getpath(base, name, &sub) == QERR_NONE)
                result = sub;
        } else {
            result = base;
        }
    }
    // The shared default folder holds many projects, so it is never given out as the folder of
    // one.
    if (result && result == default_folder(device))
        return 0;
    return result;
}

// Creation: project_new of the class, by name, folder and flags.
void *project_new(symbol *name, qlong folder, qlong flags) {
    // Checked before anything is allocated, so a refusal leaves nothing to undo.
    if (name && folder_refused(name, int16_t(folder)))
        return nullptr;
    if (!name || !name->name[0]) {
        object_warn(nullptr, "a project without a name is like a day without sunshine. fatal.");
        return nullptr;
    }
    auto *x = static_cast<ProjectRecord *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, x);
    x->folder = int16_t(folder);
    x->slots = new (std::nothrow) std::vector<SearchSlot *>;
    items_init(x);
    x->name = nfc(name);
    // These defaults come before initial_load, so that values read from the project file replace
    // them and not the reverse.
    x->creationdate = x->modificationdate = systime_seconds();
    x->preferlocal = 1;
    x->autoorganize = 1;
    x->savedautoorganize = 1;
    x->showdependencies = 1;
    x->noopen = (flags & kNoOpen) ? 1 : 0;
    x->nodatabase = (flags & kNoDatabase) ? 1 : 0;
    x->rect[2] = 300;
    x->rect[3] = 500;
    x->update = qelem_new(x, reinterpret_cast<qelemfn>(update_fire));
    x->devtype = kAudio;
    x->browsertext = sym("");
    x->devpath = sym(".");
    // Both allocations report failure with null. The event context is closed before the return,
    // and object_free runs project_free on the part-built record.
    if (!x->slots || !x->items) {
        eventcontext_end();
        object_free(x);
        return nullptr;
    }
    object_register_unique(sym("nobox"), symbol_unique(), x);
    // Without a folder on disk there is nothing to search, load or cache.
    if (x->folder != kDeviceFolder) {
        searchpath_addself(x);
        initial_load(x);
        // Loading may have built the cache already; otherwise it is built here, so that files can
        // be found from the start.
        if (!x->cache)
            pathcache_rebuild(x);
    }
    x->cachestale = 0;
    eventcontext_end();
    return x;
}

// A second call is harmless. s_class is set at the very end, so after a failure it is still null
// and the class can be made later.
bool project_make_class() {
    if (s_class)
        return true;
    qorclass *c = class_new("project", as_method(project_new), as_method(project_free),
                            sizeof(ProjectRecord), nullptr, ATOM_CANT, 0);
    if (!c)
        return false;
    class_addmethod(c, as_method(add_msg), "add", ATOM_CANT, 0);
    class_addmethod(c, as_method(update_msg), "update", ATOM_CANT, 0);
    class_addmethod(c, as_method(addfolder_msg), "addfolder", ATOM_CANT, 0);
    class_addmethod(c, as_method(project_filechanged), "filechanged", ATOM_CANT, 0);
    class_addmethod(c, as_method(clone_msg), "clone", ATOM_CANT, 0);
    class_addmethod(c, as_method(exportqdev_msg), "exportqdev_internal", ATOM_CANT, 0);
    class_addmethod(c, as_method(exportqdevenable_msg), "exportqdevenable_internal", ATOM_CANT, 0);
    class_addmethod(c, as_method(getprojectpath), "getprojectpath", ATOM_CANT, 0);
    class_addmethod(c, as_method(getplugdevice), "getplugdevice", ATOM_CANT, 0);
    class_addmethod(c, as_method(getfoldername_msg), "getfoldername", ATOM_CANT, 0);
    class_addmethod(c, as_method(buildtohandle), "buildtohandle", ATOM_CANT, 0);
    class_addmethod(c, as_method(nothing), "parentpatcher_changed", ATOM_CANT, 0);
    class_addmethod(c, as_method(releaseresources), "releaseresources", ATOM_CANT, 0);
    class_addmethod(c, as_method(setqdevtype), "setqdevtype", ATOM_CANT, 0);
    class_addmethod(c, as_method(getqdevtype), "getqdevtype", ATOM_CANT, 0);
    class_addmethod(c, as_method(getdefaultpath), "getdefaultpath", ATOM_CANT, 0);
    class_addmethod(c, as_method(notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(vis), "vis", ATOM_CANT, 0);
    class_addmethod(c, as_method(unvis), "unvis", ATOM_CANT, 0);
    class_addmethod(c, as_method(serialize_msg), "serialize", ATOM_CANT, 0);
    class_addmethod(c, as_method(deserialize_msg), "deserialize", ATOM_CANT, 0);
    class_addmethod(c, as_method(ps_size), "pathslot_getprefsize", ATOM_CANT, 0);
    class_addmethod(c, as_method(ps_getname), "pathslot_getname", ATOM_CANT, 0);
    class_addmethod(c, as_method(ps_setname), "pathslot_setname", ATOM_CANT, 0);
    class_addmethod(c, as_method(ps_getpath), "pathslot_getpath", ATOM_CANT, 0);
    class_addmethod(c, as_method(ps_setpath), "pathslot_setpath", ATOM_CANT, 0);
    class_addmethod(c, as_method(ps_getflags), "pathslot_getflags", ATOM_CANT, 0);
    class_addmethod(c, as_method(ps_setflags), "pathslot_setflags", ATOM_CANT, 0);
    class_addmethod(c, as_method(ps_isreadonly), "pathslot_isreadonly", ATOM_CANT, 0);
    class_addmethod(c, as_method(ps_included), "pathslot_isincludedincollective", ATOM_CANT, 0);
    class_addmethod(c, as_method(ps_addslot), "pathslot_addslot", ATOM_CANT, 0);
    class_addmethod(c, as_method(ps_removeslot), "pathslot_removeslot", ATOM_CANT, 0);
    class_addmethod(c, as_method(ps_listpaths), "pathslot_listpaths", ATOM_CANT, 0);
    class_addmethod(c, as_method(getsearchpath), "getsearchpath", ATOM_CANT, 0);
    class_addmethod(c, as_method(setfilewantsglobal), "setfilewantsglobal", ATOM_CANT, 0);
    class_addmethod(c, as_method(filewantsglobal), "filewantsglobal", ATOM_CANT, 0);
    class_addmethod(c, as_method(deleteitem), "deleteitem", ATOM_CANT, 0);
    class_addmethod(c, as_method(getpathforfilekind), "getpathforfilekind", ATOM_CANT, 0);
    // The argument types follow addfile's parameters: flags, name, path. The two messages share
    // that one function.
    class_addmethod(c, as_method(addfile), "addfile", ATOM_LONG, ATOM_SYM, ATOM_LONG, 0);
    class_addmethod(c, as_method(addfile), "addfiletype", ATOM_LONG, ATOM_SYM, ATOM_LONG, 0);
    class_addmethod(c, as_method(addfilename), "addfilename", ATOM_LONG, ATOM_SYM, 0);
    for (const char *accepted : {"addpathname", "copyfolder", "makefolder", "addpackage"})
        class_addmethod(c, as_method(ignored), accepted, ATOM_GIMME, 0);
    viewmodel_initclass(c);
    itemmenu_initclass(c);
    commands_initclass(c);
    add_attributes(c);
    class_register(sym("nobox"), c);
    s_class = c;
    return true;
}

} // namespace qor::project
