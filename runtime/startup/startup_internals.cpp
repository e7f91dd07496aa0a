/*
** runtime/startup/startup_internals.cpp
** The built-in object classes that start-up registers in one sweep, in
** the order later classes expect ("key" and "keyup" come a second time:
** start-up proper made them before the start-up folders).
*/
#include "runtime/startup/startup_internal.h"
#include "runtime/startup/startup_services.h"
#include "qor/startup.h"
#include "qor/sysfile.h"
#include "qor/through.h"

extern "C" {

void internals_initclass(void) {
    static void (*const classes[])(void) = {
        menubar_initclass,     loadbang_initclass,   send_initclass,     receive_initclass,
        value_initclass,       print_initclass,      through_initclass,  abs_initclass,
        accum_initclass,       active_initclass,     bag_initclass,      bangbang_initclass,
        change_initclass,      closebang_initclass,  error_initclass,    expr_initclass,
        follow_initclass,      freebang_initclass,   savebang_initclass, gate_initclass,
        grab_initclass,        if_initclass,         int_initclass,      key_initclass,
        keyup_initclass,       bendin_initclass,     bendout_initclass,  ctlin_initclass,
        ctlout_initclass,      midiformat_initclass, midiin_initclass,   notein_initclass,
        noteout_initclass,     midiparse_initclass,  midiout_initclass,  pgmin_initclass,
        pgmout_initclass,      polyin_initclass,     polyout_initclass,  rtin_initclass,
        sysexin_initclass,     touchin_initclass,    touchout_initclass, pack_initclass,
        pcontrol_initclass,    pvar_initclass,       unpack_initclass,   trigger_initclass,
        thispatcher_initclass, toolfile_initclass,   route_initclass,    switch_initclass,
        stripnote_initclass,   random_initclass,     seq_initclass,      select_initclass,
    };
    for (auto initclass : classes)
        initclass();
}

} // extern "C"
