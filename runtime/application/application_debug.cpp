/*
** runtime/application/application_debug.cpp
** The application object's debugging and diagnostic messages: debugger
** breaks, object counters, symbol and path listings, installed
** externals, the version warning of older programs, and memory checks.
*/
#include "runtime/application/application_record.h"
#include "core/classes/class_record.h"
#include "platform/processes/debugger.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/fileformat.h"
#include "qor/hashtab.h"
#include "qor/legacy.h"
#include "qor/loader.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/post.h"
#include "qor/scheduler.h"
#include "qor/startup.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systime.h"
#include "qor/utils.h"

#include <initializer_list>
#include <cstring>
#include <string>

extern "C" {

// Gives the application object its diagnostic messages. application_adddebugmessages ties each
// handler to a selector and its argument types, and the class set-up calls it while the class is
// being filled. The handlers defined here ignore the instance they are called on: they post to the
// console, pass the request to the scheduler, path or utility layers, or set process-wide
// switches. Most of those switches are the globals below, which have C linkage so that other parts
// of the program can read them.
uint8_t g_qor_notypeinfo = 0;
uint8_t g_qor_showstylemap = 0;
uint8_t g_qor_mempagealign = 0;
// Null until the first "mempagealign" message, then kept.
hashtab *g_qor_mempagealign_hashtab = nullptr;
// Stores the number as sent, unlike the switches around it, which are reduced to 0 or 1.
qlong g_qor_testing_dialogsuppress = 0;
uint8_t g_qorremote_cpost_enable = 0;
uint8_t g_qor_dumpxpcolls = 0;

} // extern "C"

