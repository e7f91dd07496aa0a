/*
** runtime/application/debug_statistics.h
** Object-lifetime statistics ("jbox_instances", "dictionary_instances",
** ...) that the box, patcher, view and dictionary code report. No
** statistics class is registered, so reporting is off and costs a test.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* 0 while no enabled statistics object exists (always, today). */
qlong qordebug_isenabled();
/* -1 without the statistics class, else the attribute set's result. */
qerr qordebug_setatoms(const char *name, qlong argc, atom *argv);
/* 0 while reporting is off; else qordebug_setatoms of the formatted
   atoms. */
qerr qordebug_setformat(const char *name, const char *format, ...);
/* Makes the statistics object once, when its class exists. */
void qordebug_makeinstance();

} // extern "C"
