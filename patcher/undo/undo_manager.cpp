/*
** patcher/undo/undo_manager.cpp
** The undo manager: the undo and redo stacks of a controller, the serial
** numbers that say whether the document differs from its saved state,
** the counts that tell edit operations a replay is running, and the
** dictionary form of the stacks that the undo log is made of.
*/
#include "patcher/undo/undo_record.h"

#include "patcher/controller/controller_record.h"
#include "patcher/patchers/patcher_record.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/symbol.h"

#include <algorithm>
#include <mutex>

namespace {

using stack = std::deque<undoable_command *>;

// Keeps a controller's undo history as two deques of commands whose front is the top, and moves a
// command from one to the other as it is replayed. A push numbers the command, puts it on the undo
// stack and empties the redo stack; undo and redo share one replay routine. Push and replay both
// ask for a log update, which a queue element carries out later. For saving, the stacks become
// dictionaries with either all commands or just those between the saved serial and the current
// one, and loading rebuilds both stacks from such a dictionary.
qorclass *g_class = nullptr;
std::once_flag g_once;

// Also runs on a half-built manager when undomanager_new gives up, so each pointer may still be
// null here. The queue element goes first, because its callback was given this manager and must
// not find the stacks gone.
void manager_free(undomanager *x) {
    if (x->u_logwriter)
        qelem_free(reinterpret_cast<qelem *>(x->u_logwriter));
    x->u_logwriter = nullptr;
    qor::undostack_clear(x->u_undostack);
    qor::undostack_clear(x->u_redostack);
    delete x->u_undostack;
    delete x->u_redostack;
    x->u_undostack = x->u_redostack = nullptr;
}

void make_class() {
    qorclass *c = class_new("undomanager", nullptr, qor::as_method(manager_free),
                            sizeof(undomanager), nullptr, 0);
    if (!c)
        return;
    class_register(gensym("nobox"), c);
    g_class = c;
}

// Moves the top of one stack to the other, running it on the way.
qerr replay(undomanager *x, stack *from, stack *to, uint8_t *inside, bool undo) {
    if (!x || from->empty())
        return -1;
    undoable_command *c = from->front();
    // The command leaves its stack before it runs, so a nested call made meanwhile sees the next
    // command as the top.
    from->pop_front();
    // Raised only around the call, so that code the command reaches can ask whether it is being
    // replayed. A count, unlike a flag, stays above zero until the outermost replay has ended.
    ++*inside;
    undoable_command *outer = x->u_current;
    x->u_current = c;
    if (undo)
        undoable_command_undo(c);
    else
        undoable_command_do(c);
    x->u_current = outer;
    --*inside;
    // The serial stays as it was. From an undo stack of 5, 4 (top first), one undo leaves 4 there
    // and puts 5 on the redo stack; a redo brings 5 back on top.
    to->push_front(c);
    undomanager_updatelogfile(x);
    return 0;
}

const char *topname(stack *s) { return s && !s->empty() ? s->front()->c_name : ""; }

symbol *topcategory(stack *s) { return s && !s->empty() ? s->front()->c_category : gensym(""); }

} // namespace

namespace qor {

void undostack_clear(stack *s) {
    if (!s)
        return;
    // The stack is emptied before the first command is freed, so code reached from object_free
    // can't meet a pointer that is already freed.
    stack doomed;
    doomed.swap(*s);
    for (undoable_command *c : doomed)
        object_free(c);
}

qlong undomanager_patchersavedserial(undomanager *x) {
    jpatchercontroller *c = x ? controller_record(x->u_controller) : nullptr;
    jpatcher *p = c ? patcher_record(c->c_patcher) : nullptr;
    return p ? p->p_savedserial : 0;
}

} // namespace qor

