/*
** patcherview/view/patcherview_keycommands.cpp
** The view's key-command methods, which the key commands of the context
** "patcher" name and the canvas calls with the pointer's place: a new box
** of a class there, open for typing; the zoom stepped, set or reset,
** keeping that place where it is; and a menu of the boxes the context's
** keys make, which makes the chosen one there. The Object menu's commands
** for the boxes every patcher has make them the same way.
*/
#include "patcherview/view/patcherview_commands.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_newobject.h"
#include "patcherview/view/patcherview_object.h"

#include "runtime/application/interface/interface.h"

#include "core/classes/class_record.h"
#include "patcher/controller/controller_record.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jpatchercontroller.h"
#include "qor/patcher.h"
#include "qor/jpopupmenu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

symbol *sym(const char *name) { return gensym(name); }
patcherview *record(object *view) { return reinterpret_cast<patcherview *>(view); }

symbol *class_namespace(patcherview *x) {
    symbol *ns = x->v_patcher ? object_attr_getsym(x->v_patcher, sym("classnamespace")) : nullptr;
    return ns && ns->name[0] ? ns : sym("box");
}

// The arguments after the class, as the text a new box's edit begins
// with; the empty symbol without any.
symbol *initial_text(qlong argc, atom *argv) {
    if (argc <= 0)
        return sym("");
    qlong size = 0;
    char *text = nullptr;
    if (atom_gettext(argc, argv, &size, &text, 0) != QERR_NONE || !text)
        return sym("");
    symbol *s = sym(text);
    sysmem_freeptr(text);
    return s;
}

// The words of the box's text as typed: a symbol is its own text, blanks
// and all, so one symbol may carry the whole text.
std::string box_text(qlong argc, atom *argv) {
    std::string text;
    for (qlong i = 0; i < argc; i++) {
        if (i)
            text += ' ';
        if (atom_gettype(argv + i) == ATOM_SYM) {
            text += atom_getsym(argv + i)->name;
            continue;
        }
        qlong size = 0;
        char *word = nullptr;
        if (atom_gettext(1, argv + i, &size, &word, 0) == QERR_NONE && word)
            text += word;
        sysmem_freeptr(word);
    }
    return text;
}

// class "@text" text...: the finished box at the point, made and placed
// as one undoable insertion, with nothing left open for typing.
void insert_finished_box(object *view, symbol *classname, qlong argc, atom *argv, double x,
                         double y) {
    object *patcher = record(view)->v_patcher;
    object *c = patcher ? jpatcher_get_controller(patcher) : nullptr;
    dictionary *box = c ? dictionary_new() : nullptr;
    if (!box)
        return;
    dictionary_appendsym(box, sym("qorclass"), classname);
    dictionary_appendstring(box, sym("text"), box_text(argc, argv).c_str());
    atom position[2];
    atom_setfloat(position, x);
    atom_setfloat(position + 1, y);
    dictionary_appendatoms(box, sym("patching_position"), 2, position);
    jpatchercontroller_setpatcherview(c, view);
    jpatchercontroller_begintransaction_localized(c, sym("insertobject"));
    jpatchercontroller_createobject(c, box, 1);
    jpatchercontroller_setpatcherview(c, nullptr);
    jpatchercontroller_endtransaction(c);
    object_free(box);
}

// "insertobj" class [text...]: the box where the pointer is, open for
// typing; with "@text" after the class, the finished box of that text (a
// box's own menu asks for one so). A class the patcher's namespace cannot
// make is said on the console and makes nothing, not a placeholder the
// user did not ask for.
void insertobj(object *view, qlong argc, atom *argv, double x, double y) {
    patcherview *v = record(view);
    if (!v->v_component || v->v_locked)
        return;
    symbol *classname = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : nullptr;
    if (!classname || !classname->name[0]) {
        object_error(view, "insertobj: no class named");
        return;
    }
    if (!class_findbyname_casefree(class_namespace(v), classname)) {
        object_error(view, "insertobj: no box class \"%s\"", classname->name);
        return;
    }
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_SYM && atom_getsym(argv + 1) == sym("@text")) {
        insert_finished_box(view, classname, argc - 2, argv + 2, x, y);
        return;
    }
    patcherview_insertboxfortyping(view, classname, initial_text(argc - 1, argv + 1), qpt{x, y}, 0);
}

// The zoom after a step in or out: the next of the menus' steps past the
// zoom now, or the zoom itself past the last step.
double zoom_step(object *view, double zoom, bool in) {
    int count = 0;
    int *steps = nullptr;
    patcherview_get_zoomtable(view, &count, &steps);
    const double percent = zoom * 100;
    if (in) {
        for (int i = 0; i < count; i++)
            if (steps[i] > percent + 0.5)
                return steps[i] / 100.0;
    } else {
        for (int i = count; i-- > 0;)
            if (steps[i] < percent - 0.5)
                return steps[i] / 100.0;
    }
    return zoom;
}

// "zoomkey" [in | out | reset | percent]: "in" without an argument. The
// canvas point of the pointer stays where it is on the screen.
void zoomkey(object *view, qlong argc, atom *argv, double x, double y) {
    PatcherComponent *canvas = record(view)->v_component;
    if (!canvas)
        return;
    const double now = canvas->getZoomFactor();
    double zoom = zoom_step(view, now, true);
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM) {
        symbol *how = atom_getsym(argv);
        if (how == sym("out"))
            zoom = zoom_step(view, now, false);
        else if (how == sym("reset"))
            zoom = 1.0;
        else if (how != sym("in")) {
            object_error(view, "zoomkey: %s: not in, out, reset or a percentage", how->name);
            return;
        }
    } else if (argc > 0) {
        const double percent = atom_getfloat(argv);
        if (!(percent > 0) || !std::isfinite(percent)) {
            object_error(view, "zoomkey: the percentage must be above 0");
            return;
        }
        zoom = percent / 100;
    }
    canvas->ZoomTo(zoom, true, qpt{x, y});
}

