/*
** patcher/scripting/script_message.cpp
** The "script" message: its sub-commands, each with the argument types it
** checks before doing anything, and the "hidden" prefix. A message that
** fails its check does nothing and says nothing, so scripts may probe.
*/
#include "patcher/scripting/patcher_scripting.h"

#include "patcher/editing/patcher_editing.h"
#include "patcher/patchers/patcher_internal.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/symbol.h"

#include <cstdarg>
#include <cstring>

using namespace qor;

namespace {

// Strips an optional prefix and the sub-command word from a message, looks the word up in a table
// and runs its function on the remaining atoms. Each function checks the leading atom types before
// it reads their values directly, so the check must stay first. Box names are resolved only
// afterwards, and a name that finds no box ends most commands quietly.
constexpr int S = ATOM_SYM, L = ATOM_LONG, F = ATOM_FLOAT;

// What remains of the message once the prefix and the word are skipped. The hidden flag reaches
// only the creating and connecting commands that pass it on; the others ignore it.
struct Call {
    object *p;
    bool hidden;
    qlong argc;
    atom *argv;
};

// Compares the first n atoms, at most five here, and allows extra atoms after them. Types must
// match exactly: a float does not pass for a long.
bool check(const Call &c, qlong n, int t0 = 0, int t1 = 0, int t2 = 0, int t3 = 0, int t4 = 0) {
    return jpatcher_script_validate_args(c.argc, c.argv, n, t0, t1, t2, t3, t4) != 0;
}

// Reads the atom as a symbol without looking at its type, so atom i must have been checked. The
// result may be null.
object *named(const Call &c, qlong i = 0) { return script_namedbox(c.p, c.argv[i].a_w.w_sym); }

void set_flag(const Call &c, const char *attr, char value) {
    if (check(c, 1, S))
        if (object *box = named(c))
            object_attr_setchar(box, gensym(attr), value);
}

void run_new(const Call &c) {
    if (check(c, 2, S, S))
        script_new(c.p, c.hidden, c.argc, c.argv);
}

void run_newobject(const Call &c) {
    if (check(c, 1, S))
        script_newobject(c.p, c.argc, c.argv);
}

void run_newdefault(const Call &c) {
    // A position is two longs or two floats. A mixed pair such as 10 20.5 fails all three forms,
    // so no box is made.
    if (check(c, 4, S, L, L, S) || check(c, 4, S, F, F, S) || check(c, 2, S, S))
        script_newdefault(c.p, c.hidden, c.argc, c.argv);
}

void run_class(const Call &c) {
    if (check(c, 2, S, S))
        if (object *box = jpatcher_classintobox(c.p, c.argc - 1, c.argv + 1))
            jpatcher_forceboxname(c.p, box, c.argv[0].a_w.w_sym);
}

void run_nth(const Call &c) {
    // Passes on exactly two atoms, the symbol and the number; later ones are ignored.
    if (check(c, 3, S, S, L))
        if (object *box = jpatcher_nthintobox(c.p, 2, c.argv + 1))
            jpatcher_forceboxname(c.p, box, c.argv[0].a_w.w_sym);
}

void run_connect(const Call &c) {
    if (check(c, 4, S, L, S, L))
        script_connect(c.p, c.hidden, c.argc, c.argv, false);
}

void run_connectcolor(const Call &c) {
    if (check(c, 5, S, L, S, L, L))
        script_connect(c.p, c.hidden, c.argc, c.argv, true);
}

void run_disconnect(const Call &c) {
    if (check(c, 4, S, L, S, L))
        script_disconnect(c.p, c.argv);
}

void run_sendpatchline(const Call &c) {
    if (check(c, 4, S, L, S, L))
        script_sendpatchline(c.p, c.argc, c.argv);
}

void run_delete(const Call &c) {
    if (!check(c, 1, S))
        return;
    if (object *box = named(c)) {
        // The name is cleared first, while the box pointer is still good to use; nothing touches
        // the box after the delete.
        object_attr_setsym(box, gensym("varname"), gensym(""));
        jpatcher_deleteobj(c.p, box);
    }
}

void run_send(const Call &c) {
    // Goes to the object inside the box, where sendbox addresses the box itself.
    if (check(c, 1, S))
        if (object *box = named(c))
            jpatcher_sendmessage(script_boxobject(box), c.argc - 1, c.argv + 1);
}

void run_sendbox(const Call &c) {
    if (check(c, 1, S))
        if (object *box = named(c))
            jpatcher_sendmessage(box, c.argc - 1, c.argv + 1);
}

void run_move(const Call &c) {
    if (check(c, 3, S, L, L))
        if (object *box = named(c))
            script_movebox(box, double(c.argv[1].a_w.w_long), double(c.argv[2].a_w.w_long));
}

void run_offset(const Call &c) {
    if (check(c, 3, S, L, L))
        if (object *box = named(c))
            script_offsetbox(box, double(c.argv[1].a_w.w_long), double(c.argv[2].a_w.w_long));
}

void run_size(const Call &c) {
    if (check(c, 3, S, L, L))
        if (object *box = named(c))
            script_sizebox(box, double(c.argv[1].a_w.w_long), double(c.argv[2].a_w.w_long));
}

void run_offsetfrom(const Call &c) {
    if (!check(c, 5, S, S, L, L, L))
        return;
    object *box = named(c), *from = named(c, 1);
    // The first name is the box to place and the second its reference; both must be found.
    if (box && from)
        script_offsetfrom(box, from, c.argv[2].a_w.w_long, double(c.argv[3].a_w.w_long),
                          double(c.argv[4].a_w.w_long));
}

void run_hide(const Call &c) { set_flag(c, "hidden", 1); }
void run_show(const Call &c) { set_flag(c, "hidden", 0); }
void run_ignoreclick(const Call &c) { set_flag(c, "ignoreclick", 1); }
void run_respondtoclick(const Call &c) { set_flag(c, "ignoreclick", 0); }

void run_reorder(const Call &c, bool tofront) {
    if (check(c, 1, S))
        if (object *box = named(c))
            script_reorder(c.p, box, tofront);
}

void run_bringtofront(const Call &c) { run_reorder(c, true); }
void run_sendtoback(const Call &c) { run_reorder(c, false); }

void run_background(const Call &c) {
    // Comparing with zero keeps large values true: 256 cut down to a char would become 0.
    if (check(c, 2, S, L))
        if (object *box = named(c))
            object_attr_setchar(box, gensym("background"), c.argv[1].a_w.w_long != 0);
}

void run_replace(const Call &c) {
    if (check(c, 2, S, S))
        jpatcher_script_replace(c.p, c.argc, c.argv);
}

void run_pastereplace(const Call &c) {
    if (check(c, 2, S, S))
        script_pastereplace(c.p, c.argc, c.argv);
}

void run_duplicate(const Call &c) {
    // Only the first name is checked here; script_duplicate skips later atoms that are not
    // symbols. Its error result is dropped.
    if (check(c, 1, S))
        script_duplicate(c.p, c.argc, c.argv);
}

struct SubCommand {
    const char *name;
    void (*run)(const Call &);
};

// Searched from the top by exact name, so a new sub-command needs an entry here to be reachable.
constexpr SubCommand subcommands[] = {
    {"new", run_new},
    {"newobject", run_newobject},
    {"newdefault", run_newdefault},
    {"class", run_class},
    {"nth", run_nth},
    {"connect", run_connect},
    {"connectcolor", run_connectcolor},
    {"disconnect", run_disconnect},
    {"sendpatchline", run_sendpatchline},
    {"delete", run_delete},
    {"send", run_send},
    {"sendbox", run_sendbox},
    {"move", run_move},
    {"offset", run_offset},
    {"size", run_size},
    {"offsetfrom", run_offsetfrom},
    {"hide", run_hide},
    {"show", run_show},
    {"ignoreclick", run_ignoreclick},
    {"respondtoclick", run_respondtoclick},
    {"bringtofront", run_bringtofront},
    {"sendtoback", run_sendtoback},
    {"background", run_background},
    {"replace", run_replace},
    {"pastereplace", run_pastereplace},
    {"duplicate", run_duplicate},
};

} // namespace

