/*
** patcher/recovery/workspace_restore.cpp
** Bringing a patcher back from its workspace record: the document is
** reopened (or an untitled one made again under its old name), every
** patcher of it adopts its undo log and saved serial number, its windows
** come back, and the edits the log holds are replayed. A record with no
** restore wanted only has its logs deleted. Log names from a record pass
** the undo log's own name check before anything is adopted or deleted.
*/
#include "patcher/recovery/patcher_recovery.h"
#include "patcher/recovery/recovery_hooks.h"

#include "core/classes/class_record.h"

#include "patcher/controller/controller_record.h"
#include "patcher/document/patcher_vis.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patcher_services.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcher/prototypes/patcher_templates.h"
#include "patcher/scripting/patcher_scripting.h"
#include "patcher/undo/undo_logname.h"

#include "files/loading/loading_hooks.h"
#include "runtime/workspace/workspace.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/scripting.h"
#include "qor/symbol.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns a workspace record back into a live patcher, or deletes the undo logs the record names.
// recovery_startup feeds in the records of the last session, while recovery_restore_on_creation
// handles one new patcher whose record waits under a key. Either way the top patcher goes through
// initpatcher, which takes over the log, serial number and windows and then replays the edits.
// While a RestoreScope lives, s_restoring points at the record, and patchers nested in newly made
// boxes use it to find their own entries by box path.
symbol *sym(const char *s) { return gensym(s); }

// The record of the restore under way; null outside one.
dictionary *s_restoring = nullptr;

// Ties s_restoring and the workspace's inside-restore flag to a block, so early returns end the
// restore too. It does not own the record, which must outlive the scope.
class RestoreScope {
public:
    explicit RestoreScope(dictionary *record) : previous_(s_restoring), ws_(qorworkspace_getglobal()) {
        s_restoring = record;
        qorworkspace_set_inside_restore(ws_, 1);
    }
    ~RestoreScope() {
        qorworkspace_set_inside_restore(ws_, 0);
        s_restoring = previous_;
    }
    RestoreScope(const RestoreScope &) = delete;
    RestoreScope &operator=(const RestoreScope &) = delete;

private:
    dictionary *previous_;
    qorworkspace *ws_;
};

// A key's text, whether the record holds it as a symbol or a string.
std::string text_of(dictionary *d, const char *key) {
    symbol *s = nullptr;
    if (dictionary_getsym(d, sym(key), &s) == QERR_NONE && s)
        return s->name;
    // Both forms occur: the record writer stores "filepath" as a string for a document in a
    // plug-in's volume and as a symbol otherwise.
    const char *str = nullptr;
    if (dictionary_getstring(d, sym(key), &str) == QERR_NONE && str)
        return str;
    return {};
}

bool has_key(dictionary *d, const char *key) { return dictionary_hasentry(d, sym(key)) != 0; }

dictionary *dictionary_at(dictionary *d, const char *key) {
    object *found = nullptr;
    // The class is checked before the cast, since the key could hold an object of another class.
    if (dictionary_getdictionary(d, sym(key), &found) != QERR_NONE || !found ||
        object_classname(found) != sym("dictionary"))
        return nullptr;
    return reinterpret_cast<dictionary *>(found);
}

// The outputs count only when this returns true. The length is checked first, and a path id of 0
// is a failure. The name buffer must hold PATH_CHARS_MAX characters.
bool split(const std::string &full, int16_t *path, char *name) {
    return !full.empty() && full.size() < PATH_CHARS_MAX &&
           path_frompathname(full.c_str(), path, name) == QERR_NONE && *path;
}

void delete_log(const std::string &name) {
    if (name.empty())
        return;
    // The name comes from stored data and is about to be deleted, so it must be a plain file name;
    // anything else is reported and left alone.
    if (!qor::undolog_isplainname(name.c_str())) {
        error("crash recovery: undo log name refused: %s", name.c_str());
        return;
    }
    const int16_t folder = jpatchercontroller_geteditorlogspath();
    if (folder && path_exists(folder, name.c_str()))
        path_deletefile(name.c_str(), folder);
}

