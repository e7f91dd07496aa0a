/*
** dataview/file_preferences_window.cpp
** The "filepreferences" object: the window of search-path slots, its
** generated patcher with the viewer box, and the commands that add,
** remove, list and reveal slots, each with its enable test.
*/
#include "patcher/patchers/generated_patcher.h"
#include "dataview/preferences/file_preferences.h"
#include "dataview/dataview_entries.h"

#include "files/preferences/path_slots.h"
#include "files/translation/translation.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "runtime/application/interface/interface_hooks.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

namespace {

using qor::filepreferences_row;
using qor::filepreferences_slot;

// The last two numbers are also the size of the viewer box, which make_viewer places at 0, 0, so
// changing them resizes the window and the box together.
constexpr double kWindowRect[4] = {200, 100, 585, 380};

// Null until make_class has registered the class, and filepreferences_new_method allocates from
// it. Callers therefore go through filepreferences_initclass first, as filepreferences_new does.
qorclass *g_class = nullptr;
std::once_flag g_once;

// Gensym gives the same pointer for the same text, which is why this code compares symbols with ==
// and not by their characters.
symbol *sym(const char *text) { return gensym(text); }
symbol *none() { return sym("<none>"); }

FpViewer *viewer_of(FilePreferences *x) { return reinterpret_cast<FpViewer *>(x->viewer); }
// Null while there is no viewer: before the first show, after the window has closed, or when the
// box could not be made.
t_jdataview *table_of(FilePreferences *x) {
    FpViewer *v = viewer_of(x);
    return v ? v->dv : nullptr;
}

// No window is made here; filepreferences_doshow builds it when first needed. Without an object as
// first argument the owner stays null. That null is passed on to the pathslot calls and selects
// the second way of removing slots in remove_selected.
void *filepreferences_new_method(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<FilePreferences *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->owner = argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ
                   ? static_cast<object *>(atom_getobj(argv))
                   : nullptr;
    x->title = gensym_tr("File Preferences");
    return x;
}

// Detaching has to come before the caller frees the patcher. Otherwise filepreferences_notify
// would run for that free and send "wclose" from an object that is itself being freed. The viewer
// is only detached, since it is a box inside the patcher.
void forget_patcher(FilePreferences *x) {
    object_detach_byptr(x, x->patcher);
    if (x->viewer)
        object_detach_byptr(x, x->viewer);
    x->patcher = nullptr;
    x->viewer = nullptr;
}

void filepreferences_free(FilePreferences *x) {
    if (object *list = x->pathlist) {
        // The field is cleared and the editor detached before the free, so no notification comes
        // back about an editor already given up here.
        x->pathlist = nullptr;
        object_detach_byptr(x, list);
        object_free(list);
    }
    if (!x->patcher)
        return;
    object *patcher = x->patcher;
    forget_patcher(x);
    object_free(patcher);
}

// The registry drops its clients of a freed object itself.
void filepreferences_notify(FilePreferences *x, symbol *, symbol *msg, void *sender, void *) {
    if (msg != sym("free") || !sender)
        return;
    if (sender == x->pathlist)
        x->pathlist = nullptr;
    if (sender == x->viewer)
        x->viewer = nullptr;
    // The viewer goes with its patcher, so both pointers are cleared. The object itself outlives
    // its window: with a null patcher the next filepreferences_doshow builds a new one. The
    // "wclose" is sent last, so whoever hears it finds the fields already cleared.
    if (sender != x->patcher)
        return;
    x->patcher = nullptr;
    x->viewer = nullptr;
    object_notify(x, sym("wclose"), nullptr);
}

// The window's settings go to the patcher as values, never as message
// text: a translated title may hold quotes, semicolons or "@".
dictionary *window_settings(FilePreferences *x) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    atom rect[4], white[4];
    for (int i = 0; i < 4; ++i) {
        atom_setfloat(rect + i, kWindowRect[i]);
        atom_setfloat(white + i, 1.0);
    }
    dictionary_appendatoms(d, sym("defrect"), 4, rect);
    dictionary_appendatoms(d, sym("rect"), 4, rect);
    dictionary_appendatoms(d, sym("bgcolor"), 4, white);
    dictionary_appendsym(d, sym("toolbarid"), sym("filepreferenceswindow"));
    dictionary_appendlong(d, sym("enablehscroll"), 0);
    dictionary_appendlong(d, sym("enablevscroll"), 0);
    dictionary_appendlong(d, sym("locked"), 1);
    return d;
}