extern "C" {

// The caller must pass n types as ints after n, since va_arg reads that many. With n 0 it succeeds
// even when argv is null.
qlong jpatcher_script_validate_args(qlong argc, atom *argv, qlong n, ...) {
    if (n < 0 || argc < n || (n > 0 && !argv))
        return 0;
    va_list types;
    va_start(types, n);
    bool ok = true;
    for (qlong i = 0; i < n; i++)
        if (argv[i].a_type != va_arg(types, int))
            ok = false;
    va_end(types);
    return ok ? 1 : 0;
}

void jpatcher_script(object *p, symbol *, qlong argc, atom *argv) {
    if (!patcher_record(p) || argc < 1 || !argv || argv[0].a_type != ATOM_SYM)
        return;
    bool hidden = argv[0].a_w.w_sym == gensym("hidden");
    // For "hidden connect a 0 b 0" skip is 2, so the word is "connect" and four atoms remain;
    // without the prefix skip is 1.
    qlong skip = hidden ? 2 : 1;
    // Must come before the word is read; "hidden" alone, or followed by a number, does nothing.
    if (hidden && (argc < 2 || argv[1].a_type != ATOM_SYM))
        return;
    const char *word = argv[skip - 1].a_w.w_sym->name;
    for (const SubCommand &sub : subcommands)
        if (std::strcmp(sub.name, word) == 0) {
            // The remaining count may be 0, which the checks refuse before reading argv. A word
            // not in the table falls out of the loop silently.
            sub.run(Call{p, hidden, argc - skip, argv + skip});
            return;
        }
}

void jpatcher_scripting_initclass(qorclass *c) {
    class_addmethod(c, as_method(jpatcher_script), "script", ATOM_GIMME, 0);
}

} // extern "C"
