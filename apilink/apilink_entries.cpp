/*
** apilink/apilink_entries.cpp
** Start-up and shut-down entries of the API framework link: empty until
** the code they stand for is built.
*/
#include "runtime/startup/startup_services.h"

extern "C" {

void machoglue_init(void) {}
void machoglue_close(void) {}

} // extern "C"
