/*
** patcher/controller/controller_transactions.cpp
** Transactions of the editing controller: every user edit opens one by
** name, records into its command and ends it; the same edit repeated
** within the merge time joins the step before, so a burst of nudges is
** one undo. Undo and redo as the menus reach them.
*/
#include "patcher/controller/controller_hooks.h"
#include "patcher/controller/controller_record.h"

#include "patcher/notify/patcher_notify.h"
#include "patcher/notify/patcher_viewnotices.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/systimer.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Both the end time of a transaction and the merge test read this clock, so the two times can be
// compared. A hook can replace the system timer.
double controller_now() {
    auto now = qor::controller_hooks().now;
    return now ? now() : systimer_gettime();
}

// Never gives null for a named key: an untranslated key falls back to its own name, and no key
// gives an empty text.
const char *localized(symbol *key) {
    if (!key)
        return "";
    auto localize = qor::controller_hooks().localize;
    const char *text = localize ? localize(gensym("transactions"), key) : nullptr;
    return text ? text : key->name;
}

const char *command_label(symbol *command) {
    auto label = qor::controller_hooks().command_label;
    const char *text = label && command ? label(command) : nullptr;
    return text ? text : "";
}

// Null when there is no hook, menu or title, so the caller has to test it.
const char *menu_title(symbol *menu) {
    auto title = qor::controller_hooks().menu_title;
    return title && menu ? title(menu) : nullptr;
}

bool replaying(jpatchercontroller *x) { return undomanager_inside_undo_or_redo(x->c_undo); }

// The open transaction closes one level; at the outermost its command
// goes without being pushed or announced.
qerr drop_level(jpatchercontroller *x, bool undofirst) {
    if (!x || x->c_nesting <= 0 || !x->c_open)
        return -1;
    // An inner level is only counted down: undofirst has no effect there, and the steps stay in
    // the outer command.
    if (--x->c_nesting > 0)
        return 0;
    undoable_command *c = x->c_open;
    // Cleared before the undo runs, so that the operations it triggers find no open transaction.
    x->c_open = nullptr;
    if (undofirst) {
        // The edit operations that run now must record nothing.
        x->c_undo->u_insideundo++;
        undoable_command_undo(c);
        x->c_undo->u_insideundo--;
    }
    object_free(c);
    return 0;
}

void clear_selection(object *view) {
    object_attr_setvalueof(view, gensym("selectedboxes"), 0, nullptr);
    object_attr_setvalueof(view, gensym("selectedlines"), 0, nullptr);
}

} // namespace

