/*
** graphics/graphics_startup_entries.cpp
** Start-up and shut-down entries of image resampling: empty until the code
** they stand for is built.
*/
#include "runtime/startup/startup_services.h"

extern "C" {

void bitwrap_init(void) {}
void bitwrap_quit(void) {}

} // extern "C"