// One "insertobj" key of the context, as its menu shows it.
struct InsertKey {
    atomarray *command;
    std::string text;
};

// The application's answer about a key of the context "patcher".
atom ask(object *app, const char *selector, symbol *key) {
    atom args[2], rv;
    atom_setsym(args, sym("patcher"));
    atom_setsym(args + 1, key);
    atom_setsym(&rv, sym(""));
    object_method_typed(app, sym(selector), 2, args, &rv);
    return rv;
}

atomarray *command_of(object *app, symbol *key) {
    atom rv = ask(app, "lookupcommand", key);
    return atom_gettype(&rv) == ATOM_OBJ ? static_cast<atomarray *>(atom_getobj(&rv)) : nullptr;
}

symbol *instructions_of(object *app, symbol *key) {
    atom rv = ask(app, "lookupcommandinstructions", key);
    return atom_gettype(&rv) == ATOM_SYM ? atom_getsym(&rv) : sym("");
}

// The keys that make a box the patcher can make, labelled with their
// instructions (else the class) and in the order of the labels, the key
// beside as toolbar captions show it.
std::vector<InsertKey> insert_keys(patcherview *v) {
    std::vector<InsertKey> keys;
    auto *app = static_cast<object *>(sym("qor")->thing);
    qlong count = 0;
    symbol **names = nullptr;
    interface_keycommand_keys(sym("patcher"), &count, &names);
    for (qlong i = 0; app && i < count; i++) {
        atomarray *command = command_of(app, names[i]);
        qlong argc = 0;
        atom *argv = nullptr;
        if (!command || atomarray_getatoms(command, &argc, &argv) != QERR_NONE || argc < 4 ||
            atom_getsym(argv + 2) != sym("insertobj") ||
            !interface_keycommand_enabled(reinterpret_cast<object *>(command), class_namespace(v)) ||
            !class_findbyname_casefree(class_namespace(v), atom_getsym(argv + 3)))
            continue;
        symbol *label = instructions_of(app, names[i]);
        if (!label->name[0])
            label = atom_getsym(argv + 3);
        keys.push_back({command,
                        std::string(label->name) + "\u2009\u2009(\u2009" + names[i]->name + "\u2009)"});
    }
    if (names)
        sysmem_freeptr(names);
    std::sort(keys.begin(), keys.end(),
              [](const InsertKey &a, const InsertKey &b) { return a.text < b.text; });
    return keys;
}

// "keycommandmenu": the boxes the context's keys make, in a menu at the
// pointer; the chosen one is made there as its key would make it.
void keycommandmenu(object *view, qlong, atom *, double x, double y) {
    patcherview *v = record(view);
    PatcherComponent *canvas = v->v_component;
    if (!canvas || v->v_locked)
        return;
    const std::vector<InsertKey> keys = insert_keys(v);
    if (keys.empty())
        return;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    for (size_t i = 0; i < keys.size(); i++)
        jpopupmenu_additem(menu, int(i + 1), keys[i].text.c_str(), nullptr, 0, 0, nullptr);
    int cx = 0, cy = 0;
    canvas->canvasToComponentPosition(canvas, x, y, cx, cy);
    const juce::Point<int> screen = canvas->localPointToGlobal(juce::Point<int>(cx, cy));
    const int chosen = jpopupmenu_popup(menu, qpt{double(screen.x), double(screen.y)}, 0);
    jpopupmenu_destroy(menu);
    if (chosen < 1 || size_t(chosen) > keys.size() || object_isnogood(view))
        return;
    qlong argc = 0;
    atom *argv = nullptr;
    atomarray_getatoms(keys[size_t(chosen - 1)].command, &argc, &argv);
    insertobj(view, argc - 3, argv + 3, x, y);
}

// The Object menu's new boxes and the class each makes.
constexpr std::pair<const char *, const char *> k_newboxes[] = {
    {"newobject", "newobj"}, {"newmessage", "message"}, {"newcomment", "comment"},
    {"newinlet", "inlet"},   {"newoutlet", "outlet"},
};

const char *newbox_class(symbol *command) {
    for (const auto &[name, classname] : k_newboxes)
        if (command == sym(name))
            return classname;
    return nullptr;
}

// A menu's new box goes where a key's would: under the pointer, else in
// the middle of what the view shows.
qlong newbox(void *view, symbol *name, void *, void *, void *) {
    patcherview *v = record(static_cast<object *>(view));
    const char *classname = newbox_class(name);
    if (!v->v_component || !classname)
        return 0;
    double x = 0, y = 0;
    v->v_component->newBoxPlace(x, y);
    atom a;
    atom_setsym(&a, sym(classname));
    insertobj(static_cast<object *>(view), 1, &a, x, y);
    return 0;
}

qlong newbox_enable(object *view, symbol *name) {
    patcherview *v = record(view);
    const char *classname = newbox_class(name);
    return v->v_component && !v->v_locked && classname &&
           class_findbyname_casefree(class_namespace(v), sym(classname));
}

} // namespace

namespace qor {

void patcherview_keycommands_initclass(qorclass *c) {
    for (const auto &row : k_newboxes)
        patcherview_addcommand(c, as_method(newbox), as_method(newbox_enable), row.first, 0);
    patcherview_addkeycommand(c, insertobj, "insertobj");
    patcherview_addkeycommand(c, zoomkey, "zoomkey");
    patcherview_addkeycommand(c, keycommandmenu, "keycommandmenu");
}

} // namespace qor
