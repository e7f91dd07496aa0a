/*
** patcher/controller/controller_recording.cpp
** What every edit operation of the controller shares: resolving the
** boxes and lines its atoms name, turning them into monikers, recording
** into the open command with the merge rules of each record, the
** transaction an operation opens only outside undo and redo, and the
** records that re-create and remove boxes and lines.
*/
#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"

#include "patcher/document/document_internal.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"
#include "patcher/undo/moniker.h"

#include "qor/atom.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/post.h"
#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/msgdebug.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace {

// Atoms that name boxes or lines are resolved against the controller's own patcher, turned into
// monikers or dictionaries, and packed into invocations that end up in a command's do or undo
// list. Both recorders fetch the controller's open command at each call, so an edit operation
// constructs its EditTransaction first; during undo or redo that object opens nothing. The match
// and key functions are handed over together with an invocation and tell whether two records
// concern the same target. The create functions only build an invocation and give it to the
// caller, while the save functions also place it in a list, or free it when they fail.
object *patcher_of(object *c) {
    jpatchercontroller *x = qor::controller_record(c);
    return x ? x->c_patcher : nullptr;
}

// Only a box or line of the patcher itself: an edit frees and changes what
// it resolves, so an object from elsewhere must not pass as one.
bool member_of(object *p, object *o) {
    jpatcher *x = qor::patcher_record(p);
    // Index 0 is a valid hit, hence the comparison with >= 0. Both lists are searched linearly,
    // and either may be null.
    return x && ((x->p_boxes && linklist_objptr2index(x->p_boxes, o) >= 0) ||
                 (x->p_lines && linklist_objptr2index(x->p_lines, o) >= 0));
}

// A symbol is looked up as a box id, so lines can only be named by an object atom. An atom of
// another type, or one with a null object, gives null.
object *resolve_atom(object *p, atom *a) {
    if (a->a_type == ATOM_SYM)
        return jpatcher_getboxfromid(p, a->a_w.w_sym);
    if (a->a_type != ATOM_OBJ || !a->a_w.w_obj)
        return nullptr;
    // The object may be a moniker that stands for something outside the box and line lists, such
    // as the patcher itself, so the result still has to pass member_of.
    object *o = jpatcher_objectformoniker(p, a->a_w.w_obj);
    return o && member_of(p, o) ? o : nullptr;
}

// The box an invocation's argument names, for the merge keys.
object *argument_box(invocation *x, qlong index) {
    if (!x || index >= x->i_argc)
        return nullptr;
    // The invocation's target is the controller, which leads back to the patcher its arguments are
    // resolved in.
    return resolve_atom(patcher_of(x->i_target), x->i_argv + index);
}

// Only the first pointer is multiplied, so the order of the two matters. Equal pairs give equal
// keys within one run; the keys depend on addresses and mean nothing once the objects are gone.
uint64_t combine(const void *a, const void *b) {
    auto ua = reinterpret_cast<uintptr_t>(a), ub = reinterpret_cast<uintptr_t>(b);
    return (uint64_t(ua) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(ub) + 0x7F4A7C15ull);
}

// "newobjects" arguments: the id in the "box" dictionary of an argument.
symbol *recorded_id(atom *a) {
    // The expected shape is an outer dictionary whose "box" entry is a dictionary with an "id"
    // symbol. If any of these levels is absent the result is null, which the caller treats as no
    // match.
    auto *d = static_cast<dictionary *>(atom_getobjclass(a, gensym("dictionary")));
    object *inner = nullptr;
    symbol *id = nullptr;
    if (!d || dictionary_getdictionary(d, gensym("box"), &inner) != QERR_NONE || !inner)
        return nullptr;
    dictionary_getsym(reinterpret_cast<dictionary *>(inner), gensym("id"), &id);
    return id;
}

} // namespace

