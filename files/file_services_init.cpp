/*
** files/file_services_init.cpp
** The file-subsystem classes that the object system's boot makes: the file
** object "obfile" and the XML tree classes. Least forms until they exist.
*/
#include "core/objects/obex_services.h"

extern "C" {

void obfile_init(void) {}
qerr xmltree_init(void) { return QERR_NONE; }

} // extern "C"
