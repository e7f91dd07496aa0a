/*
** runtime/application/application_ignored.cpp
** Messages the application object understands and ignores: older
** documents, start-up files and tools still send them, and they must
** not be reported as unknown.
*/
#include "runtime/application/application_record.h"
#include "core/classes/class_record.h"
#include "qor/class.h"

#include <cstring>

namespace {

// One table row. `types` holds up to four argument types, and entries left out of an initialiser
// become 0, so `{L}` is stored as `{L, 0, 0, 0}` and `{}` as four zeros. The zeros matter at
// registration, where 0 ends the type list.
struct IgnoredMessage {
    const char *group;
    const char *name;
    int types[4];
};

// Short names keep each row on one line. ATOM_CANT is spelled out in the two rows that need it.
constexpr int L = ATOM_LONG, F = ATOM_FLOAT, S = ATOM_SYM, G = ATOM_GIMME, DS = ATOM_DEFSYM;

// The group string must equal, letter for letter, the one a caller passes to
// application_addignoredmessages: a row whose group nobody asks for is skipped without a report,
// and its message stays unknown to the class.
const IgnoredMessage ignored[] = {
    {"system", "v2", {}},
    {"system", "qor", {G}},
    {"system", "wug", {G}},
    {"system", "dsp", {G}},
    {"system", "int", {L}},
    {"system", "modifiers", {L}},
    {"system", "enabledspstatus", {}},
    {"system", "portenforce", {L}},
    {"debug", "editmenustatus", {}},
    {"flags", "setqorwindowsize", {L, L, L, L}},
    {"flags", "setfinderwindowsize", {L, L, L, L}},
    {"flags", "setcollwindowsize", {L, L, L, L}},
    {"flags", "setencrypt", {S, DS}},
    {"flags", "setfloatqorwindow", {L}},
    {"flags", "getfloatqorwindow", {S}},
    {"flags", "importfontscale", {F}},
    {"paths", "fontinfomake", {S}},
    {"paths", "updatepath", {S}},
    {"paths", "db.reset", {}},
    {"paths", "userdb.reset", {}},
    {"paths", "userdb.purge", {}},
    {"paths", "db.filter", {G}},
    {"paths", "db.flushorphans", {G}},
    {"paths", "db.object_addinternal", {G}},
    {"paths", "db.addvirtual", {G}},
    {"paths", "db.object_typed", {G}},
    {"paths", "db.addobjectmetadata", {G}},
    {"paths", "db.addmetadata", {G}},
    {"paths", "db.updatemetadata", {G}},
    {"paths", "db.exportmetadata", {G}},
    {"paths", "db.importmetadata", {G}},
    {"paths", "db.log", {G}},
    {"paths", "db.dump", {G}},
    {"paths", "db.search", {G}},
    {"paths", "exportobjects", {DS}},
    {"documents", "buildcollective", {S, DS}},
    {"menus", "newjpatcher", {G}},
    {"menus", "newproj", {G}},
    {"menus", "newtimeline", {G}},
    {"menus", "template", {G}},
    {"menus", "templatebyname", {G}},
    {"menus", "newfromclipboard", {G}},
    {"menus", "install", {G}},
    {"menus", "traceenable", {G}},
    {"menus", "tracedisable", {G}},
    {"menus", "tracestep", {G}},
    {"menus", "tracecontinue", {G}},
    {"menus", "traceabort", {G}},
    {"menus", "tracepause", {G}},
    {"menus", "traceautostep", {L}},
    {"menus", "cascade", {G}},
    {"menus", "tilehorizontally", {G}},
    {"menus", "tilevertically", {G}},
    {"menus", "restoreall", {G}},
    {"menus", "listfonts", {ATOM_CANT}},
    {"menus", "debugpanel", {G}},
    {"menus", "editcolors", {G}},
    {"menus", "filepreferences", {G}},
    {"menus", "defaults", {G}},
    {"menus", "listskinfiles", {ATOM_CANT}},
    {"menus", "newfilebrowser", {G}},
    {"menus", "packagebrowser", {G}},
    {"menus", "showdebugger", {G}},
    {"menus", "showmatrixprobe", {G}},
    {"menus", "showwiretaps", {G}},
    {"menus", "showwatchpoints", {G}},
    {"menus", "showwelcomescreen", {G}},
};

// Looks at none of its arguments, which lets this one function stand behind rows with quite
// different type lists.
void ignore(void *) {}

} // namespace

namespace qor {

// Scans the whole table on each call and registers the rows whose group text matches; an unmatched
// group adds nothing. All four type slots are passed, followed by a literal 0. A full row such as
// `setqorwindowsize` needs that last 0 as its end mark, while `{L}` already ends at its second
// slot.
void application_addignoredmessages(qorclass *c, const char *group) {
    for (const IgnoredMessage &m : ignored)
        if (std::strcmp(m.group, group) == 0)
            class_addmethod(c, as_method(ignore), m.name, m.types[0], m.types[1], m.types[2],
                            m.types[3], 0);
}

} // namespace qor