// The untitled number a restored name carries, so later windows skip it.
void mark_untitled(symbol *name) {
    qor::RecoveryHooks &h = qor::recovery_hooks();
    const char *prefix = h.untitled_prefix ? h.untitled_prefix() : "Untitled";
    const size_t n = std::strlen(prefix);
    // An empty prefix would match every name, so it is turned away first.
    if (!prefix[0] || std::strncmp(name->name, prefix, n) != 0)
        return;
    int number = 0;
    // With the prefix "Untitled", the name "Untitled3" is read from offset 8 and marks number 3;
    // plain "Untitled" yields no number and marks nothing.
    if (std::sscanf(name->name + n, "%d", &number) == 1 && number > 0 && h.untitled_inuse)
        h.untitled_inuse(number);
}

object *new_view(object *p) {
    auto make = qor::patchers_hooks().view_new;
    return make ? make(p, nullptr) : nullptr;
}

void read_view(object *view, dictionary *d) {
    qlong n = 0;
    atom *rect = nullptr;
    // A rectangle that does not have exactly four values is ignored, and the view keeps the one it
    // has.
    if (dictionary_getatoms(d, sym("rect"), &n, &rect) == QERR_NONE && n == 4) {
        double r[4];
        for (int i = 0; i < 4; i++)
            r[i] = atom_getfloat(rect + i);
        object_attr_setdouble_array(view, sym("rect"), 4, r);
    }
    for (const char *flag : {"presentation", "locked"}) {
        qlong value = 0;
        // A flag missing from the record leaves the view's own setting untouched.
        if (dictionary_getlong(d, sym(flag), &value) == QERR_NONE)
            object_attr_setlong(view, sym(flag), value);
    }
}

// The window of a device document, by its file or by its title.
object *find_open(const std::string &file, symbol *title) {
    int16_t path = 0;
    char name[PATH_CHARS_MAX];
    // A record with a file is matched by file alone; the title is not tried when that finds
    // nothing.
    if (!file.empty()) {
        auto find = qor::loading_hooks().findtoplevelwindow;
        return find && split(file, &path, name) ? find(name, path) : nullptr;
    }
    qorclass *windows = class_findbyname(sym("nobox"), sym("jwind"));
    method iterate = windows ? class_method(windows, sym("iterate")) : nullptr;
    if (!iterate || !title)
        return nullptr;
    // Slot 0 is the title sought and slot 1 receives the patcher; it stays null when no window
    // matches.
    void *search[2] = {title, nullptr};
    using Iterate = void *(*)(method, void *);
    reinterpret_cast<Iterate>(iterate)(qor::as_method(jpatcher_find_title_cb), search);
    return static_cast<object *>(search[1]);
}

// A device's edits wait in the workspace until the device is edited.
void keep_for_device(dictionary *record, const std::string &file, symbol *title) {
    // The file path is the key, or the title when there is no path; recovery_restore_on_creation
    // can later take the record up under such a key.
    const std::string key = !file.empty() ? file : (title ? title->name : "");
    if (key.empty())
        return;
    // The workspace gets its own copy because recovery_startup frees the record it passed in.
    if (dictionary *copy = dictionary_clone(record))
        qorworkspace_adddata(qorworkspace_getglobal(), key.c_str(), copy);
    post("Edits to JUV device will be recovered when edited (device is at %s)", key.c_str());
}

object *open_document(dictionary *record, const std::string &file) {
    if (!file.empty()) {
        int16_t path = 0;
        char name[PATH_CHARS_MAX];
        if (!split(file, &path, name))
            return nullptr;
        object *p = fileload_unique(name, path, 0, 1);
        qlong restored = 0;
        // Two records may name the same file. If the patcher returned was already restored from an
        // earlier one, another is loaded, so that the second record's log is not put on the first
        // patcher.
        if (p && object_obex_lookuplong(p, sym("##wasrestored##"), &restored) == QERR_NONE &&
            restored)
            p = fileload(name, path);
        return p;
    }
    symbol *templ = nullptr;
    // templates_load returns null, so an untitled document ends up as the plain new patcher made
    // below, whatever template it names.
    if (dictionary_getsym(record, sym("template_file_pathname"), &templ) == QERR_NONE && templ &&
        templ->name[0])
        if (object *p = templates_load(templ, sym("box")))
            return p;
    return static_cast<object *>(object_new(sym("nobox"), sym("jpatcher")));
}

// This and the next three functions adapt the void entry points to class messages, which return a
// pointer; null is the answer in each case.
void *restore_msg(object *p, dictionary *record, qlong flag) {
    jpatcher_restorefromqorworkspace(p, record, flag);
    return nullptr;
}

