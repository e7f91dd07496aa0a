/*
** patcher/controller/controller_record.h
** The editing controller of a patcher: the open transaction and its
** nesting, the undo manager it hands finished commands to, the settings
** the edit operations read, and the name of the patcher's undo log.
*/
#pragma once

#include "patcher/undo/undo_record.h"

#include "qor/jpatchercontroller.h"
#include "qor/types.h"

#include <cstdint>

/* Transactions whose name repeats within this many milliseconds of the
   previous end merge into one undo step. */
#define JPATCHERCONTROLLER_MERGE_MS 200.0
#define JPATCHERCONTROLLER_LOGNAME_MAX 512

struct jpatchercontroller {
    object c_ob;
    object *c_patcher;
    undomanager *c_undo;
    undoable_command *c_open;
    int64_t c_nesting;
    double c_lastend; /* ms of the controller clock */
    undoable_command *c_savedbox;
    undoable_command *c_savedtext;
    qlong c_savedboxcount;
    atom *c_savedboxes;
    qlong c_savedlinecount;
    atom *c_savedlines;
    object *c_view; /* not owned */
    double c_pasteoffset[2];
    qlong c_offsetdisabled;
    qlong c_autoeditnextbox;
    qlong c_keepnewobjects;
    symbol *c_prototypename;
    double c_assignedposition[2];
    int16_t c_logpath; /* 0: no log file */
    char c_logname[JPATCHERCONTROLLER_LOGNAME_MAX];
};

extern "C" {

/* Registers "jpatchercontroller" (nobox) and the undo classes; once. */
void jpatchercontroller_initclass(void);
/* A controller for the patcher, or null. */
object *jpatchercontroller_new(object *patcher);
/* The class's free method: the open and saved commands, the saved
   selections and the undo manager go, and so does the undo log file. */
void jpatchercontroller_free(object *c);
/* The serial number at the top of the controller's undo stack. */
qlong jpatchercontroller_topserial(object *controller);

/* ---- transactions ---- */
qerr jpatchercontroller_begintransaction(object *c, const char *name);
qerr jpatchercontroller_begintransaction_command(object *c, symbol *command);
qerr jpatchercontroller_begintransaction_submenu_command(object *c, symbol *menu, symbol *command);
qerr jpatchercontroller_begintransaction_localized(object *c, symbol *key);
/* The interface text of a key of the "transactions" table. */
const char *jpatchercontroller_localizedtransaction(symbol *key);
qerr jpatchercontroller_renametransaction_localized(object *c, symbol *key);
qerr jpatchercontroller_endtransaction(object *c);
qerr jpatchercontroller_canceltransaction(object *c, qlong undofirst);
qerr jpatchercontroller_wrapper_begin(object *c, symbol *key);
qerr jpatchercontroller_wrapper_end(object *c, qlong abandon);
qlong jpatchercontroller_insidetransaction(object *c);
qlong jpatchercontroller_currenttransactionisempty(object *c);
/* The open command, for the edit operations that record into it. */
undoable_command *jpatchercontroller_opencommand(object *c);
undomanager *jpatchercontroller_undomanager(object *c);

/* ---- undo and redo ---- */
qlong jpatchercontroller_canundo(object *c);
qlong jpatchercontroller_canredo(object *c);
const char *jpatchercontroller_topundoname(object *c);
const char *jpatchercontroller_topredoname(object *c);
symbol *jpatchercontroller_topundocategory(object *c);
symbol *jpatchercontroller_topredocategory(object *c);
qlong jpatchercontroller_topserialnumber(object *c);
qerr jpatchercontroller_undo(object *c);
qerr jpatchercontroller_redo(object *c);
void jpatchercontroller_undo_or_redo_to_position(object *c, qlong position);

/* ---- settings the edit operations read ---- */
void jpatchercontroller_setautoeditnextbox(object *c);
void jpatchercontroller_setkeepnewobjects(object *c, qlong flag);
qlong jpatchercontroller_disableoffset(object *c, qlong flag);
void jpatchercontroller_saveselections(object *c);
void jpatchercontroller_freesavedselections(object *c);

/* ---- crash recovery ---- */
void jpatchercontroller_restorependingchanges(object *c);
qerr jpatchercontroller_restoreundofromdictionary(object *c, struct _dictionary *d);
void jpatchercontroller_notifyloadfinished(object *c);
int16_t jpatchercontroller_geteditorlogspath(void);
void jpatchercontroller_createlogfile(object *c);
void jpatchercontroller_getlogfilepath(object *c, int16_t *path, char *name);
void jpatchercontroller_setlogfilename(object *c, const char *name);
void jpatchercontroller_deletelogfile(object *c, qlong notify);

/* After the patcher's document was saved: the patcher and every patcher
   nested in its document take their undo manager's top serial number as
   their saved one, so they are clean and the log keeps only later edits.
   The save road calls it once the file is in place. */
void jpatchercontroller_documentsaved(object *patcher);

} // extern "C"

namespace qor {

/* The controller record of c, or null. */
jpatchercontroller *controller_record(object *c);
/* Records one edit with no invocations on the controller's undo stack and
   answers its serial (for callers that need a dirty patcher). */
qlong undomanager_record(object *controller);

} // namespace qor
