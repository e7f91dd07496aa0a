/*
** windows/wind_quit.cpp
** The application's quit sequence in its least form: there are no
** document windows to ask yet, so the run loop ends at once.
*/
#include "windows/windows_entries.h"

#include "qor/eventpump.h"
#include "qor/symbol.h"

void wind_quit() {
    if (object *loop = gensym("qorapplication")->thing)
        qorapplication_quit(loop, 1);
}
