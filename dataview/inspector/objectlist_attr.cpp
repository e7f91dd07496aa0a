/*
** dataview/inspector/objectlist_attr.cpp
** The attribute queries asked of a whole object list, pasting one
** attribute onto all of its objects, and the name the inspector shows for
** them.
*/
#include "dataview/inspector/objectlist.h"
#include "dataview/inspector/objectlist_internal.h"

#include "patcher/controller/controller_edits.h"
#include "patcher/controller/controller_record.h"
#include "styles/defaults/defaults_store.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <vector>

namespace {

// What "helpname" methods may write.
constexpr size_t kHelpNameRoom = 1024;

} // namespace

// Answers yes-or-no questions about one attribute over a whole list, where "all" queries need each
// entry to pass and "any" queries need one. Here an entry passes if it has the attribute and its
// "basic" property is not 0; the presence test comes first, so the property is read just where the
// attribute exists.
qlong objectlist_attr_allbasic(objectlist *x, symbol *name) {
    return qor::objectlist_every(x, [name](object *o) {
        return object_attr_get(o, name) && object_attr_attr_getlong(o, name, gensym("basic"));
    });
}

qlong objectlist_attr_alljboxattr(objectlist *x, symbol *name) {
    return qor::objectlist_every(x, [name](object *o) { return object_attr_jboxattr(o, name) != 0; });
}

qlong objectlist_attr_allsaveable(objectlist *x, symbol *name) {
    return qor::objectlist_every(x, [name](object *o) { return object_attr_saveable(o, name) != 0; });
}

qlong objectlist_attr_anyfrozen(objectlist *x, symbol *name) {
    return qor::objectlist_some(x, [name](object *o) { return object_attr_frozen(o, name) != 0; });
}

qlong objectlist_attr_anyfrozen_deviating(objectlist *x, symbol *name) {
    // One and the same entry must meet both conditions: a frozen entry that still compares equal
    // beside an unfrozen one with another value gives 0.
    return qor::objectlist_some(x, [name](object *o) {
        return object_attr_frozen(o, name) && !frozen_comparevalue(o, name);
    });
}

qlong objectlist_attr_hasnameddefault_deviating(objectlist *x, symbol *name) {
    // Pairs the two tests per entry in the same way, with the named default in place of the frozen
    // value.
    return qor::objectlist_some(x, [name](object *o) {
        return object_attr_hasdefault(o, name) && !defaults_comparevalue(o, name);
    });
}

void objectlist_attr_setunits(objectlist *x, symbol *name, symbol *unit) {
    for (qlong i = 0; !qor::objectlist_isempty(x) && i < x->count; i++)
        object_method(x->objects[i], gensym("setunitsym"), name, unit);
}

void objectlist_apply(objectlist *x, symbol *name, dictionary *attributes) {
    if (qor::objectlist_isempty(x) || !attributes)
        return;
    std::vector<atom> entries(static_cast<size_t>(x->count));
    for (size_t i = 0; i < entries.size(); i++)
        atom_setobj(&entries[i], x->objects[i]);
    object *first = x->objects[0];
    // The first entry's patcher stands for the whole list, so its controller records the edit for
    // all entries.
    object *patcher = jbox_get_patcher(first);
    object *c = patcher ? jpatcher_get_controller(patcher) : nullptr;
    if (c) {
        // The order makes the paste undoable: open the transaction, save the attribute with 0
        // before the change, apply, save again with 1, then close. Without a controller the paste
        // still happens, just unrecorded.
        jpatchercontroller_begintransaction_localized(c, gensym("pasteattr"));
        jpatchercontroller_saveattr(c, 0, x->count, entries.data(), name);
    }
    for (qlong i = 0; i < x->count; i++)
        dictionary_applyattributes(attributes, x->objects[i], name);
    if (c) {
        jpatchercontroller_saveattr(c, 1, x->count, entries.data(), name);
        jpatchercontroller_endtransaction(c);
    }
}

symbol *jinspector_classname(object *o) {
    if (!o)
        return gensym("");
    if (zgetfn(o, gensym("helpname"))) {
        // Zeroed so that a method that writes nothing leaves an empty string, and the class name
        // is used instead. The method isn't told the size, so its text must fit in kHelpNameRoom
        // bytes, terminator included.
        char name[kHelpNameRoom] = {0};
        object_method(o, gensym("helpname"), name);
        if (name[0])
            return gensym(name);
    }
    return object_classname(o);
}

symbol *jinspector_objectname(object *o, qlong heldobject) {
    // A box that holds nothing keeps its own name, as does an object that is not a box.
    if (o && heldobject && class_is_box(object_class(o))) {
        object *held = jbox_get_object(o);
        if (held)
            o = held;
    }
    return jinspector_classname(o);
}

symbol *objectlist_objectname(objectlist *x, qlong heldobject, qlong emptywhenmixed) {
    if (qor::objectlist_isempty(x))
        return gensym("");
    symbol *first = jinspector_objectname(x->objects[0], heldobject);
    // Names are interned, so pointers are compared, and the first mismatch ends the loop: for
    // names a, a, b it returns at i = 2.
    for (qlong i = 1; i < x->count; i++)
        if (jinspector_objectname(x->objects[i], heldobject) != first)
            return emptywhenmixed ? gensym("") : gensym_tr("multiple objects");
    return first;
}