namespace {

using qor::ApplicationObject;

// Documents and remote peers can send these: they stop only in a
// debugger that is already attached, never end the process.
void qor_debug(ApplicationObject *, qlong on) {
    // The break comes before the switch is changed, so an attached debugger stops here for "debug
    // 0" as well as "debug 1".
    qor::platform::debugger_break();
    g_qor_debug = on != 0;
    post(on ? "turning on debugging" : "turning off debugging");
}
void qor_debugbreak(ApplicationObject *) { qor::platform::debugger_break(); }
void qor_crash(ApplicationObject *) {
#ifndef NDEBUG
    // Compiled in only where NDEBUG is not defined; in other builds the message is accepted and
    // does nothing.
    qor::platform::debugger_break();
#endif
}

void qor_counter(ApplicationObject *) { utils_report(); }
void qor_reset(ApplicationObject *) { utils_resetcount(); }

// The arguments come as month, day, year: "goto 1 2 3" means month 1, day 2, year 3. The empty
// initialiser leaves the time of day at zero, so the seconds, posted in hexadecimal, are those of
// the start of that day.
void qor_goto(ApplicationObject *, qlong month, qlong day, qlong year) {
    datetime d{};
    d.year = static_cast<uint32_t>(year);
    d.month = static_cast<uint32_t>(month);
    d.day = static_cast<uint32_t>(day);
    post("%llx", static_cast<unsigned long long>(systime_datetoseconds(&d)));
}

void qor_size(ApplicationObject *) {
    post("%lld symbols in memory", static_cast<long long>(symtab_total()));
}

// Prints the bound pointer itself, in hexadecimal and decimal, without following it, so it also
// works when the binding is not an object. An unbound symbol shows 0.
void qor_printsymvalue(ApplicationObject *, symbol *s) {
    if (!s)
        return;
    const auto value = reinterpret_cast<uintptr_t>(s->thing);
    post("%s value %lx (%ld)", s->name, static_cast<unsigned long>(value),
         static_cast<long>(value));
}

void qor_paths(ApplicationObject *) {
    post("-- startup paths:");
    path_printnamed("qor-startup");
    post("-- search paths:");
    path_printlist(*path_searchlist());
    post("-- help paths:");
    path_printlist(*path_helplist());
    // Actions have no folder list of their own here.
    post("-- action paths:");
    post("-- current default paths:");
    path_printlist(*path_defaultlist());
}

// The sign of the class's path decides what is posted. Zero posts nothing, a negative value is a
// folder that is turned into a full path, and a positive one is reported as coming from a
// collective.
void post_extern(symbol *name, qorclass *c) {
    const int16_t path = class_getpath(c);
    if (path == 0)
        return;
    std::string line;
    if (path < 0) {
        char folder[PATH_CHARS_MAX];
        // The empty file name asks for the folder alone. If the folder can't be resolved, the
        // class is left out of the listing.
        if (path_topathname(path, "", folder) != QERR_NONE)
            return;
        line = folder;
        // A slash is added only where the folder lacks one: "/a/b" and "/a/b/" both give
        // "/a/b/foo" for a class named foo.
        if (line.empty() || line.back() != '/')
            line += '/';
        line += name->name;
    } else {
        line = std::string(name->name) + " (installed from a collective)";
    }
    // Caps the text at 2047 characters: one of 3000 loses its last 953, and anything below 2048
    // passes unchanged.
    if (line.size() >= 2048)
        line.resize(2047);
    post(" %s", line.c_str());
}

// The heading is posted even when there is no class table or its keys can't be read. The key array
// is allocated by hashtab_getkeys and belongs to this function, which frees it after the loop; the
// classes stay with the table.
void qor_externs(ApplicationObject *) {
    post("Installed external objects");
    hashtab *table = class_namespace_fromsym(gensym("box"));
    qlong count = 0;
    symbol **names = nullptr;
    if (!table || hashtab_getkeys(table, &count, &names) != QERR_NONE)
        return;
    for (qlong i = 0; i < count; ++i) {
        // The keys are only names, so each class is looked up separately, and a name without a
        // class is skipped.
        void *c = nullptr;
        if (hashtab_lookup(table, names[i], &c) == QERR_NONE && c)
            post_extern(names[i], static_cast<qorclass *>(c));
    }
    sysmem_freeptr(names);
}

// Comparing with 0 matters for these one-byte switches: storing 256 directly would keep only the
// low byte and read as off.
void qor_notypeinfo(ApplicationObject *, qlong on) { g_qor_notypeinfo = on != 0; }
void qor_showstylemap(ApplicationObject *, qlong on) { g_qor_showstylemap = on != 0; }
void qor_debugipc(ApplicationObject *, qlong on) { g_qorremote_cpost_enable = on != 0; }
void qor_dumpxpcolls(ApplicationObject *, qlong on) { g_qor_dumpxpcolls = on != 0; }
void qor_testing_dialogsuppress(ApplicationObject *, qlong v) { g_qor_testing_dialogsuppress = v; }

// Posts nothing when the class is not loaded or lacks the property; the test on value covers both
// cases.
void qor_printproperty(ApplicationObject *, symbol *classname, symbol *property) {
    qorclass *c = class_getifloaded(gensym("box"), classname);
    symbol *value = c ? class_getproperty(c, property) : nullptr;
    if (value)
        post("property %s of %s is %s", property->name, classname->name, value->name);
}

void qor_debugrepaints(ApplicationObject *) {
    error("debugrepaints message is no longer supported!");
}
void qor_coalescerepaintrectangles(ApplicationObject *) {
    error("coalescerepaintrectangles message is no longer supported!");
}
void qor_triggerrepaintsfrommainthread(ApplicationObject *) {
    error("triggerrepaintsfrommainthread message is no longer supported!");
}

void qor_test2floats(ApplicationObject *, double a, double b) { post("f1=%f, f2=%f", a, b); }
void qor_test3floats(ApplicationObject *, double a, double b, double c) {
    post("f1=%f, f2=%f, f3=%f", a, b, c);
}
void qor_test4floats(ApplicationObject *, double a, double b, double c, double d) {
    post("f1=%f, f2=%f, f3=%f, f4=%f", a, b, c, d);
}
void qor_test5floats(ApplicationObject *, double a, double b, double c, double d, double e) {
    post("f1=%f, f2=%f, f3=%f, f4=%f, f5=%f", a, b, c, d, e);
}

// The four letters are packed with the first in the highest byte, giving 0x666f6c64, the form in
// which file types are compared below.
constexpr uint32_t kFolderType = 'f' << 24 | 'o' << 16 | 'l' << 8 | 'd';

// Walks a folder and, by calling itself, its subfolders, posting each file of an external type
// whose factory property is not "yes". Every level holds its own iterator and name buffer, so the
// parent's walk continues where it stopped. A folder that can't be opened is skipped.
void report_folder(int16_t folder, const uint32_t *types, int16_t count) {
    t_folder_iterator *it = path_openfolder(folder);
    if (!it)
        return;
    char name[PATH_FILENAME_MAX];
    uint32_t type = 0;
    while (path_foldernextfile(it, &type, name, 0)) {
        if (type == kFolderType) {
            int16_t inner = 0;
            // The iterator gives only a name, and the recursive call needs a folder number. A
            // subfolder that can't be resolved is skipped and its neighbours are still visited.
            if (path_getpath(folder, name, &inner) == QERR_NONE)
                report_folder(inner, types, count);
            continue;
        }
        bool external = false;
        // True as soon as one listed type matches; with a count of 0 nothing matches and every
        // file is passed over.
        for (int16_t i = 0; i < count; ++i)
            external = external || types[i] == type;
        if (!external)
            continue;
        // Comparing pointers is enough, since gensym returns the same symbol for the same text. A
        // file without the property differs from "yes" as well and is therefore reported.
        symbol *factory =
            classfilename_getproperty_forfile(gensym(name), folder, gensym("q52factoryexternal"));
        if (factory != gensym("yes"))
            post("%s: non-factory external\n", name);
    }
    path_closefolder(it);
}

// typelist_make fills the array and sets the count that report_folder relies on. A support path of
// 0 means there is no folder to search, and nothing is posted.
void qor_reportnonfactoryexternals(ApplicationObject *) {
    uint32_t types[TYPELIST_MAX];
    int16_t count = 0;
    typelist_make(types, TYPELIST_EXTERNALS, &count);
    if (const int16_t support = path_getsupportpath())
        report_folder(support, types, count);
}

const char *qor_getpattr_separator(ApplicationObject *) { return "::"; }

// The version is packed four bits to a part. For 0x0512, shifting by 8 and masking with 15 gives
// 5, shifting by 4 gives 1 and the low bits give 2, posted as 5.1.2. Only the major number is
// compared, so major 6 brings the warning there and major 5 does not, whatever the minor parts.
// The result is 0 either way, so a caller can't learn from it whether the warning was posted.
qlong qor_checkpatcherversion(ApplicationObject *, qlong major, qlong, qlong) {
    const qlong v = static_cast<uint16_t>(get_qorversion());
    const qlong running = (v >> 8) & 15;
    if (running >= major)
        return 0;
    post("You are opening a patcher or device created with Qor %ld in an older",
         static_cast<long>(major));
    post("version of the software (%ld.%ld.%ld). It's possible that everything",
         static_cast<long>((v >> 8) & 15), static_cast<long>((v >> 4) & 15),
         static_cast<long>(v & 15));
    post("will work just fine, but please be aware that some functionality");
    post("may not be backward-compatible. The newest version of the software");
    post("is available from https://qor.invalid/download");
    return 0;
}

// The table is made on the first message, even one that turns the switch off, and is kept from
// then on, so switching back and forth never replaces it or drops its entries.
void qor_mempagealign(ApplicationObject *, qlong on) {
    g_qor_mempagealign = on != 0;
    if (!g_qor_mempagealign_hashtab)
        g_qor_mempagealign_hashtab = hashtab_new(1023);
}

// Fills its block exactly: the memory layer's own checks find writes past
// a block, and a test that made one would be the fault it looks for.
void qor_mempagetest(ApplicationObject *) {
    constexpr qlong kSize = 74;
    auto *block = static_cast<unsigned char *>(sysmem_newptr(kSize));
    if (!block)
        return;
    std::memset(block, 0x4a, kSize);
    sysmem_freeptr(block);
}

void qor_setcontext(ApplicationObject *, qlong n) { utils_setcontext(nullptr, n); }
void qor_findertest(ApplicationObject *) { finder_test(); }
qlong qor_within_freeobject(ApplicationObject *) { return within_freeobject(); }
void qor_takedump(ApplicationObject *) { sched_takedump(); }
void qor_printthreads(ApplicationObject *) { sched_printthreads(); }
void qor_printqueue(ApplicationObject *) { sched_printqueue(); }

} // namespace

