/*
** patcher/undo/undo_log.cpp
** The undo log: the commands that separate the document on disk from the
** one in memory, written after every change of the stacks into a JSON
** file of the editor-logs folder, and read back after a crash to bring
** the unsaved edits into a freshly loaded patcher.
*/
#include "patcher/undo/undo_record.h"

#include "patcher/controller/controller_hooks.h"
#include "patcher/controller/controller_record.h"
#include "patcher/undo/undo_logname.h"

#include "files/json/json_file.h"
#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr uint32_t kJsonType = 0x4A534F4E; // "JSON"

bool recovery_off() {
    auto never = qor::controller_hooks().crashrecovery_never;
    return never && never();
}

jpatchercontroller *controller_of(undomanager *x) {
    return x ? qor::controller_record(x->u_controller) : nullptr;
}

bool has_log(const jpatchercontroller *c) { return c->c_logpath != 0 && c->c_logname[0]; }

void tell_workspace(jpatchercontroller *c) {
    symbol *s = gensym("notifyqorworkspacechange");
    if (c->c_patcher && object_getmethod(c->c_patcher, s))
        object_method(c->c_patcher, s);
}

// The text of the log, or null with the reader's error posted.
dictionary *read_log(jpatchercontroller *c) {
    handle text = nullptr;
    if (qor::json_readtext_file(c->c_logname, c->c_logpath, &text) != 0 || !text) {
        object_error(c->c_patcher, "undo log %s could not be read", c->c_logname);
        return nullptr;
    }
    object *reader = jsonreader_new();
    atom value;
    atom_setlong(&value, 0);
    dictionary *d = nullptr;
    if (reader && jsonreader_parse(reader, *text, &value) == 0) {
        if (value.a_type == ATOM_OBJ && object_classname(value.a_w.w_obj) == gensym("dictionary"))
            d = reinterpret_cast<dictionary *>(value.a_w.w_obj);
        else if (value.a_type == ATOM_OBJ)
            object_free(value.a_w.w_obj);
        if (!d)
            object_error(c->c_patcher, "undo log %s holds no dictionary", c->c_logname);
    } else {
        char why[JSONREADER_ERRORSTRING_MAX] = "out of memory";
        if (reader)
            jsonreader_errorstring(reader, *text, why);
        object_error(c->c_patcher, "undo log %s: %s", c->c_logname, why);
    }
    if (reader)
        object_free(reader);
    sysmem_freehandle(text);
    return d;
}

// Moves commands from one stack to the other while they lie on the far
// side of the saved state, raising the counter past every serial seen.
qlong move_past_saved(undomanager *x, std::deque<undoable_command *> *from,
                      std::deque<undoable_command *> *to, qlong saved, bool redostack) {
    qlong moved = 0;
    while (!from->empty()) {
        undoable_command *top = from->front();
        if (top->c_serial >= x->u_serial)
            x->u_serial = top->c_serial + 1;
        if (redostack ? top->c_serial > saved : top->c_serial <= saved)
            break;
        from->pop_front();
        to->push_front(top);
        moved++;
    }
    return moved;
}

} // namespace

extern "C" {

int16_t jpatchercontroller_geteditorlogspath(void) {
    int16_t settings = 0, logs = 0;
    if (preferences_path(nullptr, 1, &settings) != 0 || !settings)
        return 0;
    return path_createfolder(settings, QOR_EDITORLOGS_FOLDER, &logs) == 0 ? logs : 0;
}

void jpatchercontroller_createlogfile(object *controller) {
    jpatchercontroller *c = qor::controller_record(controller);
    if (!c || c->c_logpath)
        return;
    int16_t folder = jpatchercontroller_geteditorlogspath();
    if (!folder)
        return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[JPATCHERCONTROLLER_LOGNAME_MAX];
    for (int n = 0; n < 10000; n++) {
        qor::undolog_name(local, n, name, sizeof name);
        if (!path_exists(folder, name))
            break;
    }
    filehandle fh = nullptr;
    if (path_createsysfile(name, folder, kJsonType, &fh) != 0) {
        object_error(c->c_patcher, "could not create the undo log %s", name);
        return;
    }
    sysfile_close(fh);
    std::snprintf(c->c_logname, sizeof c->c_logname, "%s", name);
    c->c_logpath = folder;
    tell_workspace(c);
}

void jpatchercontroller_getlogfilepath(object *controller, int16_t *path, char *name) {
    jpatchercontroller *c = qor::controller_record(controller);
    if (path)
        *path = c ? c->c_logpath : 0;
    if (name)
        std::snprintf(name, JPATCHERCONTROLLER_LOGNAME_MAX, "%s", c ? c->c_logname : "");
}

void jpatchercontroller_setlogfilename(object *controller, const char *name) {
    jpatchercontroller *c = qor::controller_record(controller);
    if (!c || !name)
        return;
    char copy[JPATCHERCONTROLLER_LOGNAME_MAX];
    std::snprintf(copy, sizeof copy, "%s", name);
    // The name comes from workspace data on disk: only a plain log name
    // inside the editor-logs folder may be adopted, never a path.
    if (!qor::undolog_isplainname(copy)) {
        object_error(c->c_patcher, "undo log name refused: %s", copy);
        return;
    }
    int16_t folder = jpatchercontroller_geteditorlogspath();
    if (!folder || !path_exists(folder, copy))
        return;
    std::memcpy(c->c_logname, copy, sizeof copy);
    c->c_logpath = folder;
}

void jpatchercontroller_deletelogfile(object *controller, qlong notify) {
    jpatchercontroller *c = qor::controller_record(controller);
    if (!c || !has_log(c))
        return;
    if (qor::undolog_isplainname(c->c_logname))
        path_deletefile(c->c_logname, c->c_logpath);
    c->c_logpath = 0;
    c->c_logname[0] = 0;
    if (notify)
        tell_workspace(c);
}

void undomanager_doupdatelogfile(undomanager *x) {
    jpatchercontroller *c = controller_of(x);
    if (!c || recovery_off())
        return;
    dictionary *d = dictionary_new();
    if (!d)
        return;
    if (undomanager_appendtodictionary(x, d, 0) != 0) {
        object_free(d);
        jpatchercontroller_deletelogfile(x->u_controller, 1);
        return;
    }
    if (!c->c_logpath)
        jpatchercontroller_createlogfile(x->u_controller);
    if (has_log(c) && qor::json_writedictionary_file(d, c->c_logname, c->c_logpath) != 0)
        object_error(c->c_patcher, "could not write the undo log %s", c->c_logname);
    object_free(d);
}

void undomanager_loadfromlogfile(undomanager *x) {
    jpatchercontroller *c = controller_of(x);
    if (!c || recovery_off())
        return;
    x->u_insidelogload = 1;
    if (has_log(c) && x->u_undostack->empty() && x->u_redostack->empty()) {
        if (dictionary *d = read_log(c)) {
            undomanager_fromdictionary(x, d);
            object_free(d);
        }
    }
    const qlong saved = qor::undomanager_patchersavedserial(x);
    // Undone before the crash but part of the saved file: undo them again.
    qlong count = move_past_saved(x, x->u_redostack, x->u_undostack, saved, true);
    while (count-- > 0)
        undomanager_undo(x);
    // Made after the save: redo them onto the loaded file.
    count = move_past_saved(x, x->u_undostack, x->u_redostack, saved, false);
    while (count-- > 0)
        undomanager_redo(x);
    if (x->u_savedserial == 0 && saved > 0)
        x->u_savedserial = saved;
    x->u_insidelogload = 0;
}

} // extern "C"
