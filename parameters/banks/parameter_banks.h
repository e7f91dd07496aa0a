/*
** parameters/banks/parameter_banks.h
** The banks of a parameter hub: numbered banks of eight parameter long
** names, their dictionary form under "parameterbanks", the edits the
** hub's messages and the editing controller make, and the queries.
*/
#pragma once

#include "qor/types.h"

struct _dictionary;
struct qorclass;

extern "C" {

/* The hub's bank messages: "newbank", "editbank", "deletebank",
   "getbankcount", "getbankname", "getbankparamnames". */
void param_banks_addmethods(struct qorclass *c);

/* The index after the last bank, 0 when none. */
qlong param_banks_getbankcount(object *hub);
/* The bank's name, or the empty symbol; a negative index is bank 0. */
symbol *param_banks_getbankname(object *hub, qlong index);
/* count atoms of slot names, "-" where empty or beyond the bank. */
qerr param_banks_getbankparamnames(object *hub, qlong index, qlong count, atom *names);

/* The edits; index -1 appends. Slot names the hub has no parameter for
   are posted (attributed to the poster) and left empty. */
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
