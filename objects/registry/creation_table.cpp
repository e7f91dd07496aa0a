/*
** objects/registry/creation_table.cpp
** The creation names of old documents and their constructors: the one
** table behind "#N" lines, `newinstance` and typed box text, so that a name
** makes the same object whichever way it arrives. Rows whose class lives
** in another folder, or outside the program, make it by class name.
*/
#include "objects/objects_entries.h"

#include "boxes/objectbox/inout_box.h"
#include "core/legacy/legacy_creation.h"
#include "parameters/presets/vpreset.h"

#include "qor/legacy.h"
#include "qor/loader.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/translation.h"

#include <iterator>

namespace {

using qor::CreationRow;

void *make_picture(symbol *, qlong, atom *) {
    // The picture class comes from outside; it takes no arguments.
    return object_new_typed(gensym("nobox"), gensym("picture"), 0, nullptr);
}

void *make_vtable(symbol *, qlong argc, atom *argv) { return newload(gensym("table"), argc, argv); }

// The sequencer is made by its class, wherever it is registered; a name
// the table holds is never looked for on disk, so nothing else would say
// that it is missing.
void *make_by_class(symbol *s, qlong argc, atom *argv) {
    void *made = object_new_typed(gensym("box"), s, argc, argv);
    if (!made)
        object_error(gensym("#B")->thing, "%s: %s", s->name, gensym_tr("No such object")->name);
    return made;
}

void *make_vpatcher(qlong left, qlong top, qlong right, qlong bottom) {
    return vpatcher_new(left, top, right, bottom);
}


const CreationRow g_rows[] = {
    {"vpatcher", reinterpret_cast<method>(make_vpatcher), {ATOM_LONG, ATOM_LONG, ATOM_LONG, ATOM_LONG}},
    {"picture", reinterpret_cast<method>(make_picture), {ATOM_GIMME}},
    {"comlet", reinterpret_cast<method>(comlet_new), {ATOM_GIMME}},
    {"vtable", reinterpret_cast<method>(make_vtable), {ATOM_GIMME}},
    {"seq", reinterpret_cast<method>(make_by_class), {ATOM_GIMME}},
    {"setclock", reinterpret_cast<method>(setclock_new), {ATOM_GIMME}},
    {"f", reinterpret_cast<method>(float_qnew), {ATOM_DEFFLOAT}},
    {"float", reinterpret_cast<method>(float_qnew), {ATOM_DEFFLOAT}},
    {"unpack", reinterpret_cast<method>(unpack_qnew), {ATOM_GIMME}},
    {"swap", reinterpret_cast<method>(swap_qnew), {ATOM_GIMME}},
    {"vpreset", reinterpret_cast<method>(vpreset_new), {ATOM_GIMME}},
    {"fswap", reinterpret_cast<method>(swap_qnew), {ATOM_GIMME}},
    {"select", reinterpret_cast<method>(select_qnew), {ATOM_GIMME}},
    {"sel", reinterpret_cast<method>(select_qnew), {ATOM_GIMME}},
    {"stripnote", reinterpret_cast<method>(stripnote_qnew), {}},
    {"opened", reinterpret_cast<method>(opened_new), {ATOM_DEFSYM, ATOM_DEFSYM}},
};

} // namespace

void creation_table_install() {
    qor::legacy_creation_rows() = {g_rows, std::size(g_rows)};
}
