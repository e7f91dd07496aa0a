/*
** core/posting/post_init.cpp
** Start-up entry of posting registration: empty until the code it
** stands for is built.
*/
#include "runtime/startup/startup_services.h"

extern "C" {

void postinit(void) {}

} // extern "C"