namespace qor {

// Keeps the order of the atoms and silently drops those that resolve to nothing, so the result can
// be shorter than count and its indexes need not line up with the input. Duplicates stay in.
std::vector<object *> controller_resolve(object *c, qlong count, atom *atoms) {
    std::vector<object *> out;
    object *p = patcher_of(c);
    for (qlong i = 0; p && atoms && i < count; i++)
        if (object *o = resolve_atom(p, atoms + i))
            out.push_back(o);
    return out;
}

// Like controller_resolve, but the patcher itself is accepted too, since attributes can be set on
// it as well as on its boxes and lines.
std::vector<object *> controller_resolve_attrtargets(object *c, qlong count, atom *atoms) {
    std::vector<object *> out;
    object *p = patcher_of(c);
    for (qlong i = 0; p && atoms && i < count; i++) {
        atom *a = atoms + i;
        // The patcher is in neither of its own lists, so resolve_atom would reject it; it has to
        // be recognised here first.
        object *named = a->a_type == ATOM_OBJ && a->a_w.w_obj ? jpatcher_objectformoniker(p, a->a_w.w_obj)
                                                              : nullptr;
        if (named == p)
            out.push_back(p);
        else if (object *o = resolve_atom(p, a))
            out.push_back(o);
    }
    return out;
}

// Objects that yield no moniker are left out, so callers must test for an empty result before they
// build an invocation from it.
std::vector<atom> controller_monikers(object *c, const std::vector<object *> &objects) {
    std::vector<atom> out;
    object *p = patcher_of(c);
    for (object *o : objects)
        if (object *m = jpatcher_monikerforobject(p, o)) {
            atom a;
            atom_setobj(&a, m);
            out.push_back(a);
        }
    return out;
}

bool controller_replaying(object *c) {
    jpatchercontroller *x = controller_record(c);
    return x && undomanager_inside_undo_or_redo(x->c_undo);
}

bool controller_logreplay(object *c) {
    jpatchercontroller *x = controller_record(c);
    return x && undomanager_inside_loadfromlogfile(x->c_undo);
}

// Consumes args: the vector comes back empty, and the caller must not free the objects it held.
// The controller itself becomes the target of the invocation.
invocation *controller_invocation(object *c, const char *message, std::vector<atom> &args) {
    invocation *i = invocation_new(c, gensym(message), qlong(args.size()), args.data());
    args.clear(); // the objects among them belong to the invocation now
    return i;
}

void controller_record_do(object *c, invocation *i, invocation_matchfn match,
                          invocation_keyfn key) {
    undoable_command_add_do_invocation(jpatchercontroller_opencommand(c), i, match, key);
}

void controller_record_undo(object *c, invocation *i, invocation_matchfn match,
                            invocation_keyfn key) {
    undoable_command_add_undo_invocation(jpatchercontroller_opencommand(c), i, match, key);
}

// While the undo manager replays, nothing is opened, so an operation run by undo or redo does not
// start a new undo step. open_ records whether this object began a transaction and therefore has
// one to close.
EditTransaction::EditTransaction(object *c, symbol *key) : c_(c) {
    if (controller_record(c) && !controller_replaying(c))
        open_ = jpatchercontroller_begintransaction_localized(c, key) == 0;
}

EditTransaction::EditTransaction(object *c, const char *raw) : c_(c) {
    if (controller_record(c) && !controller_replaying(c))
        open_ = jpatchercontroller_begintransaction(c, raw) == 0;
}

// With command_only the menu argument is ignored and the name comes from the command alone.
EditTransaction::EditTransaction(object *c, symbol *menu, symbol *command, bool command_only)
    : c_(c) {
    if (!controller_record(c) || controller_replaying(c))
        return;
    open_ = (command_only ? jpatchercontroller_begintransaction_command(c, command)
                          : jpatchercontroller_begintransaction_submenu_command(c, menu, command)) ==
            0;
}

EditTransaction::~EditTransaction() { end(); }

// Clearing open_ makes a second call harmless, so an operation may end early and the destructor
// then does nothing more.
void EditTransaction::end() {
    if (open_)
        jpatchercontroller_endtransaction(c_);
    open_ = false;
}

// Also clears open_, which keeps the destructor from ending the same transaction a second time.
void EditTransaction::abandon() {
    if (open_)
        jpatchercontroller_wrapper_end(c_, 1);
    open_ = false;
}

void EditTransaction::set_category(symbol *category) {
    if (open_)
        undoable_command_set_category(jpatchercontroller_opencommand(c_), category);
}

// Argument 0 is the attribute and argument 2 the box. Argument 1 is not compared, so two records
// that differ only there still match.
qlong controller_match_boxrect(invocation *earlier, invocation *added) {
    return earlier->i_message == added->i_message && earlier->i_argc > 2 && added->i_argc > 2 &&
           atom_getsym(earlier->i_argv) == atom_getsym(added->i_argv) &&
           jpatcher_compareboxatoms(nullptr, earlier->i_argv + 2, added->i_argv + 2);
}

// Uses the resolved box rather than the atom, so a box named by its id and the same box named by a
// moniker give one key. The result is 0 when the box no longer resolves or there are too few
// arguments.
uint64_t controller_key_boxrect(invocation *x) {
    object *box = argument_box(x, 2);
    return box ? combine(atom_getsym(x->i_argv), box) : 0;
}

// "setattr": attribute, inherited flag, n, n values, then the boxes.
static qlong attr_first_box(invocation *x) {
    // With n = 4 values the boxes start at 3 + 4 = 7, so an invocation of 9 arguments names two
    // boxes, at 7 and 8. Too short a record answers its own argument count, which callers read as
    // "no box".
    return x->i_argc > 2 ? 3 + atom_getlong(x->i_argv + 2) : x->i_argc;
}

qlong controller_match_attr(invocation *earlier, invocation *added) {
    if (earlier->i_message != added->i_message || earlier->i_argc <= 2 || added->i_argc <= 2 ||
        atom_getsym(earlier->i_argv) != atom_getsym(added->i_argv))
        return 0;
    // The tails are compared by length, not the whole records, because the number of values may
    // differ. One value and one box is 5 arguments with the box at 4; four values and one box is 8
    // with the box at 7. Both tails are 1 long, so these can match.
    qlong e = attr_first_box(earlier), a = attr_first_box(added);
    if (e >= earlier->i_argc || a >= added->i_argc || earlier->i_argc - e != added->i_argc - a)
        return 0;
    return jpatcher_comparemonikers(nullptr, static_cast<object *>(atom_getobj(earlier->i_argv + e)),
                                    static_cast<object *>(atom_getobj(added->i_argv + a)));
}

// The attribute is read only once a box was found, which implies that the arguments are there.
uint64_t controller_key_attr(invocation *x) {
    qlong first = attr_first_box(x);
    object *box = first < x->i_argc ? argument_box(x, first) : nullptr;
    return box ? combine(atom_getsym(x->i_argv), box) : 0;
}

// No box is involved, so the message and the attribute name decide alone; the values are not
// looked at.
qlong controller_match_patcherattr(invocation *earlier, invocation *added) {
    return earlier->i_message == added->i_message && earlier->i_argc >= 1 && added->i_argc >= 1 &&
           atom_getsym(earlier->i_argv) == atom_getsym(added->i_argv);
}

// Both records must list the same box ids in the same order. What else the dictionaries hold may
// differ, which lets a refreshed record be recognised as the successor of an older one.
qlong controller_match_newobjects(invocation *earlier, invocation *added) {
    if (earlier->i_message != gensym("newobjects") || added->i_message != gensym("newobjects") ||
        earlier->i_argc != added->i_argc)
        return 0;
    for (qlong i = 0; i < earlier->i_argc; i++) {
        bool de = atom_getobjclass(earlier->i_argv + i, gensym("dictionary")) != nullptr;
        bool da = atom_getobjclass(added->i_argv + i, gensym("dictionary")) != nullptr;
        // Passes over arguments that are not dictionaries, such as the flags in argument 0, so
        // differing flags do not prevent a match.
        if (!de || !da)
            continue;
        symbol *ie = recorded_id(earlier->i_argv + i), *ia = recorded_id(added->i_argv + i);
        if (!ie || ie != ia)
            return 0;
    }
    return 1;
}

} // namespace qor