void *getdata_msg(object *p, dictionary *d) {
    jpatcher_getqorworkspacedata(p, d);
    return nullptr;
}

void *initsubpatcher_msg(object *p, object *sub) {
    jpatcher_restorefromqorworkspace_initsubpatcher(p, sub);
    return nullptr;
}

void *notifychange_msg(object *p) {
    jpatcher_notifyqorworkspacechange(p);
    return nullptr;
}

} // namespace

extern "C" {

void jpatcher_recovery_initclass(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(getdata_msg), "getqorworkspacedata", ATOM_CANT, 0);
    class_addmethod(c, as_method(restore_msg), "restorefromqorworkspace", ATOM_CANT, 0);
    class_addmethod(c, as_method(initsubpatcher_msg), "restorefromqorworkspace_initsubpatcher",
                    ATOM_CANT, 0);
    class_addmethod(c, as_method(notifychange_msg), "notifyqorworkspacechange", ATOM_CANT, 0);
}

// The patcher argument is not used, which is why recovery_startup can pass null for it.
void jpatcher_restorefromqorworkspace(object *, dictionary *record, qlong flag) {
    if (!record)
        return;
    if (!flag) {
        jpatcher_cleanupoldworkspace(record);
        return;
    }
    jpatcher_dorestorefromqorworkspace(record);
}

object *jpatcher_dorestorefromqorworkspace(dictionary *record) {
    if (!record)
        return nullptr;
    int16_t path = 0;
    char name[PATH_CHARS_MAX];
    // A document of a project is restored from its project, so that it
    // finds its files through it again.
    object *project = nullptr;
    const std::string project_file = text_of(record, "projectfilepath");
    // A project that cannot be loaded is only reported; the document is still restored, without
    // it.
    if (split(project_file, &path, name)) {
        auto load = qor::loading_hooks().project_load;
        project = load ? load(name, path) : nullptr;
        if (!project)
            post("crash recovery: unable to load project from path [%s]", project_file.c_str());
    }
    const std::string file = text_of(record, "filepath");
    // An empty path means an untitled document and goes on. A path that no longer resolves ends
    // the restore here, before the scope changes any state.
    if (!file.empty() && !split(file, &path, name)) {
        post("crash recovery: patcher no longer exists at path [%s]", file.c_str());
        return nullptr;
    }
    // Must begin before the document is opened: boxes made during loading call
    // recovery_prepare_subpatchers, which does nothing while s_restoring is null.
    RestoreScope scope(record);
    object *p = nullptr;
    if (has_key(record, "liveowner")) {
        symbol *title = nullptr;
        dictionary_getsym(record, sym("title"), &title);
        // A live device is never opened from here. Its patcher must already be in a window, or the
        // record is put aside for later.
        p = find_open(file, title);
        if (!p) {
            keep_for_device(record, file, title);
            return nullptr;
        }
    } else {
        auto from_project = qor::recovery_hooks().project_open_patcher;
        if (project && from_project && !file.empty()) {
            char filename[PATH_CHARS_MAX];
            int16_t folder = 0;
            if (split(file, &folder, filename))
                p = from_project(project, filename);
        }
        // Reached without a project, without the hook, or when the project holds no such item; the
        // document is then opened directly.
        if (!p)
            p = open_document(record, file);
    }
    // Covers a failed open as well as a loaded object that is not a patcher.
    if (!qor::patcher_record(p))
        return nullptr;
    // A record without views the window layer could describe still brings
    // its window back, as opening the document does.
    if (!has_key(record, "views") && !jpatcher_get_firstview(p))
        jpatcher_vis(p);
    jpatcher_restorefromqorworkspace_initpatcher(p, record);
    jpatcher_notifyqorworkspacechange(p);
    // Sent after initpatcher, so the controller hears that loading is finished only once the
    // pending edits have been replayed.
    if (object *c = jpatcher_get_controller(p))
        jpatchercontroller_notifyloadfinished(c);
    return p;
}

