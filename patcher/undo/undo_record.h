/*
** patcher/undo/undo_record.h
** The records of the undo history: an invocation (a stored message call),
** an undoable command (one named step: what redoes it and what undoes it)
** and the undo manager (the two stacks, the serial numbers that tie them
** to the saved document, and the log that survives a crash).
*/
#pragma once

#include "qor/types.h"

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

struct _dictionary;

struct invocation {
    object i_ob;
    object *i_target; /* not owned */
    symbol *i_message;
    qlong i_argc;
    atom *i_argv; /* owned, and so are the objects among them */
};

/* Merge tables map a key to the invocation of a list that holds it; the
   lists own the invocations, the tables only point at them. */
using undo_mergetable = std::unordered_map<uint64_t, invocation *>;

struct undoable_command {
    object c_ob;
    char *c_name; /* never null */
    qlong c_serial;
    /* Replayed front to back; new undo entries go in front so that undo
       runs in the reverse order of recording. */
    std::deque<invocation *> *c_do;
    std::deque<invocation *> *c_undo;
    undo_mergetable *c_domerge;
    undo_mergetable *c_undomerge;
    symbol *c_category;
};

struct undomanager {
    object u_ob;
    object *u_controller;                        /* not owned */
    std::deque<undoable_command *> *u_undostack; /* front: the top */
    std::deque<undoable_command *> *u_redostack;
    qlong u_serial;      /* the last serial given */
    qlong u_savedserial; /* stands for the document with an empty undo stack */
    undoable_command *u_current;
    object *u_logwriter; /* a queue element */
    uint8_t u_insideundo;
    uint8_t u_insideredo;
    uint8_t u_insidelogload;
};

/* Whether a found match replaces the earlier invocation. */
enum undo_addmode {
    UNDO_ADD_BYLIST = 1, /* on the do list only */
    UNDO_ADD_DO = 2,     /* always: the newest wins */
    UNDO_ADD_UNDO = 4    /* never: the oldest stays */
};

typedef qlong (*invocation_matchfn)(invocation *earlier, invocation *added);
typedef uint64_t (*invocation_keyfn)(invocation *x);

extern "C" {

/* ---- invocations ---- */
void invocation_initclass(void);
/* The atoms are copied; object atoms among them pass to the invocation. */
invocation *invocation_new(object *target, symbol *message, qlong argc, atom *argv);
void invocation_invoke(invocation *x);
invocation *invocation_clone(invocation *x);
/* Exchanges target, message and arguments of two invocations. */
void invocation_swap(invocation *a, invocation *b);
/* {"message", "arguments"} with every object argument cloned. */
struct _dictionary *invocation_todictionary(invocation *x);

/* ---- undoable commands ---- */
void undoable_command_initclass(void);
undoable_command *undoable_command_new(const char *name);
void undoable_command_setname(undoable_command *x, const char *name);
void undoable_command_set_category(undoable_command *x, symbol *category);
void undoable_command_add_invocation(undoable_command *x, std::deque<invocation *> *list,
                                     qlong mode, invocation *added, invocation_matchfn match,
                                     invocation_keyfn key);
void undoable_command_add_do_invocation(undoable_command *x, invocation *added,
                                        invocation_matchfn match, invocation_keyfn key);
void undoable_command_add_undo_invocation(undoable_command *x, invocation *added,
                                          invocation_matchfn match, invocation_keyfn key);
void undoable_command_append_command_undo_invocations(undoable_command *x, undoable_command *other);
void undoable_command_do(undoable_command *x);
void undoable_command_undo(undoable_command *x);
/* Forgets the merge tables; the invocations stay in their lists. */
void undoable_command_dropmergetables(undoable_command *x);
void undoable_command_appendtodictionary(undoable_command *x, struct _dictionary *d);
void undoable_command_appendlisttodictionary(std::deque<invocation *> *list, symbol *key,
                                             struct _dictionary *d);
undoable_command *undoable_command_new_fromdictionary(struct _dictionary *d, object *target);
/* A new list the caller owns (free each invocation, then the list). */
std::deque<invocation *> *undoable_command_newlist_fromatoms(qlong argc, atom *argv,
                                                             object *target);

/* ---- the undo manager ---- */
void undomanager_initclass(void);
undomanager *undomanager_new(object *controller);
void undomanager_pushundoablecommand(undomanager *x, undoable_command *c);
qerr undomanager_undo(undomanager *x);
qerr undomanager_redo(undomanager *x);
qlong undomanager_canundo(undomanager *x);
qlong undomanager_canredo(undomanager *x);
const char *undomanager_topundoname(undomanager *x);
const char *undomanager_topredoname(undomanager *x);
symbol *undomanager_topundocategory(undomanager *x);
symbol *undomanager_topredocategory(undomanager *x);
qlong undomanager_topserialnumber(undomanager *x);
qlong undomanager_insideundo(undomanager *x);
qlong undomanager_inside_undo_or_redo(undomanager *x);
qlong undomanager_inside_loadfromlogfile(undomanager *x);
undoable_command *undomanager_currentcommand(undomanager *x);
qerr undomanager_appendtodictionary(undomanager *x, struct _dictionary *d, qlong whole);
qerr undomanager_appendstacktodictionary(symbol *key, std::deque<undoable_command *> *stack,
                                         struct _dictionary *d);
/* The commands of the stack between the saved and the current state, in
   stack order, not owned by the list; null when there are none. */
std::deque<undoable_command *> *
undomanager_create_commands_to_save_list(undomanager *x, std::deque<undoable_command *> *stack);
qerr undomanager_fromdictionary(undomanager *x, struct _dictionary *d);
std::deque<undoable_command *> *undomanager_newstack_fromatoms(undomanager *x, qlong argc,
                                                               atom *argv);
void undomanager_updatelogfile(undomanager *x);
void undomanager_doupdatelogfile(undomanager *x);
void undomanager_loadfromlogfile(undomanager *x);

} // extern "C"

namespace qor {

/* Frees every command of a stack and empties it. */
void undostack_clear(std::deque<undoable_command *> *stack);
/* The patcher's saved serial number, read by the log and the replay. */
qlong undomanager_patchersavedserial(undomanager *x);

} // namespace qor