extern "C" {

// May be called again and again, as undomanager_new does. A failed class_new is not tried a second
// time: g_class then stays null and undomanager_new keeps returning null.
void undomanager_initclass(void) {
    invocation_initclass();
    undoable_command_initclass();
    std::call_once(g_once, make_class);
}

undomanager *undomanager_new(object *controller) {
    undomanager_initclass();
    if (!g_class)
        return nullptr;
    auto *x = static_cast<undomanager *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->u_controller = controller;
    x->u_undostack = new (std::nothrow) stack;
    x->u_redostack = new (std::nothrow) stack;
    x->u_logwriter = reinterpret_cast<object *>(
        qelem_new(x, reinterpret_cast<qelemfn>(undomanager_doupdatelogfile)));
    if (!x->u_undostack || !x->u_redostack || !x->u_logwriter) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// The manager owns the command from here on. The counter is raised before it is used: with
// u_serial at 7 the command gets 8. The redo stack is freed, since its commands continue from a
// state this new step has left behind.
void undomanager_pushundoablecommand(undomanager *x, undoable_command *c) {
    if (!x || !c)
        return;
    c->c_serial = ++x->u_serial;
    x->u_undostack->push_front(c);
    qor::undostack_clear(x->u_redostack);
    undomanager_updatelogfile(x);
}

// -1 means no manager or nothing to undo. 0 says only that a command was replayed, since nothing
// its invocations return is looked at.
qerr undomanager_undo(undomanager *x) {
    return x ? replay(x, x->u_undostack, x->u_redostack, &x->u_insideundo, true) : -1;
}

qerr undomanager_redo(undomanager *x) {
    return x ? replay(x, x->u_redostack, x->u_undostack, &x->u_insideredo, false) : -1;
}

qlong undomanager_canundo(undomanager *x) { return x && !x->u_undostack->empty(); }

qlong undomanager_canredo(undomanager *x) { return x && !x->u_redostack->empty(); }

const char *undomanager_topundoname(undomanager *x) {
    return topname(x ? x->u_undostack : nullptr);
}

const char *undomanager_topredoname(undomanager *x) {
    return topname(x ? x->u_redostack : nullptr);
}

symbol *undomanager_topundocategory(undomanager *x) {
    return topcategory(x ? x->u_undostack : nullptr);
}

symbol *undomanager_topredocategory(undomanager *x) {
    return topcategory(x ? x->u_redostack : nullptr);
}

// With a base of 0 and commands 1 and 2 on the undo stack this gives 2, then 1 after one undo, and
// 0, the base, after both.
qlong undomanager_topserialnumber(undomanager *x) {
    if (!x)
        return 0;
    return x->u_undostack->empty() ? x->u_savedserial : x->u_undostack->front()->c_serial;
}

qlong undomanager_insideundo(undomanager *x) { return x ? x->u_insideundo : 0; }

qlong undomanager_inside_undo_or_redo(undomanager *x) {
    return x && (x->u_insideundo || x->u_insideredo);
}

qlong undomanager_inside_loadfromlogfile(undomanager *x) { return x ? x->u_insidelogload : 0; }

undoable_command *undomanager_currentcommand(undomanager *x) { return x ? x->u_current : nullptr; }

stack *undomanager_create_commands_to_save_list(undomanager *x, stack *from) {
    if (!x || !from)
        return nullptr;
    const qlong saved = qor::undomanager_patchersavedserial(x);
    const qlong top = undomanager_topserialnumber(x);
    // The two serials can lie either way round. Saved 3 and top 5 selects 4 and 5 from the undo
    // stack; saved 5 and top 3, after two undos, selects 4 and 5 from the redo stack. The lower
    // bound is left out because that command is part of both states; equal serials select nothing.
    const qlong lo = std::min(saved, top), hi = std::max(saved, top);
    auto *chosen = new (std::nothrow) stack;
    if (!chosen)
        return nullptr;
    for (undoable_command *c : *from)
        if (lo < c->c_serial && c->c_serial <= hi)
            chosen->push_back(c);
    if (chosen->empty()) {
        delete chosen;
        return nullptr;
    }
    return chosen;
}

// Writes the commands top first, the order undomanager_newstack_fromatoms expects. An empty or
// null stack adds no entry and gives -1.
qerr undomanager_appendstacktodictionary(symbol *key, stack *s, dictionary *d) {
    if (!key || !s || !d || s->empty())
        return -1;
    std::vector<atom> items;
    items.reserve(s->size());
    for (undoable_command *c : *s) {
        dictionary *one = dictionary_new();
        if (!one)
            continue;
        undoable_command_appendtodictionary(c, one);
        atom a;
        atom_setobj(&a, one);
        items.push_back(a);
    }
    return dictionary_appendatoms(d, key, qlong(items.size()), items.data());
}

qerr undomanager_appendtodictionary(undomanager *x, dictionary *d, qlong whole) {
    if (!x || !d)
        return -1;
    stack *undos =
        whole ? x->u_undostack : undomanager_create_commands_to_save_list(x, x->u_undostack);
    stack *redos =
        whole ? x->u_redostack : undomanager_create_commands_to_save_list(x, x->u_redostack);
    // One filled list is enough for an "undo" entry; the key of the other is then simply absent.
    // This has to be settled before the partial lists are deleted below, as the result depends on
    // it.
    const bool any = (undos && !undos->empty()) || (redos && !redos->empty());
    if (any) {
        dictionary *undo = dictionary_new();
        if (undo) {
            dictionary_appendlong(undo, gensym("savedserialnumber"), x->u_savedserial);
            undomanager_appendstacktodictionary(gensym("undostack"), undos, undo);
            undomanager_appendstacktodictionary(gensym("redostack"), redos, undo);
            dictionary_appenddictionary(d, gensym("undo"), &undo->d_ob);
        }
    }
    // Partial lists were made for this call, but their commands still belong to the manager, so
    // just the deques are deleted. In whole mode the pointers are the manager's own stacks and
    // must stay.
    if (!whole) {
        delete undos;
        delete redos;
    }
    return any ? 0 : -1;
}

stack *undomanager_newstack_fromatoms(undomanager *x, qlong argc, atom *argv) {
    auto *s = new (std::nothrow) stack;
    if (!s || !x)
        return s;
    for (qlong i = 0; argv && i < argc; i++) {
        if (argv[i].a_type != ATOM_OBJ || !argv[i].a_w.w_obj ||
            object_classname(argv[i].a_w.w_obj) != gensym("dictionary"))
            continue;
        auto *d = reinterpret_cast<dictionary *>(argv[i].a_w.w_obj);
        if (undoable_command *c = undoable_command_new_fromdictionary(d, x->u_controller))
            s->push_back(c);
    }
    return s;
}

qerr undomanager_fromdictionary(undomanager *x, dictionary *d) {
    object *undo = nullptr;
    if (!x || !d || dictionary_getdictionary(d, gensym("undo"), &undo) != 0 || !undo)
        return -1;
    auto *u = reinterpret_cast<dictionary *>(undo);
    qlong saved = 0;
    dictionary_getlong(u, gensym("savedserialnumber"), &saved);
    x->u_savedserial = x->u_serial = saved;
    // Both are emptied up front, so a key absent from the dictionary leaves an empty stack and not
    // the old history.
    qor::undostack_clear(x->u_undostack);
    qor::undostack_clear(x->u_redostack);
    struct {
        const char *key;
        stack **target;
    } stacks[] = {{"undostack", &x->u_undostack}, {"redostack", &x->u_redostack}};
    for (auto &one : stacks) {
        qlong count = 0;
        atom *items = nullptr;
        if (dictionary_getatoms(u, gensym(one.key), &count, &items) != 0 || count <= 0)
            continue;
        // The old deque holds no commands by now, so deleting it loses none. If no new one can be
        // allocated the empty one stays, and the stack pointer never becomes null.
        if (stack *read = undomanager_newstack_fromatoms(x, count, items)) {
            delete *one.target;
            *one.target = read;
        }
    }
    return 0;
}

void undomanager_updatelogfile(undomanager *x) {
    if (x && x->u_logwriter)
        qelem_set(reinterpret_cast<qelem *>(x->u_logwriter));
}

} // extern "C"