void jpatcher_restorefromqorworkspace_initpatcher(object *x, dictionary *record) {
    if (!x || !record || object_classname(x) != sym("jpatcher"))
        return;
    // open_document looks for this mark to tell a patcher that has already taken a record from one
    // that has not.
    object_obex_storelong(x, sym("##wasrestored##"), 1);
    symbol *name = nullptr;
    // The record writer stores a name only for an untitled patcher with unsaved changes, so
    // documents with a file skip this.
    if (dictionary_getsym(record, sym("name"), &name) == QERR_NONE && name && name->name[0]) {
        object_method(x, sym("setname"), name);
        mark_untitled(name);
    }
    jpatcher_restorefromqorworkspace_initpatcher_withdictionary(x, record);
}

void jpatcher_restorefromqorworkspace_initpatcher_withdictionary(object *p, dictionary *entries) {
    jpatcher *x = qor::patcher_record(p);
    if (!x || !entries)
        return;
    object *c = x->controller;
    const std::string log = text_of(entries, "logfilename");
    // Set before the replay further down, which needs to know the log to read. Without a log name
    // the controller keeps what it has.
    if (c && !log.empty())
        jpatchercontroller_setlogfilename(c, log.c_str());
    qlong saved = 0;
    // Records written while quitting hold no serial number; the patcher then keeps its own.
    if (dictionary_getlong(entries, sym("savedserialnumber"), &saved) == QERR_NONE)
        x->p_savedserial = saved;
    // Only the key's presence counts, as the writer adds it just for an edited abstraction.
    if (has_key(entries, "allowmod"))
        object_method(p, sym("allowmod"));
    jpatcher_restoreviewsfromqorworkspace(p, entries);
    if (c) {
        // The replay runs with the first view set on the controller, so the windows are restored
        // before it; the view is cleared again straight afterwards.
        jpatchercontroller_setpatcherview(c, jpatcher_get_firstview(p));
        jpatchercontroller_restorependingchanges(c);
        jpatchercontroller_setpatcherview(c, nullptr);
    }
    // Comes after the serial number and the replayed edits are in place, so the dirty state is
    // worked out from both.
    jpatcher_updatedirty(p);
    object_notify(p, sym("restorefromworkspace"), nullptr);
}

void jpatcher_restoreviewsfromqorworkspace(object *p, dictionary *entries) {
    qlong n = 0;
    atom *views = nullptr;
    if (!qor::patcher_record(p) || !entries ||
        dictionary_getatoms(entries, sym("views"), &n, &views) != QERR_NONE)
        return;
    // The views' atoms stay the record's while views are made and shown.
    std::vector<dictionary *> wanted;
    for (qlong i = 0; i < n; i++) {
        auto *o = static_cast<object *>(atom_getobj(views + i));
        if (o && object_classname(o) == sym("dictionary"))
            wanted.push_back(reinterpret_cast<dictionary *>(o));
    }
    for (size_t i = 0; i < wanted.size(); i++) {
        // The first entry reuses a window that opening the document already made. Three entries
        // with one window open therefore reuse one view and make two; with none open, all three
        // are made.
        object *view = i == 0 ? jpatcher_get_firstview(p) : nullptr;
        if (!view)
            view = new_view(p);
        if (!view)
            continue;
        read_view(view, wanted[i]);
        // An entry that does not say counts as visible.
        qlong visible = 1;
        dictionary_getlong(wanted[i], sym("visible"), &visible);
        if (visible == 1)
            jpatcher_vis(p);
    }
}

void jpatcher_restorefromqorworkspace_initsubpatcher(object *, object *sub) {
    // Does nothing outside a restore, so it may be called for patchers made at other times.
    if (!s_restoring || !qor::patcher_record(sub))
        return;
    dictionary *subs = dictionary_at(s_restoring, "subpatchers");
    // The key must match what the record writer used, which is the same box path; a patcher
    // without a path has no entries to find.
    symbol *path = jpatcher_get_boxpath(sub);
    if (!subs || !path || !path->name[0])
        return;
    object *entries = nullptr;
    if (dictionary_getdictionary(subs, path, &entries) == QERR_NONE && entries &&
        object_classname(entries) == sym("dictionary"))
        jpatcher_restorefromqorworkspace_initpatcher_withdictionary(
            sub, reinterpret_cast<dictionary *>(entries));
}

qlong jpatcher_find_title_cb(object *window, void **search) {
    auto *p = window ? static_cast<object *>(object_attr_getobj(window, sym("patcher"))) : nullptr;
    jpatcher *x = qor::patcher_record(p);
    // Titles are compared as symbols, by pointer rather than by text. find_open turns away a null
    // title, so a patcher without one is not matched by accident.
    if (!x || !search || x->title != static_cast<symbol *>(search[0]))
        return 0;
    search[1] = p;
    return 1;
}

