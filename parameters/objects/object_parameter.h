/*
** parameters/objects/object_parameter.h
** The object side of the parameter layer inside this library: the names
** it compares against, the mirror attributes of box classes, and the
** calls of the object interface that are not exported.
*/
#pragma once

#include "parameters/record/param_object_record.h"

#include "qor/dictionary.h"
#include "qor/types.h"

namespace qor {

struct ObjectParamSymbols {
    symbol *empty, *valueof, *nobox, *box_key, *patcher_key, *attr_modified, *getname;
    symbol *_parameter, *_parameter_initinfo, *parameter_enable, *parameter_mappable;
    symbol *saved_attribute_attributes, *saved_object_attributes, *parameter_prototype;
    symbol *parameter_minmax, *parameter_hasminmax, *enumgetter, *annotation_name, *annotation;
    symbol *parameter_order, *parameter_linknames, *parameter_longname, *parameter_shortname,
        *parameter_scriptname, *parameter_type, *parameter_type_enable, *parameter_mmin,
        *parameter_mmax, *parameter_exponent, *parameter_qorval, *parameter_liveval,
        *parameter_initial, *parameter_initial_enable, *parameter_initial_editable,
        *parameter_dirty, *parameter_index, *parameter_bogus;
    symbol *m_type, *m_initial;
    symbol *inspector, *invisible, *readonly, *showforblob, *showforfile, *showonlyinLive9;
    symbol *getdevicestate, *devicestatechanged, *wantsfocus, *contextmenu_items,
        *contextmenu_action, *parameter_attr_override;
};
const ObjectParamSymbols &object_param_syms();

} // namespace qor

extern "C" {

/* Class side. */
qerr class_parameter_dummy_attr_init(qorclass *c);
qerr class_parameter_add_dummy_attr(qorclass *c, qorclass *paramclass, symbol *name);

/* Object side, beyond what qor/parameter.h exports. */
param_object *object_parameter_lookup(object *x, qlong create);
param_object *object_parameter_getparameter(object *x);
qerr object_parameter_enable_get(object *x, object *attr, qlong *argc, atom **argv);
qerr object_parameter_enable_set(object *x, object *attr, qlong argc, atom *argv);
qerr object_parameter_mappable_get(object *x, object *attr, qlong *argc, atom **argv);
qerr object_parameter_mappable_set(object *x, object *attr, qlong argc, atom *argv);
qerr object_parameter_enable(object *x, param_object *record);
qlong object_parameter_enable_inmapping(void);
void object_parameter_process_boxdict(object *x, dictionary *d);
dictionary *object_parameter_process_obex(object *x);

/* Mirror attributes on the object. */
void object_parameter_enable_dummy_attrs(object *x);
void object_parameter_disable_dummy_attrs(object *x);
/* Shows or hides one of x's own mirror attributes, without touching
   the class's. */
void object_parameter_set_dummy_visible(object *x, symbol *name, bool visible);
/* What a variant of a class's mirror changes in its own clone of the
   class's mirror (for variant 0 of a plain show: nothing more than its
   visibility). */
typedef void (*mirror_recipe)(object *shown, qlong variant);
/* Gives x the class's mirror as it is after the recipe for the variant,
   one attribute made once per class and variant and shared by the objects
   that show it so (so that showing copies nothing); x makes its own copy
   the first time a property of it changes through x. False, with nothing
   done, when x has a mirror of its own already or the class has none: the
   caller then changes x's own. */
/* A recipe's step: the mirror's own "invisible" property, as
   object_attr_setinvisible writes it into an attribute. */
void object_parameter_mirror_setinvisible(object *mirror, qlong flag);
bool object_parameter_share_mirror(object *x, symbol *name, qlong variant, mirror_recipe recipe);
qerr object_parameter_dummy_attr_get(object *x, object *attr, qlong *argc, atom **argv);
qerr object_parameter_dummy_attr_set(object *x, object *attr, qlong argc, atom *argv);
qerr object_annotation_name_get(object *x, object *attr, qlong *argc, atom **argv);
qerr object_annotation_name_set(object *x, object *attr, qlong argc, atom *argv);

} // extern "C"
