/*
** core/legacy/legacy_unsupported.cpp
** Entry points of earlier interface generations: each reports that it is
** no longer supported, or does nothing.
*/
#include "qor/legacy.h"
#include "qor/post.h"

extern "C" {

void wind_setcursor(qlong kind) {
    static const char *const names[] = {
        "arrowcursor",  "waitcursor",  "editcursor",     "handcursor",    "crosscursor",
        "pencilcursor", "blankcursor", "fourgrowcursor", "twogrowcursor", "diaggrowcursor"};
    // Kinds count from 1 while the table counts from 0: kind 1 reports arrowcursor, kind 10
    // diaggrowcursor. Any other kind returns without a report, which also keeps the index inside
    // the table.
    if (kind >= 1 && kind <= 10)
        bug("%s: not supported", names[kind - 1]);
}

void plug_setloopfun(void) { bug("plug_setloopfun: no longer supported in qor 5."); }

void CopyFromGWorld(void) { bug("CopyFromGWorld: not supported on 64 bit build of qor"); }

void GWorldFromPict(void) { bug("GWorldFromPict: no longer supported"); }

void drawstr(void) { bug("drawstr: no longer supported"); }

// Reports through error and then hands back null, so a caller gets no object to use.
void *ed_new(void) {
    error("ed_new: no longer supported");
    return nullptr;
}

void ed_settext(void) { error("ed_settext: no longer supported"); }

void ed_vis(void) { error("ed_vis: no longer supported"); }

// From here on the entries stay silent: callers get no report, and those expecting a result
// receive null or 0.
void qorupdatechecker_init(void) {}

void qorupdatechecker_startcheck(void) {}

void *qorupdatechecker_new(void) { return nullptr; }

qlong qor_cef_shutdown(void) { return 0; }

void cweb_getproxyurlfromfile(void) {}

} // extern "C"
