/*
** patcher/controller/controller_record.h
** The editing controller and its undo manager as far as the patcher needs
** them today: made and freed with the patcher, and asked for the serial
** number at the top of the undo stack. Transactions, undo and redo fill
** these records in later.
*/
#pragma once

#include "qor/types.h"

/* The undo manager: serial numbers of the recorded edits. */
struct undomanager {
    qlong u_topserial;  /* serial of the newest edit; 0 with no history */
    qlong u_nextserial; /* the serial the next edit takes */
};

struct jpatchercontroller {
    object c_ob;
    object *c_patcher;
    undomanager *c_undo;
};

extern "C" {

/* Registers "jpatchercontroller" (nobox); done by the first controller. */
void jpatchercontroller_initclass(void);
/* A controller for the patcher, or null. */
object *jpatchercontroller_new(object *patcher);
/* The serial number at the top of the controller's undo stack. */
qlong jpatchercontroller_topserial(object *controller);

} // extern "C"

namespace qor {

/* Records one edit on the controller's undo stack and answers its serial. */
qlong undomanager_record(object *controller);

} // namespace qor
