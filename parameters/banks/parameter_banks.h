/*
** parameters/banks/parameter_banks.h
** The banks of a parameter hub: numbered banks of eight parameter long
** names, their dictionary form under "parameterbanks", the edits the
** hub's messages and the editing controller make, and the queries.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>
#include <vector>

struct _dictionary;
struct qorclass;
struct param_bank;

/* The hub's list, made on first use for a device in the host (from the
   document's banks, else from the mapping indices); null for any other
   hub, whose operations then do nothing. */
std::vector<param_bank> *param_banks_getbanks(object *hub);

extern "C" {

/* The hub's bank messages: "newbank", "editbank", "deletebank",
   "getbankcount", "getbankname", "getbankparamnames",
   "getbankparameters", "showbankswindow"; and the attribute
   "parameterbanks_state". */
void param_banks_addmethods(struct qorclass *c);

/* Frees the list; the hub's destructor calls it. */
void param_banks_free(object *hub);
/* Empties the list and sends an open bank window "clear". */
void param_banks_clear(object *hub);
/* count hub parameter indices of the bank's slots, -1 where empty. */
qerr param_banks_getbankparameters(object *hub, qlong index, qlong count, int32_t *out);
/* Opens or raises the bank window. */
void param_banks_showbankswindow(object *hub);
/* Applies a whole record, made or overwriting the bank of its index. */
qerr param_banks_editbank_direct(object *hub, object *poster, const param_bank *record);

/* The index after the last bank, 0 when none. */
qlong param_banks_getbankcount(object *hub);
/* The bank's name, or the empty symbol; a negative index is bank 0. */
symbol *param_banks_getbankname(object *hub, qlong index);
/* count atoms of slot names, "-" where empty or beyond the bank. */
qerr param_banks_getbankparamnames(object *hub, qlong index, qlong count, atom *names);

/* The editing controller's edits; index -1 appends. Slot names the hub
   has no parameter for are posted (attributed to the poster) and left
   empty. They tell an open bank window at once instead of queuing the
   bankschanged step that the hub's own messages queue. */
qerr param_banks_newbank_fromcontroller(object *hub, object *poster, qlong index, symbol *name,
                                        qlong count, atom *names);
qerr param_banks_editbank_fromcontroller(object *hub, object *poster, qlong index, symbol *name,
                                         qlong count, atom *names);
qerr param_banks_deletebank_fromcontroller(object *hub, object *poster, qlong index);

/* The dictionary form: one entry per bank keyed by its index as text,
   holding "index", "name" and eight "parameters". */
struct _dictionary *param_banks_todictionary(object *hub);
void param_banks_fromdictionary(object *hub, struct _dictionary *d);

} // extern "C"
