/*
** runtime/runtime_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

#include "qor/backgroundtask.h" // backgroundtask_terminate, run at shut-down
#include "qor/itm.h" // itm_initclass, a step of start-up and exported
#include "qor/ipcwrapper.h" // jipcwrapper_initclass, a step of start-up and exported

extern "C" {

/* Start-up steps of runtime parts: the application object's early
   symbols and the transport class; and the welcome window, closed once
   a document opens from the command line. */
void m_obj_init();
void qor_cancelwelcome();

/* The dependency graph's classes, made at the object system's boot. */
void multigraph_init();

/* The remote-object layer's set-up: the per-user folder of local sockets
   and pipes, and the named-pipe class. Once; later calls do nothing. */
void qorremote_init();

} // extern "C"