object *make_patcher(FilePreferences *x) {
    object *p = qor::generated_patcher_new(window_settings(x));
    if (!p)
        return nullptr;
    // The title is read only when a patcher is made, so a later change of the attribute shows in
    // the next window, not in one already open.
    object_attr_setsym(p, sym("title"), x->title ? x->title : gensym_tr("File Preferences"));
    object_attr_setchar(p, sym("presentation"), 0);
    object_attr_setchar(p, sym("noedit"), 1);
    object_attr_setchar(p, sym("locked"), 1);
    object_attr_setchar(p, sym("enablehscroll"), 0);
    object_attr_setchar(p, sym("enablevscroll"), 0);
    // Registering by hand is tried only when the plain attach fails, and the error is posted only
    // when both fail. The patcher is returned in either case.
    if (object_attach_byptr(x, p) != QERR_NONE &&
        object_attach_byptr_register(x, p, sym("nobox")) != QERR_NONE)
        object_error(&x->ob, "could not follow the file preferences window");
    return p;
}

// Needs x->patcher to be set already, because the box is created inside it. Null means that no
// usable viewer was made.
object *make_viewer(FilePreferences *x) {
    dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    atom rect[4];
    atom_setfloat(rect, 0);
    atom_setfloat(rect + 1, 0);
    atom_setfloat(rect + 2, kWindowRect[2]);
    atom_setfloat(rect + 3, kWindowRect[3]);
    dictionary_appendsym(d, sym("qorclass"), sym("fpviewer"));
    dictionary_appendatoms(d, sym("patching_rect"), 4, rect);
    dictionary_appendsym(d, sym("fontname"), systemfontsym());
    dictionary_appendfloat(d, sym("fontsize"), 14.0);
    dictionary_appendfloat(d, sym("rowheight"), 22.0);
    object *box = newobject_fromdictionary(x->patcher, d);
    // The dictionary stays ours after the box is built, so it is freed here, before the test below
    // can return.
    object_free(d);
    // A box of another class is refused because viewer_of casts the stored pointer to FpViewer
    // without looking at its class.
    if (!box || object_classname(box) != sym("fpviewer"))
        return nullptr;
    return box;
}

void makepatcher(FilePreferences *x) {
    x->patcher = make_patcher(x);
    if (!x->patcher)
        return;
    object *box = make_viewer(x);
    // The patcher is kept when the box fails: the window can still be shown, but table_of gives
    // null and filepreferences_updatepaths leaves at once.
    if (!box) {
        object_error(&x->ob, "could not make fpviewer");
        return;
    }
    x->viewer = box;
    object_attr_setobj(box, sym("owner"), x);
    fpviewer_makedataview(viewer_of(x));
    // Following the box as well as the patcher lets filepreferences_notify clear x->viewer if the
    // box is freed while its window stays open.
    object_attach_byptr_register(x, box, sym("box"));
}

// Selected slots in table order.
std::vector<qlong> selected_slots(FilePreferences *x) {
    std::vector<qlong> out;
    // The row list ends with a null entry and belongs to the caller, hence the free below. Rows
    // are turned into slot numbers at once, so the result does not depend on row references while
    // rows are being deleted. No list gives an empty vector.
    if (t_rowref *rows = jdataview_getselectedrows(table_of(x))) {
        for (t_rowref *r = rows; *r; ++r)
            out.push_back(filepreferences_slot(*r));
        sysmem_freeptr(rows);
    }
    return out;
}

void filepreferences_refreshcommands(FilePreferences *x) {
    object *view = x->patcher ? jpatcher_get_firstview(x->patcher) : nullptr;
    if (view)
        object_method(view, sym("commandupdate"));
}

void add_slot(FilePreferences *x) {
    // Slots count from 1, so size + 1 is the first free number. With 3 slots the new one is 4, and
    // filepreferences_updatepaths then finds 3 as the last row and adds row 4.
    const qlong slot = qor::pathslot_getprefsize(x->owner) + 1;
    qor::pathslot_addslot(x->owner, slot, nullptr, qor::kSlotSubfolders, nullptr, 1);
    filepreferences_updatepaths(x);
}

