/*
** browser/history/history_classes.cpp
** The start-up of the typing history's neighbours: what runs once the
** preferences are read. The typing history itself is read on first use.
*/
#include "browser/history/history_classes.h"
#include "browser/history/objectcollection.h"

extern "C" void history_initclasses(void) { objectcollection_initclass(); }