extern "C" {

qerr jpatchercontroller_begintransaction(object *c, const char *name) {
    jpatchercontroller *x = qor::controller_record(c);
    if (!x)
        return -1;
    if (x->c_open) {
        // An inner transaction belongs to the outer one, name and all.
        x->c_nesting++;
        return 0;
    }
    std::deque<undoable_command *> *undos = x->c_undo->u_undostack;
    // The last command is taken off the undo stack and reopened if it has the same name and ended
    // recently enough. With c_lastend at 1000, a start before 1000 + JPATCHERCONTROLLER_MERGE_MS
    // joins it; one at exactly that sum gets a new command.
    if (name && !undos->empty() && std::strcmp(undos->front()->c_name, name) == 0 &&
        controller_now() < x->c_lastend + JPATCHERCONTROLLER_MERGE_MS) {
        x->c_open = undos->front();
        undos->pop_front();
    } else
        x->c_open = undoable_command_new(name ? name : "");
    if (!x->c_open)
        return -1;
    x->c_nesting = 1;
    jpatcher_notifybegintransaction(x->c_patcher, x->c_view);
    return 0;
}

qerr jpatchercontroller_begintransaction_command(object *c, symbol *command) {
    return jpatchercontroller_begintransaction(c, command_label(command));
}

// Title "Edit" with label "Paste" gives "Edit Paste". The hook is asked directly, not through
// command_label, so that a missing label adds no trailing space. The name is cut at 2047 bytes.
qerr jpatchercontroller_begintransaction_submenu_command(object *c, symbol *menu, symbol *command) {
    std::string name;
    if (const char *title = menu_title(menu))
        name = title;
    auto label = qor::controller_hooks().command_label;
    if (const char *text = label && command ? label(command) : nullptr) {
        name += ' ';
        name += text;
    }
    if (name.size() > 2047)
        name.resize(2047);
    return jpatchercontroller_begintransaction(c, name.c_str());
}

const char *jpatchercontroller_localizedtransaction(symbol *key) { return localized(key); }

qerr jpatchercontroller_begintransaction_localized(object *c, symbol *key) {
    return jpatchercontroller_begintransaction(c, localized(key));
}

qerr jpatchercontroller_renametransaction_localized(object *c, symbol *key) {
    jpatchercontroller *x = qor::controller_record(c);
    if (!x || !x->c_open)
        return -1;
    // At any depth this renames the one outer command. The merge test compares names, so the new
    // name decides whether the next edit can join.
    undoable_command_setname(x->c_open, localized(key));
    return 0;
}

qerr jpatchercontroller_endtransaction(object *c) {
    jpatchercontroller *x = qor::controller_record(c);
    if (!x || x->c_nesting <= 0 || !x->c_open)
        return -1;
    // Begin, begin, end, end takes c_nesting through 1, 2, 1, 0; only the last end pushes the
    // command.
    if (--x->c_nesting > 0)
        return 0;
    undoable_command *done = x->c_open;
    x->c_open = nullptr;
    // Without a redo step there is nothing to keep: the command is freed, even if it holds undo
    // steps, and c_lastend stays as it was.
    if (done->c_do->empty()) {
        object_free(done);
        return 0;
    }
    undoable_command_dropmergetables(done);
    undomanager_pushundoablecommand(x->c_undo, done);
    // Each joined edit renews this time, so a burst may last longer than the merge time as long as
    // every single pause is shorter.
    x->c_lastend = controller_now();
    jpatcher_updatedirty(x->c_patcher);
    jpatcher_notifyendtransaction(x->c_patcher, x->c_view);
    return 0;
}

qerr jpatchercontroller_canceltransaction(object *c, qlong undofirst) {
    return drop_level(qor::controller_record(c), undofirst != 0);
}

// Does nothing while undo or redo replays. The matching end makes the same test, so the pair stays
// balanced.
qerr jpatchercontroller_wrapper_begin(object *c, symbol *key) {
    jpatchercontroller *x = qor::controller_record(c);
    if (!x || replaying(x))
        return 0;
    return jpatchercontroller_begintransaction_localized(c, key);
}

qerr jpatchercontroller_wrapper_end(object *c, qlong abandon) {
    jpatchercontroller *x = qor::controller_record(c);
    if (!x || replaying(x))
        return 0;
    // Abandoning drops the record only; changes already made to the patcher stay.
    if (abandon)
        drop_level(x, false);
    else
        jpatchercontroller_endtransaction(c);
    return 0;
}

qlong jpatchercontroller_insidetransaction(object *c) {
    jpatchercontroller *x = qor::controller_record(c);
    return x && x->c_open;
}

// Looks at the redo steps alone, the same test by which the outermost end discards a command. No
// controller or no transaction counts as empty.
qlong jpatchercontroller_currenttransactionisempty(object *c) {
    jpatchercontroller *x = qor::controller_record(c);
    return !x || !x->c_open || x->c_open->c_do->empty();
}

// The pointer is borrowed: once the outermost level ends or is cancelled, the command is pushed or
// freed.
undoable_command *jpatchercontroller_opencommand(object *c) {
    jpatchercontroller *x = qor::controller_record(c);
    return x ? x->c_open : nullptr;
}

qerr jpatchercontroller_undo(object *c) {
    jpatchercontroller *x = qor::controller_record(c);
    if (!x)
        return -1;
    // The selection is cleared first, because the steps that follow may remove boxes it refers to.
    if (x->c_view)
        clear_selection(x->c_view);
    qerr err = undomanager_undo(x->c_undo);
    jpatcher_updatedirty(x->c_patcher);
    return err;
}

qerr jpatchercontroller_redo(object *c) {
    jpatchercontroller *x = qor::controller_record(c);
    if (!x)
        return -1;
    if (x->c_view)
        clear_selection(x->c_view);
    qerr err = undomanager_redo(x->c_undo);
    // Runs whether or not the redo succeeded; the manager's result is still what the caller gets.
    jpatcher_updatedirty(x->c_patcher);
    return err;
}

void jpatchercontroller_undo_or_redo_to_position(object *, qlong) {}

} // extern "C"
