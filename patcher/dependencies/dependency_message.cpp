/*
** patcher/dependencies/dependency_message.cpp
** The "dependency" message: declaring, removing and listing the files a
** patcher depends on, printing the full list the projects layer computes,
** and building a collective from it. Edits go through the editing
** controller, which leaves no undo step for them.
*/
#include "patcher/dependencies/patcher_dependencies.h"

#include "patcher/controller/controller_dependencies.h"
#include "patcher/dependencies/dependencies_hooks.h"
#include "patcher/patchers/patcher_internal.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/filedialog.h"
#include "qor/fileformat.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/systime.h"

#include <cstring>
#include <string>

using namespace qor;

namespace {

symbol *sym(const char *text) { return gensym(text); }

// Packs four characters with the first in the highest byte: "fold" is 66 6F 6C 64 in hex and gives
// 0x666F6C64. The parameter type admits only arrays of five chars, four letters and the
// terminator. The uint8_t casts keep a character above 127 from spreading its sign into the higher
// bytes.
constexpr uint32_t fourcc(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
           uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3]));
}

// Needs a real patcher, as the record is used without a test; jpatcher_dependency checks that
// before calling.
object *controller_of(object *p) { return patcher_record(p)->controller; }

void dump(object *p) {
    post("patcher dependencies:");
    for (qlong i = 0; i < jpatcher_getnumdependencies(p); i++) {
        symbol *name = nullptr, *typetext = nullptr;
        uint32_t type = 0;
        jpatcher_getdependencyat(p, i, &name, &type);
        // An entry of type 0 keeps a null typetext and is printed with empty brackets.
        if (type)
            fileformat_filetypetosym(type, &typetext);
        post("  %s (%s)", name ? name->name : "", typetext ? typetext->name : "");
    }
}

// Joins the source names with commas: a, b and c give "a, b, c", and a single name has no comma.
// An attribute that cannot be read gives an empty text. The atoms handed back by the attribute are
// freed here.
std::string sources_text(object *entry) {
    std::string out;
    qlong n = 0;
    atom *v = nullptr;
    if (object_attr_getvalueof(entry, sym("sources"), &n, &v) != QERR_NONE)
        return out;
    for (qlong i = 0; i < n; i++)
        out += std::string(atom_getsym(v + i)->name) + (i + 1 < n ? ", " : "");
    if (v)
        sysmem_freeptr(v);
    return out;
}

void dump_entry(object *entry) {
    post("  name=%s\n", object_attr_getsym(entry, sym("name"))->name);
    post("    type=%lld\n", (long long)object_attr_getlong(entry, sym("type")));
    qlong flags = object_attr_getlong(entry, sym("flags"));
    std::string line = "    flags=";
    if (flags & 1)
        line += "DEPENDENCY_FLAG_EXPLICIT";
    if (flags & 2)
        line += ", DEPENDENCY_FLAG_FROMONLYFOLDER";
    post("%s", line.c_str());
    datetime d = {};
    // The attribute holds a count of seconds, which is split into calendar fields before printing.
    systime_secondstodate(uint64_t(object_attr_getlong(entry, sym("diskfilemodtime"))), &d);
    post("    diskfilemodtime=%.4d-%.2d-%.2d %.2d:%.2d:%.2d\n", int(d.year), int(d.month),
         int(d.day), int(d.hour), int(d.minute), int(d.second));
    post("    diskfilesize=%ld\n", long(object_attr_getlong(entry, sym("diskfilesize"))));
    post("    sources=[%s]\n", sources_text(entry).c_str());
}

// Prints from the cached list, which the patcher keeps, so it is not freed here as the list in
// build is.
void dumpall(object *p) {
    object *list = jpatcher_getdependencylist(p);
    DependenciesHooks &h = dependencies_hooks();
    if (!list)
        return;
    // Without the size hook the list counts as empty, and the total is printed as 0.
    qlong n = h.list_getsize ? h.list_getsize(list) : 0;
    post("dependencies: %d total\n", int(n));
    // The hook is tested in the loop condition, so a missing one ends the loop before the first
    // entry. A null entry is passed over.
    for (qlong i = 0; i < n && h.list_getindex; i++)
        if (object *entry = h.list_getindex(list, i))
            dump_entry(entry);
}

