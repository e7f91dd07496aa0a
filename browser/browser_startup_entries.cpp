/*
** browser/browser_startup_entries.cpp
** Start-up and shut-down entries of the database, snippets, the browser
** communicator and typing history: empty until the code they stand for is
** built.
*/
#include "runtime/startup/startup_services.h"

extern "C" {

void db_init(void) {}
void snippet_init(void) {}
void unibrowser_communicator_shutdown(void) {}
void userhistory_save(void) {}

} // extern "C"
