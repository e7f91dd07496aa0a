/*
** runtime/application/application_options.cpp
** The "setoption" table, the no-loadbang-disable flag, the package build
** state, "sendattr", the preferences the application keeps as plain
** flags for other parts of the system, and single files on the search
** path.
*/
#include "runtime/application/application_record.h"
#include "runtime/application/interface/interface.h"
#include "core/classes/class_record.h"
#include "qor/application.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/post.h"
#include "qor/sysmem.h"
#include "qor/symbol.h"

#include <initializer_list>

extern "C" {

// These globals have C linkage and are read directly by other code. Their setters below mostly
// just store a value and notify nobody, so a change takes effect when a reader next looks.
uint8_t g_qor_noloadbangdisable = 0;
uint8_t g_qor_nocloseflag = 0;
uint8_t g_qor_collective_exclusive = 0;
// Initial size of 600 by 400. The two size messages replace these values through set_default_size,
// which refuses 100 and less.
int16_t g_qor_defaultpatcherwidth = 600;
int16_t g_qor_defaultpatcherheight = 400;
// The message "importfontscale" is in the table of ignored messages, so sending it leaves this
// value alone; "getimportfontscale" reports it.
double g_qor_importfontscale = 1.0;
uint8_t g_qor_setdlgtofilepath = 1;
uint8_t g_qor_autoboxedit_patching = 0;
uint8_t g_qor_selecttextonclick_patching = 0;
uint8_t g_qor_sort_patcher_dict_on_save = 1;
uint8_t g_qor_lowprioritycollectives = 0;
uint8_t g_qor_enabledatabase = 0;
uint8_t g_qor_cfm_dontaskuseragain = 0;
int32_t g_qor_scrollbarwidth = 10;

} // extern "C"