namespace qor {

// as_method hides the handler's real signature, so the type list after each selector must match
// its parameters in number and kind. Each list ends with 0, which has to stay last.
void application_adddebugmessages(qorclass *c) {
    constexpr int F = ATOM_FLOAT;
    class_addmethod(c, as_method(qor_setcontext), "setcontext", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_findertest), "findertest", 0);
    class_addmethod(c, as_method(qor_within_freeobject), "within_freeobject", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_takedump), "takedump", 0);
    class_addmethod(c, as_method(qor_printthreads), "printthreads", 0);
    class_addmethod(c, as_method(qor_printqueue), "printqueue", 0);
    class_addmethod(c, as_method(qor_debug), "debug", ATOM_DEFLONG, 0);
    class_addmethod(c, as_method(qor_counter), "counter", 0);
    class_addmethod(c, as_method(qor_goto), "goto", ATOM_LONG, ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_reset), "reset", 0);
    class_addmethod(c, as_method(qor_size), "size", 0);
    class_addmethod(c, as_method(qor_paths), "paths", 0);
    class_addmethod(c, as_method(qor_externs), "externs", 0);
    class_addmethod(c, as_method(qor_printsymvalue), "printsymvalue", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_notypeinfo), "notypeinfo", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_printproperty), "printproperty", ATOM_SYM, ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_crash), "crash", 0);
    class_addmethod(c, as_method(qor_debugbreak), "debugbreak", 0);
    class_addmethod(c, as_method(qor_dumpxpcolls), "dumpxpcolls", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_debugrepaints), "debugrepaints", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_coalescerepaintrectangles), "coalescerepaintrectangles",
                    ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_triggerrepaintsfrommainthread),
                    "triggerrepaintsfrommainthread", ATOM_LONG, 0);
    // There must be as many F entries as the handler has double parameters, here two.
    class_addmethod(c, as_method(qor_test2floats), "test2floats", F, F, 0);
    class_addmethod(c, as_method(qor_test3floats), "test3floats", F, F, F, 0);
    class_addmethod(c, as_method(qor_test4floats), "test4floats", F, F, F, F, 0);
    class_addmethod(c, as_method(qor_test5floats), "test5floats", F, F, F, F, F, 0);
    class_addmethod(c, as_method(qor_reportnonfactoryexternals), "reportnonfactoryexternals", 0);
    class_addmethod(c, as_method(qor_getpattr_separator), "getpattr_separator", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_debugipc), "debugipc", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_checkpatcherversion), "checkpatcherversion", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_mempagealign), "mempagealign", ATOM_DEFLONG, 0);
    class_addmethod(c, as_method(qor_mempagetest), "mempagetest", 0);
    class_addmethod(c, as_method(application_membench), "membench", 0);
    class_addmethod(c, as_method(qor_showstylemap), "showstylemap", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_testing_dialogsuppress), "testing_dialogsuppress",
                    ATOM_DEFLONG, 0);
    application_addignoredmessages(c, "debug");
    // Has to follow the class_addmethod calls, because application_setdocumented ignores a
    // selector the class doesn't have yet. add_messages calls this function while its sticky mark
    // holds, so these few are switched back to documented and the others keep the mark.
    for (const char *name : {"debug", "size", "paths", "externs", "notypeinfo"})
        application_setdocumented(c, name, 0);
}

} // namespace qor