// With an owner, slots are really removed and the table is brought into step after each one.
// Without an owner, a slot is emptied in place and keeps its number, and only the last one loses
// its row.
void remove_selected(FilePreferences *x) {
    std::vector<qlong> slots = selected_slots(x);
    t_jdataview *dv = table_of(x);
    if (x->owner) {
        // From the last: an owner renumbering the slots after a removal
        // leaves the earlier selected numbers meaning the same slots.
        for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
            qor::pathslot_removeslot(x->owner, *it);
            filepreferences_updatepaths(x);
        }
        return;
    }
    for (qlong slot : slots) {
        // The enable test looks only at the first selected slot, so a mixed selection can still
        // bring read-only slots here. They are passed over one by one.
        if (qor::pathslot_isreadonly(nullptr, slot))
            continue;
        // Read again on each turn, because handling the last slot may change the size. With 5
        // slots and 4 and 5 selected, slot 4 is not the last at its turn, so its row stays and is
        // redrawn as emptied; slot 5 is the last, so its row is deleted.
        const qlong last = qor::pathslot_getprefsize(nullptr);
        qor::pathslot_setpath(nullptr, slot, none()); // out of the search path
        if (slot == last) {
            qor::pathslot_addslot(nullptr, slot, none(), 0, none(), 1);
            jdataview_deleterow(dv, filepreferences_row(slot));
        } else {
            jdataview_redrawrow(dv, filepreferences_row(slot));
        }
    }
}

// Keeps at most one list editor: the previous one is freed before the new one is stored. If no
// editor can be made, the old one is gone all the same and the text is still released.
void list_paths(FilePreferences *x) {
    char **text = qor::pathslot_listpaths(x->owner);
    object *editor = static_cast<object *>(object_new(sym("nobox"), sym("vov")));
    if (object *old = x->pathlist) {
        x->pathlist = nullptr;
        object_detach_byptr(x, old);
        object_free(old);
    }
    x->pathlist = editor;
    // Closing its window may free it first: the window hears of that.
    if (editor)
        object_attach_byptr_register(x, editor, sym("nobox"));
    if (editor) {
        object_method(editor, sym("settext"), text ? *text : const_cast<char *>(""), sym("utf-8"));
        object_attr_setsym(editor, sym("title"), gensym_tr("Path List"));
    }
    if (text)
        sysmem_freehandle(text);
}

void reveal_selected(FilePreferences *x) {
    for (qlong slot : selected_slots(x)) {
        symbol *path = qor::pathslot_getpath(x->owner, slot);
        int16_t folder = 0;
        char name[PATH_FILENAME_MAX] = "";
        if (!path || path == none() ||
            path_frompathname(path->name, &folder, name) != QERR_NONE)
            continue;
        object *ws = static_cast<object *>(object_new(sym("nobox"), sym("workspace")));
        if (!ws)
            return;
        atom args[2];
        atom_setlong(args, folder);
        atom_setsym(args + 1, gensym(name));
        typedmess(ws, sym("revealinfinder"), 2, args);
        object_free(ws);
    }
}

// Gives 1 or 0 for a command of this window and -1 for one it does not know, so a caller must not
// treat the result as a plain true or false. The selection is read only after the two commands
// that do not depend on it.
qlong enabled(FilePreferences *x, symbol *command) {
    if (command == sym("addpath"))
        return 1;
    if (command == sym("listpaths"))
        return qor::pathslot_getprefsize(x->owner) > 0;
    const std::vector<qlong> slots = selected_slots(x);
    if (command == sym("revealinfinder"))
        return !slots.empty();
    if (command == sym("removepath"))
        return !slots.empty() && !qor::pathslot_isreadonly(x->owner, slots.front());
    return -1;
}

// The command model asks with its command record.
void *filepreferences_updatecommand(FilePreferences *x, object *command) {
    auto name = qor::interface_hooks().record_name;
    symbol *s = command && name ? name(command) : nullptr;
    // The number itself travels in the pointer, which must not be dereferenced. A missing command,
    // hook or name gives -1, the same as an unknown command.
    return reinterpret_cast<void *>(s ? enabled(x, s) : -1);
}

