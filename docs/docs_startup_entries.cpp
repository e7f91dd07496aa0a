/*
** docs/docs_startup_entries.cpp
** What start-up reads of the clue window: whether to show it at launch.
** Kept here until the clue window is built.
*/
#include "runtime/startup/startup_services.h"

extern "C" {

uint8_t g_clue_startupwind = 0;

} // extern "C"