namespace {

using qor::ApplicationObject;

// Two states exist: a state other than "development", null included, becomes "production".
// Comparing pointers is enough because gensym gives one symbol for each name.
void qor_setpbs(ApplicationObject *x, symbol *state) {
    x->packagebuildstate =
        state == gensym("development") ? gensym("development") : gensym("production");
}
// Returns the symbol to its C caller, unlike the other getters here, which send their answer to a
// named receiver.
symbol *qor_getpbs(ApplicationObject *x) { return x->packagebuildstate; }

// An unbound receiver hears nothing: typed dispatch to no object would
// only report a corrupt object.
void qor_sendattr(ApplicationObject *x, symbol *name, symbol *receiver) {
    if (!name || !receiver || !receiver->thing)
        return;
    // A null `argv` with a zero count asks the attribute getter to allocate the atoms, which makes
    // this function their owner.
    qlong argc = 0;
    atom *argv = nullptr;
    // The attribute's name doubles as the message name: asking for `overdrive` sends the receiver
    // an "overdrive" message carrying the attribute's value. An error or an empty value sends
    // nothing.
    if (object_attr_getvalueof(x, name, &argc, &argv) == QERR_NONE && argc > 0)
        typedmess(receiver->thing, name, static_cast<int16_t>(argc), argv);
    // Outside the success test, so that memory is also released when an error or an empty value
    // came with a buffer.
    if (argv)
        sysmem_freeptr(argv);
}

// The value is narrowed to 16 bits before the test, so the limit applies to what would be stored:
// 101 is accepted, 100 is refused, and 40000 becomes -25536 and is refused too. A refused value
// leaves the old size in place.
void set_default_size(int16_t &size, qlong value) {
    const auto as_short = static_cast<int16_t>(value);
    if (as_short > 100)
        size = as_short;
}

void qor_setdefaultpatcherwidth(ApplicationObject *, qlong v) {
    set_default_size(g_qor_defaultpatcherwidth, v);
}
void qor_setdefaultpatcherheight(ApplicationObject *, qlong v) {
    set_default_size(g_qor_defaultpatcherheight, v);
}
// The getters in this group take the name of a receiver and send it an "int" message; if nothing
// is bound to that name, the answer is dropped.
void qor_getdefaultpatcherwidth(ApplicationObject *, symbol *to) {
    qor::application_answer_int(to, g_qor_defaultpatcherwidth);
}
void qor_getdefaultpatcherheight(ApplicationObject *, symbol *to) {
    qor::application_answer_int(to, g_qor_defaultpatcherheight);
}

// Comparing with 0 stores exactly 0 or 1. Assigning the number directly would keep its low eight
// bits, and 256 would turn into "off".
void qor_lowprioritycollectives(ApplicationObject *, qlong v) {
    g_qor_lowprioritycollectives = v != 0;
}
void qor_setmirrortoconsole(ApplicationObject *, qlong v) { g_qor_mirrortoconsole = v != 0; }
void qor_getmirrortoconsole(ApplicationObject *, symbol *to) {
    qor::application_answer_int(to, g_qor_mirrortoconsole);
}
void qor_autoboxedit(ApplicationObject *, qlong v) { g_qor_autoboxedit_patching = v != 0; }
void qor_selecttextonclick(ApplicationObject *, qlong v) {
    g_qor_selecttextonclick_patching = v != 0;
}
void qor_getautoboxedit(ApplicationObject *, symbol *to) {
    qor::application_answer_int(to, g_qor_autoboxedit_patching);
}
void qor_getselecttextonclick(ApplicationObject *, symbol *to) {
    qor::application_answer_int(to, g_qor_selecttextonclick_patching);
}
// Builds its own atom and sends "float", since application_answer_int could not carry a scale such
// as 1.5.
void qor_getimportfontscale(ApplicationObject *, symbol *to) {
    atom a;
    atom_setfloat(&a, g_qor_importfontscale);
    qor::application_answer(to, gensym("float"), a);
}
void qor_sortpatcherdictonsave(ApplicationObject *, qlong v) {
    g_qor_sort_patcher_dict_on_save = v != 0;
}
void qor_setdlgtofilepath(ApplicationObject *, qlong v) { g_qor_setdlgtofilepath = v != 0; }
void qor_getsetdlgtofilepath(ApplicationObject *, symbol *to) {
    qor::application_answer_int(to, g_qor_setdlgtofilepath);
}
// Stores the number itself, not 0 or 1 as the switches around it do: 2 stays 2.
void qor_userprefcfminstall(ApplicationObject *, qlong v) {
    g_qor_cfm_dontaskuseragain = static_cast<uint8_t>(v);
}
void qor_setdefaultscrollbarwidth(ApplicationObject *, qlong v) {
    g_qor_scrollbarwidth = static_cast<int32_t>(v);
}
// Raises the same flag that "interval" raises after an accepted change; nothing is written here.
void qor_optionsdirty(ApplicationObject *) { g_qor_optionsdirty = 1; }
void qor_dbenable(ApplicationObject *, qlong v) { g_qor_enabledatabase = v != 0; }

// An empty or missing name is dropped here, so path_addfile is not called without a name.
void qor_addfiletosearchpath(ApplicationObject *, symbol *pathname) {
    if (pathname && pathname->name[0])
        path_addfile(pathname->name);
}
void qor_removefilefromsearchpath(ApplicationObject *, symbol *pathname) {
    if (pathname && pathname->name[0])
        path_removefile(pathname->name);
}

void ignore(ApplicationObject *) {}

} // namespace

extern "C" {

// Expects an option name and a number. Fewer than two atoms do nothing, further atoms are ignored,
// and an unknown name falls through the chain without a report.
void menu_setoption(object *x, symbol *, qlong argc, atom *argv) {
    if (argc < 2 || !argv)
        return;
    symbol *option = atom_getsym(argv);
    const qlong value = atom_getlong(argv + 1);
    if (option == gensym("cantclosetoplevelpatchers")) {
        g_qor_nocloseflag = value != 0;
    } else if (option == gensym("usesearchpath")) {
        // Works in one direction: a nonzero value adds the application's folder to the search
        // path, while 0 does not take it out again. A path id of 0 means there is no folder to
        // add.
        if (value)
            if (const int16_t app = path_getapppath())
                path_addpath(app, 1, 0);
    } else if (option == gensym("noloadbangdisable")) {
        noloadbangdisable_set(static_cast<char>(value));
    } else if (option == gensym("searchformissingfiles")) {
        // The sense is reversed: searching for missing files (1) clears the exclusive flag, and 0
        // sets it.
        g_qor_collective_exclusive = value == 0;
    } else if (option == gensym("overdrive")) {
        // Set as an attribute and not by writing g_qor_preempt, because the attribute's own setter
        // runs the scheduler switch. The mask keeps the low byte, so 256 arrives as 0.
        object_attr_setchar(x, gensym("overdrive"), static_cast<int8_t>(value & 0xff));
    } else if (option == gensym("qorwindowvisible")) {
        object_attr_setchar(x, gensym("qoratstartup"), static_cast<int8_t>(value & 0xff));
        post_mayshow();
    }
}


// Returns the address of the live flag, not of a copy: a caller that keeps the pointer sees later
// changes and can make them itself.
char *noloadbangdisable_set(char value) {
    g_qor_noloadbangdisable = static_cast<uint8_t>(value);
    return reinterpret_cast<char *>(&g_qor_noloadbangdisable);
}

char noloadbangdisable_get(void) { return static_cast<char>(g_qor_noloadbangdisable); }

} // extern "C"