extern "C" {

// Returns null when no line could be turned into a dictionary. The caller owns the invocation that
// comes back.
invocation *jpatchercontroller_create_newlines_invocation(object *c, qlong count, atom *lines) {
    object *p = patcher_of(c);
    qlong n = 0;
    atom *dicts = nullptr;
    if (!p || count <= 0 || jpatcher_linestodictionaries(p, count, lines, &n, &dicts) != 0)
        return nullptr;
    invocation *i = n > 0 ? invocation_new(c, gensym("newlines"), n, dicts) : nullptr;
    // Without an invocation nobody has taken over the dictionaries, so they are freed one by one.
    // The array that held them is freed separately in either case.
    if (!i)
        for (qlong k = 0; k < n; k++)
            object_free(atom_getobj(dicts + k));
    if (dicts)
        sysmem_freeptr(dicts);
    return i;
}

// Answers the invocation that re-creates the boxes and, if lines is given, stores a second one
// there for the lines attached to them, or null. The two are separate objects: when the result is
// null the caller must still check *lines, as saveboxes does.
invocation *jpatchercontroller_create_newobjects_invocation(object *c, qlong flags, qlong count,
                                                            atom *boxes, invocation **lines) {
    object *p = patcher_of(c);
    jpatcher *x = qor::patcher_record(p);
    if (lines)
        *lines = nullptr;
    std::vector<object *> chosen = qor::controller_resolve(c, count, boxes);
    if (!x || chosen.empty())
        return nullptr;
    if (lines) {
        qlong n = 0;
        atom *found = nullptr;
        std::vector<atom> asatoms(chosen.size());
        for (size_t i = 0; i < chosen.size(); i++)
            atom_setobj(&asatoms[i], chosen[i]);
        if (jpatcher_getsemiconnectedlines(p, qlong(asatoms.size()), asatoms.data(), &n, &found) ==
                0 &&
            n > 0)
            *lines = jpatchercontroller_create_newlines_invocation(c, n, found);
        if (found)
            sysmem_freeptr(found);
    }
    // A set, because the loop below follows the patcher's order and not the caller's; a box named
    // twice is therefore recorded once.
    std::unordered_set<object *> marked(chosen.begin(), chosen.end());
    std::vector<atom> args(1);
    atom_setlong(&args[0], flags);
    // From the back to the front of the patcher's order, so that re-created
    // boxes stack the way they stood: each names the box in front of it.
    for (linklist_element *e = x->p_boxes ? x->p_boxes->l_tail : nullptr; e; e = e->prev) {
        auto *box = static_cast<object *>(e->item);
        if (!marked.count(box))
            continue;
        dictionary *inner = qor::document_boxdictionary(box);
        dictionary *outer = dictionary_new();
        if (!inner || !outer) {
            if (inner)
                object_free(inner);
            if (outer)
                object_free(outer);
            continue;
        }
        // Any position already stored in the dictionary is dropped, so that just one of the two
        // entries, written from the present list, remains.
        dictionary_deleteentry(inner, gensym("orderbefore"));
        dictionary_deleteentry(inner, gensym("orderfront"));
        // The neighbour is named whether or not it is being recorded itself. With the list A, B, C
        // and A and C chosen, C comes first with "orderbefore" set to B's id, then A with
        // "orderfront" 1. A neighbour without an id also leads to "orderfront".
        auto *front = e->prev ? static_cast<object *>(e->prev->item) : nullptr;
        if (symbol *id = front ? jbox_get_id(front) : nullptr)
            dictionary_appendsym(inner, gensym("orderbefore"), id);
        else
            dictionary_appendlong(inner, gensym("orderfront"), 1);
        dictionary_appenddictionary(outer, gensym("box"), &inner->d_ob);
        atom a;
        atom_setobj(&a, outer);
        args.push_back(a);
    }
    return qor::controller_invocation(c, "newobjects", args);
}

// The atoms are resolved and then turned back into monikers, so ids and stale names never reach
// the record. Null means that nothing was left to remove.
invocation *jpatchercontroller_create_removeobjects_invocation(object *c, qlong count,
                                                               atom *boxes) {
    std::vector<atom> args = qor::controller_monikers(c, qor::controller_resolve(c, count, boxes));
    return args.empty() ? nullptr : qor::controller_invocation(c, "removeobjects", args);
}

invocation *jpatchercontroller_create_removelines_invocation(object *c, qlong count, atom *lines) {
    std::vector<atom> args = qor::controller_monikers(c, qor::controller_resolve(c, count, lines));
    return args.empty() ? nullptr : qor::controller_invocation(c, "removelines", args);
}

// Places the boxes ahead of their lines in either kind of list, since a line needs its boxes to
// exist before it can be re-created. The list takes over both invocations.
qerr jpatchercontroller_saveboxes(object *c, undoable_command *cmd, invocation_list *list,
                                  qlong flags, qlong count, atom *boxes) {
    if (!cmd || !list)
        return -1;
    invocation *lines = nullptr;
    invocation *made = jpatchercontroller_create_newobjects_invocation(c, flags, count, boxes, &lines);
    if (!made) {
        if (lines)
            object_free(lines);
        return -1;
    }
    // The do list runs in the order of recording, so new entries go at its end.
    if (list == cmd->c_do) {
        list->push_back(made);
        if (lines)
            list->push_back(lines);
    } else {
        // In front, boxes before their lines: undo runs them first.
        if (lines)
            list->push_front(lines);
        // Pushed last and so ends up first: the list then reads boxes, lines, earlier entries.
        list->push_front(made);
    }
    return 0;
}

qerr jpatchercontroller_savelines(object *c, invocation_list *list, qlong count, atom *lines) {
    undoable_command *cmd = jpatchercontroller_opencommand(c);
    invocation *i = jpatchercontroller_create_newlines_invocation(c, count, lines);
    if (!i)
        return -1;
    if (!cmd || !list) {
        // The invocation was built before the command and list were checked, so it has to be
        // released here.
        object_free(i);
        return -1;
    }
    undoable_command_add_invocation(cmd, list, UNDO_ADD_BYLIST, i, nullptr, nullptr);
    return 0;
}

// Records an "entertext" with three arguments: the box's moniker, 0, and a string object holding
// its current text. A box without text is recorded with an empty string.
qerr jpatchercontroller_savetext(object *c, invocation_list *list, atom *box) {
    undoable_command *cmd = jpatchercontroller_opencommand(c);
    jpatchercontroller *x = qor::controller_record(c);
    object *b = x && box ? resolve_atom(x->c_patcher, box) : nullptr;
    if (!b || !list)
        return -1;
    char *text = nullptr;
    qlong size = 0;
    // The box hands back a text buffer that is this function's to free, so each path from here on
    // releases it.
    object_method(b, gensym("gettext"), &size, &text);
    std::vector<atom> args = qor::controller_monikers(c, {b});
    if (args.empty()) {
        if (text)
            sysmem_freeptr(text);
        return -1;
    }
    args.resize(3);
    atom_setlong(&args[1], 0);
    atom_setobj(&args[2], string_new(text ? text : ""));
    if (text)
        sysmem_freeptr(text);
    invocation *i = qor::controller_invocation(c, "entertext", args);
    if (!cmd) {
        // Freeing the invocation also disposes of the moniker and string it took over.
        if (i)
            object_free(i);
        return -1;
    }
    undoable_command_add_invocation(cmd, list, UNDO_ADD_BYLIST, i, nullptr, nullptr);
    return 0;
}

// Brings an already recorded "newobjects" up to date with the boxes' present state, or adds one if
// none matches. Attached lines are not recorded here, hence the null last argument.
qerr jpatchercontroller_refreshboxes(object *c, undoable_command *cmd, invocation_list *list,
                                     qlong flags, qlong count, atom *boxes) {
    if (!cmd || !list)
        return -1;
    invocation *made = jpatchercontroller_create_newobjects_invocation(c, flags, count, boxes, nullptr);
    if (!made)
        return -1;
    for (invocation *&i : *list)
        if (qor::controller_match_newobjects(i, made)) {
            // Swapping keeps the refreshed record at its old place in the list, so its order
            // relative to the other invocations is unchanged. Afterwards made stands for the
            // outdated record, which is freed.
            invocation_swap(i, made);
            object_free(made);
            return 0;
        }
    if (list == cmd->c_do)
        list->push_back(made);
    else
        list->push_front(made);
    return 0;
}

// Answers -1 at the first box whose object is on the message stack, after posting an error to that
// object, and 0 if there is none. Atoms that do not resolve are skipped.
qerr jpatchercontroller_checkdebugstack(object *c, qlong count, atom *boxes, const char *name) {
    for (object *box : qor::controller_resolve(c, count, boxes)) {
        object *held = jbox_get_object(box);
        // A box that holds no separate object is itself the one to look for on the stack.
        object *o = held ? held : box;
        if (msg_stack_contains_object(o)) {
            object_error(o, "%s: object in use by debugger", name ? name : "");
            return -1;
        }
    }
    return 0;
}

} // extern "C"
