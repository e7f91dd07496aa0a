/*
** parameters/objects/parameter_dummy_attrs.cpp
** The mirror attributes of a parameter-enabled box class ("_parameter_*"):
** clones of the parameter attributes that forward to the object's
** "valueof" attribute, so that the settings show in the box's inspector.
** They are hidden on the class and shown per object, by its parameter
** type, while parameter mode is on.
*/
#include "parameters/objects/attr_param.h"
#include "parameters/objects/attr_param_rows.h"
#include "parameters/objects/object_parameter.h"
#include "qor/parameter.h"
#include "parameters/record/param_object.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include "core/objects/obex_services.h"

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qor {

const ObjectParamSymbols &object_param_syms() {
    static const ObjectParamSymbols k = [] {
        ObjectParamSymbols s{};
        s.empty = gensym("");
        s.valueof = gensym("valueof");
        s.nobox = gensym("nobox");
        s.box_key = gensym("#B");
        s.patcher_key = gensym("#P");
        s.attr_modified = gensym("attr_modified");
        s.getname = gensym("getname");
        s._parameter = gensym("_parameter");
        s._parameter_initinfo = gensym("_parameter_initinfo");
        s.parameter_enable = gensym("parameter_enable");
        s.parameter_mappable = gensym("parameter_mappable");
        s.saved_attribute_attributes = gensym("saved_attribute_attributes");
        s.saved_object_attributes = gensym("saved_object_attributes");
        s.parameter_prototype = gensym("##parameter_prototype##");
        s.parameter_minmax = gensym("##parameter_minmax##");
        s.parameter_hasminmax = gensym("##parameter_hasminmax##");
        s.enumgetter = gensym("enumgetter");
        s.annotation_name = gensym("annotation_name");
        s.annotation = gensym("annotation");
        s.parameter_order = gensym("parameter_order");
        s.parameter_linknames = gensym("parameter_linknames");
        s.parameter_longname = gensym("parameter_longname");
        s.parameter_shortname = gensym("parameter_shortname");
        s.parameter_scriptname = gensym("parameter_scriptname");
        s.parameter_type = gensym("parameter_type");
        s.parameter_type_enable = gensym("parameter_type_enable");
        s.parameter_mmin = gensym("parameter_mmin");
        s.parameter_mmax = gensym("parameter_mmax");
        s.parameter_exponent = gensym("parameter_exponent");
        s.parameter_qorval = gensym("parameter_qorval");
        s.parameter_liveval = gensym("parameter_liveval");
        s.parameter_initial = gensym("parameter_initial");
        s.parameter_initial_enable = gensym("parameter_initial_enable");
        s.parameter_initial_editable = gensym("parameter_initial_editable");
        s.parameter_dirty = gensym("parameter_dirty");
        s.parameter_index = gensym("parameter_index");
        s.parameter_bogus = gensym("parameter_bogus");
        // These two name mirrors on the box, with the leading underscore; parameter_type and
        // parameter_initial above name the attributes behind them on "valueof". Mixing the two
        // forms would address the wrong object.
        s.m_type = gensym("_parameter_type");
        s.m_initial = gensym("_parameter_initial");
        s.inspector = gensym("inspector");
        s.invisible = gensym("invisible");
        s.readonly = gensym("readonly");
        s.showforblob = gensym("showforblob");
        s.showforfile = gensym("showforfile");
        s.showonlyinLive9 = gensym("showonlyinLive9");
        s.getdevicestate = gensym("getdevicestate");
        s.devicestatechanged = gensym("devicestatechanged");
        s.wantsfocus = gensym("wantsfocus");
        s.contextmenu_items = gensym("contextmenu_items");
        s.contextmenu_action = gensym("contextmenu_action");
        s.parameter_attr_override = gensym("parameter_attr_override");
        return s;
    }();
    return k;
}

namespace {

// A null symbol answers false, so the mirror getter and setter can pass an unchecked name and
// still read it safely once this returns true.
bool begins_with(symbol *s, const char *prefix) {
    return s && std::strncmp(s->name, prefix, std::strlen(prefix)) == 0;
}

object *valueof_of(object *x) { return object_attr_get(x, object_param_syms().valueof); }

symbol *attr_name(object *attr) { return reinterpret_cast<qorattr *>(attr)->a_name; }

qlong class_prop(qorclass *c, symbol *attr, symbol *prop, qlong fallback) {
    // A zero count and null pointer leave the allocation to the getter. The block belongs to this
    // function afterwards and is released on both ways out.
    qlong argc = 0;
    atom *argv = nullptr;
    if (class_attr_attr_getvalueof(c, attr, prop, &argc, &argv) != QERR_NONE || argc < 1) {
        sysmem_freeptr(argv);
        return fallback;
    }
    const qlong v = atom_getlong(argv);
    sysmem_freeptr(argv);
    return v;
}

void add_annotation(qorclass *c) {
    const ObjectParamSymbols &k = object_param_syms();
    // Only a class without this attribute gets one made here. The label and the "basic" mark
    // further down are applied in either case, so a class's own attribute is presented the same
    // way.
    if (!class_attr_get(c, k.annotation_name)) {
        // The offset of 0 is no place in the object: both accessors reach the parameter record
        // through the object and never read a field of the box.
        object *attr = attr_offset_new(k.annotation_name, gensym("symbol"), 0,
                                       as_method(object_annotation_name_get),
                                       as_method(object_annotation_name_set), 0);
        if (attr && class_addattr(c, attr) == QERR_NONE) {
            atom a;
            atom_setsym(&a, gensym_tr("Description"));
            class_attr_addattr_atoms(c, k.annotation_name, gensym("category"), gensym("symbol"),
                                     0, 1, &a);
            class_attr_addattr_parse(c, k.annotation_name, gensym("default"), gensym("symbol"),
                                     0, "");
            class_attr_addattr_parse(c, k.annotation_name, gensym("save"), gensym("long"), 0,
                                     "1");
            // Hidden on the class like the mirrors; object_parameter_enable_dummy_attrs shows it
            // per object.
            class_attr_addattr_parse(c, k.annotation_name, k.invisible, gensym("long"), 0, "1");
        }
    }
    atom label;
    atom_setsym(&label, gensym_tr("Info View Title"));
    class_attr_addattr_atoms(c, k.annotation_name, gensym("label"), gensym("symbol"), 0, 1,
                             &label);
    class_attr_addattr_parse(c, k.annotation_name, gensym("basic"), gensym("long"), 0, "1");
    if (class_attr_get(c, k.annotation)) {
        atom_setsym(&label, gensym_tr("Info View Text"));
        class_attr_addattr_atoms(c, k.annotation, gensym("label"), gensym("symbol"), 0, 1,
                                 &label);
        class_attr_addattr_parse(c, k.annotation, gensym("basic"), gensym("long"), 0, "1");
    }
}

// Whether the object's parameter type lets the mirror of that parameter
// attribute show.
bool qualifies(object *valueof, param_object *x, symbol *name) {
    const ObjectParamSymbols &k = object_param_syms();
    bool ok = false;
    // Float, Int and Enum let every mirror through. A Blob needs its type_enable set or the
    // attribute marked showforblob, a File needs showforfile, and any other type shows none.
    switch (x->type) {
    case PARAM_TYPE_FLOAT:
    case PARAM_TYPE_INT:
    case PARAM_TYPE_ENUM:
        ok = true;
        break;
    case PARAM_TYPE_BLOB:
        ok = x->type_enable != 0 || object_attr_attr_getlong(valueof, name, k.showforblob);
        break;
    case PARAM_TYPE_FILE:
        ok = object_attr_attr_getlong(valueof, name, k.showforfile) != 0;
        break;
    default:
        break;
    }
    // This mark can only narrow the answer: an attribute the type has already refused is not
    // reconsidered.
    if (ok && object_attr_attr_getlong(valueof, name, k.showonlyinLive9))
        ok = object_parameter_is_in_Live(x->owner) != 0;
    return ok;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr class_parameter_add_dummy_attr(qorclass *c, qorclass *paramclass, symbol *name) {
    const ObjectParamSymbols &k = object_param_syms();
    object *source = static_cast<object *>(class_attr_get(paramclass, name));
    if (!source)
        return QERR_GENERIC;
    // An attribute gets a mirror when it is saved and not hidden, or when its "inspector" property
    // is 1. One that is saved but hidden therefore needs "inspector", and one that is not saved
    // can still qualify through it.
    const bool saved = class_prop(paramclass, name, gensym("save"), 0) == 1;
    const bool hidden = class_prop(paramclass, name, k.invisible, 0) != 0;
    const bool inspected = class_prop(paramclass, name, k.inspector, 0) == 1;
    // "parameter_mmin" becomes "_parameter_mmin". The single underscore matters: the getter and
    // setter drop exactly one character to find the original again.
    symbol *dummy = gensym(("_" + std::string(name->name)).c_str());
    // A class that declares the mirror itself keeps its own.
    if (!((saved && !hidden) || inspected) || class_attr_get(c, dummy))
        return QERR_NONE;
    // The clone belongs to this function until class_addattr accepts it, which is why the failure
    // branch at the end frees it. Working on a clone leaves the parameter class's own attribute
    // untouched.
    auto copy = static_cast<object *>(object_clone(source));
    if (!copy)
        return QERR_GENERIC;
    // All mirrors share one getter and one setter, which learn from the attribute's name which
    // parameter attribute is meant. The clone has to be renamed for that forwarding to work.
    object_method(copy, gensym("setname"), dummy);
    object_method(copy, gensym("setmethod"), gensym("get"),
                  as_method(object_parameter_dummy_attr_get));
    object_method(copy, gensym("setmethod"), gensym("set"),
                  as_method(object_parameter_dummy_attr_set));
    // A mirror keeps the label, order, style and enumeration of its
    // parameter attribute; what decides showing stays with "valueof",
    // since each object that shows its mirrors copies every one of them.
    for (const char *gone : {"save", "default", "showforblob", "showforfile", "showonlyinLive9",
                             "basic", "inspector", "disabled", "invisible"})
        object_deleteattr(copy, gensym(gone));
    // Put back with a fixed value after the loop above removed whatever the source had, so that
    // each mirror starts hidden on the class.
    object_addattr_parse(copy, k.invisible, gensym("long"), 0, "1");
    atom category;
    atom_setsym(&category, gensym_tr("Parameter"));
    object_addattr_atoms(copy, gensym("category"), gensym("symbol"), 0, 1, &category);
    object_addattr_parse(copy, gensym("hidefromquickref"), gensym("long"), 0, "1");
    object_addattr_parse(copy, gensym("nofreeze"), gensym("long"), 0, "1");
    object_addattr_parse(copy, gensym("dragdisabled"), gensym("long"), 0, "1");
    if (class_addattr(c, copy) != QERR_NONE) {
        object_free(copy);
        return QERR_GENERIC;
    }
    return QERR_NONE;
}

qerr class_parameter_dummy_attr_init(qorclass *c) {
    // The parameter class has to be registered under "nobox" before any box class asks for its
    // mirrors; otherwise this returns an error and adds nothing, the annotation title included.
    qorclass *paramclass = class_findbyname(object_param_syms().nobox, gensym("attr_param"));
    if (!c || !paramclass)
        return QERR_GENERIC;
    for (const ParamAttrRow &r : param_attr_rows()) {
        symbol *name = gensym(r.name);
        // strcmp answers nonzero for different names, so this lets through every "parameter_" row
        // except parameter_mapping_index. The result of each call is not checked: a row that
        // yields no mirror does not stop the rest.
        if (begins_with(name, "parameter_") && std::strcmp(r.name, "parameter_mapping_index"))
            class_parameter_add_dummy_attr(c, paramclass, name);
    }
    add_annotation(c);
    return QERR_NONE;
}

} // extern "C"

namespace {

struct SharedMirror {
    // Kept to notice a change: when the class's attribute is no longer this one, shown_variant
    // makes a new clone instead of answering with the recorded one.
    object *source; // the class's mirror it was made from
    object *shown;
};

// By class, mirror name and variant. The mirrors live as long as the run
// (the table is never destroyed, so that nothing frees them while an
// object still holds one by reference); a class's attributes are not
// changed once its objects show them.
std::map<std::tuple<qorclass *, symbol *, qlong>, SharedMirror> &shared_mirrors() {
    static auto *m = new std::map<std::tuple<qorclass *, symbol *, qlong>, SharedMirror>();
    return *m;
}

object *class_mirror(object *x, symbol *name) {
    qorclass *c = object_class(x);
    return c ? static_cast<object *>(class_attr_get(c, name)) : nullptr;
}

object *shown_variant(object *x, symbol *name, qlong variant, mirror_recipe recipe) {
    object *source = class_mirror(x, name);
    if (!source)
        return nullptr;
    // The first use of a key creates an entry with both pointers null, so the test below fails and
    // a clone is made. If cloning fails the entry stays empty and the next call tries again.
    // Entries of a std::map do not move on insertion, so the reference stays valid while the
    // recipe runs.
    SharedMirror &m = shared_mirrors()[{object_class(x), name, variant}];
    if (m.source == source && m.shown)
        return m.shown;
    auto *shown = static_cast<object *>(object_clone(source));
    if (!shown)
        return nullptr;
    // The recipe runs once per clone and is not part of the key. For one class and name, a variant
    // number must therefore always mean the same recipe; a second recipe under the same number
    // would get the first one's mirror. Plain showing uses variant 0.
    if (recipe)
        recipe(shown, variant);
    m = {source, shown};
    return shown;
}

// The hidden state of a plain mirror is the class's own.
bool class_mirror_hidden(object *x, symbol *name) {
    object *source = class_mirror(x, name);
    return source && object_attr_getlong(source, object_param_syms().invisible) != 0;
}

void shown_plain(object *shown, qlong) { object_parameter_mirror_setinvisible(shown, 0); }

} // namespace

extern "C" {

// Changes the attribute it is given, not an object's view of it, so on a shared mirror the flag
// applies to every object showing it. The property is added only if the mirror has none, since
// otherwise its value can simply be set.
void object_parameter_mirror_setinvisible(object *mirror, qlong flag) {
    const ObjectParamSymbols &k = object_param_syms();
    if (object_attr_get(mirror, k.invisible)) {
        object_attr_setlong(mirror, k.invisible, flag);
        return;
    }
    object_addattr_format(mirror, k.invisible, gensym("char"), 0, "x", flag);
}

// Returns false when nothing was shared, and the caller then has to find another way, as
// object_parameter_set_dummy_visible does with a local copy.
bool object_parameter_share_mirror(object *x, symbol *name, qlong variant, mirror_recipe recipe) {
    object *own = object_attr_get(x, name);
    // An attribute that is neither the class's nor marked as shared is the object's own copy. It
    // may hold settings of that object, so it is not replaced.
    if (!own || (own != class_mirror(x, name) && !object_attr_isshared(x, name)))
        return false;
    object *shown = shown_variant(x, name, variant, recipe);
    if (!shown)
        return false;
    // An object already showing this variant is not given it twice, but the notice below is still
    // sent, so listeners hear of each call.
    if (shown != own)
        object_addattr_shared(x, shown);
    object_notify(x, gensym("attr_setinvisible"), shown);
    return true;
}

// Takes the cheapest way that works: share a shown mirror, fall back to the class's hidden one, or
// else make a local copy and set its flag. Names the object does not have are ignored, so callers
// need not check whether a mirror was made.
void object_parameter_set_dummy_visible(object *x, symbol *name, bool visible) {
    if (!object_attr_get(x, name))
        return;
    // Shown alike for every object that shows it; hidden, it is the class's
    // again, which every object of the class that hides it reads.
    if (visible && object_parameter_share_mirror(x, name, 0, shown_plain))
        return;
    // Falling back works only where the class's mirror is itself hidden. Were it visible, dropping
    // the shared one would leave the attribute showing, so that case goes on to the local copy.
    if (!visible && object_attr_isshared(x, name) && class_mirror_hidden(x, name)) {
        object_chuckattr(x, name);
        // Sent after the shared mirror is off the object, and with the class's attribute, which is
        // the one lookups now find.
        object_notify(x, gensym("attr_setinvisible"), class_mirror(x, name));
        return;
    }
    // The class's attribute is shared by every object of the class.
    object_attr_enforcelocal(x, name);
    object_attr_setinvisible(x, name, visible ? 0 : 1);
}

// Needs both the "valueof" attribute and a parameter record: the first holds the marks that
// qualifies() reads, the second the type. Without either nothing is shown.
void object_parameter_enable_dummy_attrs(object *x) {
    const ObjectParamSymbols &k = object_param_syms();
    object *valueof = valueof_of(x);
    param_object *record = param_object_from_owner(x);
    if (!valueof || !record)
        return;
    // The names and their mirrors' names, made once.
    static const std::vector<std::pair<symbol *, symbol *>> names = [&k] {
        std::vector<std::pair<symbol *, symbol *>> out;
        for (const ParamAttrRow &r : param_attr_rows()) {
            symbol *name = gensym(r.name);
            // The mirrors of type, initial and mappable are left out here, so this function never
            // shows them. Names for which the class has no mirror may stay in the list, as
            // object_parameter_set_dummy_visible passes over them.
            if (begins_with(name, "parameter_") && name != k.parameter_type &&
                name != k.parameter_initial && name != k.parameter_mappable)
                out.emplace_back(name, gensym(("_" + std::string(r.name)).c_str()));
        }
        return out;
    }();
    // Only ever shows. A mirror that does not qualify is left as it is, so hiding those shown for
    // an earlier type is the work of object_parameter_disable_dummy_attrs.
    for (const auto &[name, dummy] : names)
        if (qualifies(valueof, record, name))
            object_parameter_set_dummy_visible(x, dummy, true);
    // Not subject to qualifies(): the title shows for every parameter type.
    object_parameter_set_dummy_visible(x, k.annotation_name, true);
}

// Goes by the names the object reports, not by the list used for enabling, so it also hides
// visible "_parameter_" mirrors that enabling leaves out, such as "_parameter_type".
void object_parameter_disable_dummy_attrs(object *x) {
    qlong count = 0;
    symbol **names = nullptr;
    if (object_attr_getnames(x, &count, &names) == QERR_NONE && names) {
        // The names were gathered before the loop because hiding can take attributes off the
        // object. Mirrors already invisible are skipped, which spares them a needless local copy
        // and notice.
        for (qlong i = 0; i < count; i++)
            if (begins_with(names[i], "_parameter_") &&
                !object_attr_attr_getlong(x, names[i], object_param_syms().invisible))
                object_parameter_set_dummy_visible(x, names[i], false);
        sysmem_freeptr(names);
    }
    // The title's name lacks the "_parameter_" prefix, so the loop above misses it and it is
    // handled by itself.
    if (!object_attr_attr_getlong(x, object_param_syms().annotation_name,
                                  object_param_syms().invisible))
        object_parameter_set_dummy_visible(x, object_param_syms().annotation_name, false);
}

qerr object_parameter_dummy_attr_get(object *x, object *attr, qlong *argc, atom **argv) {
    object *valueof = valueof_of(x);
    symbol *name = attr ? attr_name(attr) : nullptr;
    if (!valueof || !begins_with(name, "_parameter_"))
        return QERR_GENERIC;
    // Adding 1 skips the underscore, so "_parameter_mmin" reads "parameter_mmin" on "valueof". The
    // prefix test above ensures there is a character to skip.
    return object_attr_getvalueof(valueof, gensym(name->name + 1), argc, argv);
}

qerr object_parameter_dummy_attr_set(object *x, object *attr, qlong argc, atom *argv) {
    object *valueof = valueof_of(x);
    symbol *name = attr ? attr_name(attr) : nullptr;
    if (!valueof || !begins_with(name, "_parameter_"))
        return QERR_GENERIC;
    // An indexed record is in a hub: the change is one to save.
    param_object *record = param_object_from_owner(x);
    // Marked before the value is written. A record with an index below 0 is not marked, but its
    // value is still forwarded.
    if (record && record->index >= 0)
        object_attr_setchar(record, object_param_syms().parameter_dirty, 1);
    return object_attr_setvalueof(valueof, gensym(name->name + 1), argc, argv);
}

qerr object_annotation_name_get(object *x, object *, qlong *argc, atom **argv) {
    param_object *record = param_object_from_owner(x);
    char alloc = 0;
    // Uses the caller's atom if one was passed, otherwise allocates one that the caller then has
    // to free.
    if (atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_GENERIC;
    atom_setsym(*argv, record ? record->annotation_name : object_param_syms().empty);
    *argc = 1;
    return QERR_NONE;
}

qerr object_annotation_name_set(object *x, object *, qlong argc, atom *argv) {
    param_object *record = param_object_from_owner(x);
    // Without a record there is nowhere to keep the title, so it is dropped and the call still
    // counts as a success.
    if (!record)
        return QERR_NONE;
    // Setting with no arguments clears the title: the empty symbol is stored, the same one the
    // getter answers for an object without a record.
    symbol *name = argc > 0 && argv ? atom_getsym(argv) : object_param_syms().empty;
    // Goes through the record's attribute instead of its annotation_name field, so that the
    // attribute's own setter handles the change.
    object_attr_setsym(record, gensym("parameter_annotation_name"), name);
    return QERR_NONE;
}

} // extern "C"