namespace qor {

// The types given here decide what reaches each handler: ATOM_LONG for a setter's number, ATOM_SYM
// for the receiver a getter answers to. A handler's parameters and its line here must change
// together.
void application_addflagmessages(qorclass *c) {
    class_addmethod(c, as_method(menu_setoption), "setoption", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_setdefaultpatcherwidth), "setdefaultpatcherwidth", ATOM_LONG,
                    0);
    class_addmethod(c, as_method(qor_getdefaultpatcherwidth), "getdefaultpatcherwidth", ATOM_SYM,
                    0);
    class_addmethod(c, as_method(qor_setdefaultpatcherheight), "setdefaultpatcherheight", ATOM_LONG,
                    0);
    class_addmethod(c, as_method(qor_getdefaultpatcherheight), "getdefaultpatcherheight", ATOM_SYM,
                    0);
    class_addmethod(c, as_method(qor_lowprioritycollectives), "lowprioritycollectives", ATOM_LONG,
                    0);
    class_addmethod(c, as_method(qor_setmirrortoconsole), "setmirrortoconsole", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_getmirrortoconsole), "getmirrortoconsole", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_autoboxedit), "autoboxedit", ATOM_LONG, 0);
    // A second selector for the same handler, so both names set one flag; the getter is likewise
    // registered twice below.
    class_addmethod(c, as_method(qor_autoboxedit), "autoboxedit_patching", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_selecttextonclick), "selecttextonclick_patching", ATOM_LONG,
                    0);
    class_addmethod(c, as_method(qor_getautoboxedit), "getautoboxedit", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_getautoboxedit), "getautoboxedit_patching", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_getselecttextonclick), "getselecttextonclick_patching",
                    ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_getimportfontscale), "getimportfontscale", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_sortpatcherdictonsave), "sortpatcherdictonsave", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_setdlgtofilepath), "setdlgtofilepath", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_getsetdlgtofilepath), "getsetdlgtofilepath", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_userprefcfminstall), "userprefcfminstall", ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_setdefaultscrollbarwidth), "setdefaultscrollbarwidth",
                    ATOM_LONG, 0);
    class_addmethod(c, as_method(qor_optionsdirty), "optionsdirty", 0);
    class_addmethod(c, as_method(qor_setpbs), "setpbs", ATOM_SYM, 0);
    // ATOM_CANT keeps the message from being typed by a user: the returned symbol is of use to C
    // callers only.
    class_addmethod(c, as_method(qor_getpbs), "getpbs", ATOM_CANT, 0);
    class_addmethod(c, as_method(qor_sendattr), "sendattr", ATOM_SYM, ATOM_SYM, 0);
    class_addmethod(c, as_method(ignore), "newobj_border", ATOM_GIMME, 0);
    class_addmethod(c, as_method(qor_dbenable), "db.enable", ATOM_LONG, 0);
    application_addmenuflagmessages(c);
    // Adds the do-nothing handlers of the "flags" rows, so these messages are accepted along with
    // the working ones.
    application_addignoredmessages(c, "flags");
    // Runs after the registrations because it marks methods the class must already have. The value
    // 0 means documented.
    for (const char *name : {"setdefaultpatcherwidth", "getdefaultpatcherwidth",
                             "setdefaultpatcherheight", "getdefaultpatcherheight"})
        application_setdocumented(c, name, 0);
}

// Both methods are marked with 1, which means undocumented, the reverse of the 0 used for the size
// messages.
void application_addsearchfilemessages(qorclass *c) {
    class_addmethod(c, as_method(qor_addfiletosearchpath), "addfiletosearchpath", ATOM_SYM, 0);
    class_addmethod(c, as_method(qor_removefilefromsearchpath), "removefilefromsearchpath",
                    ATOM_SYM, 0);
    application_setdocumented(c, "addfiletosearchpath", 1);
    application_setdocumented(c, "removefilefromsearchpath", 1);
}

} // namespace qor