void make_class() {
    // The viewer's class has to exist before any window is built, since make_viewer asks for
    // "fpviewer" by name.
    qor::fpviewer_initclass();
    qorclass *c = class_new("filepreferences", qor::as_method(filepreferences_new_method),
                            qor::as_method(filepreferences_free), sizeof(FilePreferences),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(filepreferences_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(filepreferences_updatecommand), "updatecommand", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(filepreferences_refreshcommands), "refreshcommands", 0);
    class_addmethod(c, qor::as_method(add_slot), "addpath", 0);
    class_addmethod(c, qor::as_method(remove_selected), "removepath", 0);
    class_addmethod(c, qor::as_method(list_paths), "listpaths", 0);
    class_addmethod(c, qor::as_method(reveal_selected), "revealinfinder", 0);
    class_addmethod(c, qor::as_method(filepreferences_doshow), "vis", 0);
    // These attributes have no getter or setter of their own, so setting one only writes the
    // field. A new owner shows in the table after the next filepreferences_updatepaths.
    class_addattr(c, attr_offset_new(sym("owner"), sym("object"), 0, nullptr, nullptr,
                                     offsetof(FilePreferences, owner)));
    class_addattr(c, attr_offset_new(sym("title"), sym("symbol"), 0, nullptr, nullptr,
                                     offsetof(FilePreferences, title)));
    class_addattr(c, attr_offset_new(sym("showincludeincollective"), sym("char"), 0, nullptr,
                                     nullptr, offsetof(FilePreferences, showincludeincollective)));
    class_register(sym("nobox"), c);
    g_class = c;
    for (const char *name : {"path", "name", "slot", "<none>", "recursive", "includeincollective"})
        gensym(name);
}

} // namespace

extern "C" {

void filepreferences_initclass() { std::call_once(g_once, make_class); }

FilePreferences *filepreferences_new(object *owner) {
    filepreferences_initclass();
    atom a;
    atom_setobj(&a, owner);
    // A null owner is passed as no argument at all, so the atom is not read and the new method
    // leaves the owner null.
    return static_cast<FilePreferences *>(
        object_new_typed(sym("nobox"), sym("filepreferences"), owner ? 1 : 0, &a));
}

void filepreferences_doshow(FilePreferences *x) {
    if (!x)
        return;
    // True on the first show and again after the window was closed, because filepreferences_notify
    // clears the pointer.
    if (!x->patcher)
        makepatcher(x);
    if (!x->patcher)
        return;
    object_method(x->patcher, sym("vis"));
    if (object *view = jpatcher_get_firstview(x->patcher);
        view && object_attr_get(view, sym("owner")))
        object_attr_setobj(view, sym("owner"), x);
    // Rows come first and the commands after them, so that the enable tests see the table as it
    // now stands.
    filepreferences_updatepaths(x);
    filepreferences_refreshcommands(x);
}

// Brings the table's rows into step with the number of slots. With rows 1 to 5 and 3 slots, rows 4
// and 5 are collected and deleted; with rows 1 to 3 and 5 slots, last is 3 and rows 4 and 5 are
// added. An empty table leaves last at 0, so adding starts at slot 1.
void filepreferences_updatepaths(FilePreferences *x) {
    t_jdataview *dv = x ? table_of(x) : nullptr;
    if (!dv)
        return;
    const qlong slots = qor::pathslot_getprefsize(x->owner);
    qlong last = 0;
    std::vector<t_rowref> extra;
    for (qlong i = 0; i < jdataview_getnumrows(dv); ++i) {
        const t_rowref rr = jdataview_id2row(dv, jdataview_getnthsection(dv, 0), i);
        last = std::max(last, filepreferences_slot(rr));
        // Only collected here: deleting inside the loop would shift the row positions it is still
        // counting through.
        if (filepreferences_slot(rr) > slots)
            extra.push_back(rr);
    }
    // Taken before rows are added or deleted. When the count already matches, the slots may still
    // have changed their contents, so a redraw is asked for.
    const bool same = jdataview_getnumrows(dv) == slots;
    for (qlong slot = last + 1; slot <= slots; ++slot)
        fpviewer_addrow(viewer_of(x), slot);
    for (t_rowref rr : extra)
        jdataview_deleterow(dv, rr);
    if (same)
        jdataview_redrawrow(dv, nullptr);
}

void filepreferences_update() {}

} // extern "C"