void jpatcher_cleanupoldworkspace(dictionary *record) {
    if (!record)
        return;
    // The top patcher's log is named in the record itself, those of nested patchers one level down
    // under "subpatchers". Only the log files go; the record is left as it was.
    delete_log(text_of(record, "logfilename"));
    dictionary *subs = dictionary_at(record, "subpatchers");
    qlong count = 0;
    symbol **keys = nullptr;
    if (!subs || dictionary_getkeys_ordered(subs, &count, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < count; i++) {
        object *entries = nullptr;
        // An entry that is not a dictionary is passed over, and the remaining logs are still
        // deleted.
        if (dictionary_getdictionary(subs, keys[i], &entries) == QERR_NONE && entries &&
            object_classname(entries) == sym("dictionary"))
            delete_log(text_of(reinterpret_cast<dictionary *>(entries), "logfilename"));
    }
    dictionary_freekeys(subs, count, keys);
}

} // extern "C"

namespace qor {

void recovery_restore_on_creation(object *p) {
    symbol *key = nullptr;
    if (!patcher_record(p) ||
        object_obex_lookupsym(p, sym("qorworkspace_restore_key"), &key) != QERR_NONE || !key ||
        !key->name[0])
        return;
    qorworkspace *ws = qorworkspace_current();
    dictionary *record = nullptr;
    if (qorworkspace_getdata(ws, key->name, &record) != QERR_NONE || !record)
        return;
    {
        // The inner block ends the scope before the data is removed below, so s_restoring does not
        // point at the record at that moment.
        RestoreScope scope(record);
        jpatcher_restorefromqorworkspace_initpatcher(p, record);
        if (object *c = jpatcher_get_controller(p))
            jpatchercontroller_notifyloadfinished(c);
    }
    // Removed once used, so that another patcher created with the same key does not replay the
    // same edits.
    qorworkspace_removedata(ws, key->name);
}

void recovery_prepare_subpatchers(object *box) {
    if (!s_restoring || !box)
        return;
    object *patcher = jbox_get_patcher(box);
    // A box may hold several patchers: indexes are tried from 0 until one gives null, so a box
    // with two stops at index 2. The bound ends the loop if null never comes.
    for (qlong i = 0; i < 4096; i++) {
        object *sub = jpatcher_subpatcherfrombox_withindex(box, i);
        if (!sub)
            break;
        jpatcher_restorefromqorworkspace_initsubpatcher(patcher, sub);
    }
}

void recovery_startup() {
    qorworkspace *ws = qorworkspace_current();
    dictionary *data = qorworkspace_data(ws);
    if (!data)
        return;
    // Read once before any restore, because each RestoreScope switches the workspace's
    // inside-restore flag on and off.
    char unclean = 0;
    qorworkspace_inside_restore(ws, &unclean);
    // Every record of the last session leaves the data before any
    // patcher is restored: restored patchers write records of their own.
    const std::string prefix = qorworkspace_key("")->name;
    std::vector<dictionary *> records;
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(data, &count, &keys) != QERR_NONE)
        return;
    std::vector<std::string> names;
    for (qlong i = 0; i < count; i++) {
        const std::string key = keys[i]->name;
        dictionary *record = nullptr;
        if (key.compare(0, prefix.size(), prefix) != 0 ||
            qorworkspace_getdata(ws, key.c_str() + prefix.size(), &record) != QERR_NONE || !record)
            continue;
        // Copied because the original is removed from the workspace before the restores begin.
        if (dictionary *copy = dictionary_clone(record))
            records.push_back(copy);
        // The name without its prefix, as qorworkspace_removedata expects it. Removal waits until
        // the key list has been walked and freed, so the data does not change under the loop.
        names.push_back(key.substr(prefix.size()));
    }
    dictionary_freekeys(data, count, keys);
    for (const std::string &name : names)
        qorworkspace_removedata(ws, name.c_str());
    for (dictionary *record : records) {
        jpatcher_restorefromqorworkspace(nullptr, record, unclean ? 1 : 0);
        // The copies belong to this function. A device record that still has to wait was cloned
        // again by keep_for_device, so freeing this one does not lose it.
        object_free(record);
    }
}

} // namespace qor