void build(object *p) {
    DependenciesHooks &h = dependencies_hooks();
    // A list of its own, made afresh and not taken from the patcher's cache, so it has to be freed
    // at the end. It is made before the dialog opens, so the user is not asked for a file name
    // when there is no list to build from.
    object *list = h.list_new ? h.list_new(p) : nullptr;
    if (!list)
        return;
    const uint32_t types[2] = {fourcc("wq@c"), fourcc("APPL")};
    char name[PATH_CHARS_MAX] = "";
    int16_t path = 0;
    uint32_t type = types[0];
    // These calls prepare the save dialog and so must come before it is shown. The first of the
    // two types is the one selected at the start.
    dialog_setkey(fourcc("cbld"));
    saveas_autoextension(1);
    saveas_setselectedtype(types[0]);
    // Cancelling or a dialog error skips the writing but still reaches the object_free below.
    if (saveasdialog_extended(name, &path, &type, types, 2) == QERR_NONE &&
        h.collective_beginwrite)
        if (object *writer = h.collective_beginwrite(name, path)) {
            if (h.list_buildcollective)
                h.list_buildcollective(list, writer, 0);
            // Called whether or not the step before it ran, because it both finishes the file and
            // frees the writer.
            if (h.collective_endwrite)
                h.collective_endwrite(writer);
        }
    object_free(list);
}

} // namespace

extern "C" {

// The first atom must be a symbol naming the command; the second, where needed, must have the
// right type. Unknown commands and missing or mistyped arguments are ignored without a message.
void jpatcher_dependency(object *p, symbol *, qlong argc, atom *argv) {
    if (!patcher_record(p) || argc < 1 || !argv || argv[0].a_type != ATOM_SYM)
        return;
    symbol *command = argv[0].a_w.w_sym;
    object *c = controller_of(p);
    const bool has_arg = argc >= 2;
    if (command == sym("add")) {
        if (has_arg && argv[1].a_type == ATOM_SYM) {
            // Stays 0 when the name tells no type, and a type of 0 makes the duplicate test match
            // an entry of that name with any type.
            uint32_t type = 0;
            fileformat_type(argv[1].a_w.w_sym->name, &type);
            jpatchercontroller_adddependency(c, argv[1].a_w.w_sym, type);
        }
    } else if (command == sym("addfolder")) {
        if (has_arg && argv[1].a_type == ATOM_SYM)
            jpatchercontroller_adddependency(c, argv[1].a_w.w_sym, fourcc("fold"));
    } else if (command == sym("remove")) {
        if (has_arg && argv[1].a_type == ATOM_SYM) {
            // Removes one entry for each message, the first of that name whatever its type.
            // Declaring a name under two types therefore takes two messages to undo.
            qlong index = jpatcher_dependencyindex(p, argv[1].a_w.w_sym);
            if (index >= 0)
                jpatchercontroller_removedependencyat(c, index);
        }
    } else if (command == sym("removeat")) {
        if (has_arg && argv[1].a_type == ATOM_LONG)
            jpatchercontroller_removedependencyat(c, argv[1].a_w.w_long);
    } else if (command == sym("clear")) {
        jpatchercontroller_cleardependencies(c);
    } else if (command == sym("dump")) {
        dump(p);
    } else if (command == sym("dumpall")) {
        dumpall(p);
    } else if (command == sym("cleardependencylist")) {
        // Drops only the cached list of used files; the declared entries stay, unlike with
        // "clear".
        jpatcher_cleardependencylist(p);
    } else if (command == sym("build")) {
        build(p);
    }
}

void jpatcher_dependencies_initclass(qorclass *c) {
    // ATOM_GIMME goes with the symbol, count and atoms that jpatcher_dependency takes, which lets
    // one method read all the commands.
    class_addmethod(c, as_method(jpatcher_dependency), "dependency", ATOM_GIMME, 0);
    class_addmethod(c, as_method(jpatcher_updatedependencies), "updatedependencies", 0);
    class_addmethod(c, as_method(jpatcher_getdependencylist), "getdependencylist", ATOM_CANT, 0);
    class_addmethod(c, as_method(jpatcher_updatepathids), "updatepathids", ATOM_CANT, 0);
}

} // extern "C"
