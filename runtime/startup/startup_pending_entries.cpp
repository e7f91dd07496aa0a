/*
** runtime/startup/startup_pending_entries.cpp
** Start-up entries of runtime parts still to be built: the application
** object's early symbols, the transport class, the interface commands and
** the welcome window. Empty until then, but for the application object
** in the least form the event pump and "quit" need.
*/
#include "runtime/startup/startup_internal.h"
#include "runtime/startup/startup_services.h"

extern "C" {

void m_obj_init(void) { qor::application_object_init(); }
void itm_initclass(void) {}
void menucommands_init(void) {}
void qor_cancelwelcome(void) {}

} // extern "C"
