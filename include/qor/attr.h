/*
** qor/attr.h
** Attributes: named, typed properties of objects, each itself an object
** that reads and writes the value for a target. The four attribute classes
** (value held by the attribute, one value per thread, a value or an array
** at a byte offset inside the target), clip and function filters, access
** by name with the modified mark and "attr_modified", typed accessors,
** "@name value..." creation arguments and creation dictionaries, the
** attribute lock of an object and the dirty test against object defaults.
*/
#ifndef QOR_ATTR_H
#define QOR_ATTR_H

#include "qor/class.h"

QOR_BEGIN_DECLS

struct _dictionary;

/* Flag bits of an attribute. */
enum attr_flag {
    ATTR_FLAG_NOGET = 0x1,         /* nobody may read it */
    ATTR_FLAG_NOSET = 0x2,         /* nobody may set it */
    ATTR_FLAG_USER_NOGET = 0x100,  /* users may not read it */
    ATTR_FLAG_USER_NOSET = 0x200,  /* users may not set it */
    ATTR_FLAG_GETTER_65 = 0x10000, /* method types "getmethodtype" reports for the getter */
    ATTR_FLAG_GETTER_66 = 0x20000,
    ATTR_FLAG_GETTER_67 = 0x40000,
    ATTR_FLAG_GETTER_68 = 0x80000,
    ATTR_FLAG_SETTER_65 = 0x1000000, /* ... and for the setter */
    ATTR_FLAG_SETTER_66 = 0x2000000,
    ATTR_FLAG_SETTER_67 = 0x4000000,
    ATTR_FLAG_SETTER_68 = 0x8000000,
    ATTR_FLAG_NODICTIONARY = 0x10000000, /* never set from a creation dictionary */
    ATTR_FLAG_MODIFIED = 0x20000000      /* changed since the last object_attr_cleanall */
};

/* The common header of every attribute object. */
struct _attr {
    object a_ob;
    symbol *a_name;
    symbol *a_type;      /* "long", "float64", "symbol", "atom", ... */
    qlong a_flags;       /* attr_flag bits */
    method a_get;        /* attr_getter */
    method a_set;        /* attr_setter */
    object *a_getfilter; /* owned by the attribute */
    object *a_setfilter; /* owned by the attribute */
    void *a_reserved;
};
typedef struct _attr qorattr;

/* The function types behind a_get and a_set, and of filter functions.
   Getters follow the result-array rule: with a count and an array given
   they fill at most count atoms of it, else they allocate the atoms
   (sysmem_newptr) and the caller frees them. */
typedef qerr (*attr_getter)(void *target, object *attr, qlong *argc, atom **argv);
typedef qerr (*attr_setter)(void *target, object *attr, qlong argc, atom *argv);
typedef qerr (*attr_filter_function)(void *target, object *attr, qlong argc, atom *argv);

/* Set-up */

/* Makes the attribute and filter classes; the object system's boot calls it. */
QOR_API void attr_init(void);
/* Adds the messages every attribute answers to a class. */
QOR_API void attr_setup_class(qorclass *c);
/* Fills the common header of an attribute made by another class. */
QOR_API void attr_object_setup(object *attr, symbol *name, symbol *type, qlong flags, method getter,
                               method setter);
/* Frees the two filters: the part of the destructor every class shares. */
QOR_API void attr_object_delete(object *attr);
/* Gives the copy clones of the original's filters. */
QOR_API void attr_object_clone(object *attr, object *copy);
/* The byte size of a value type; 0 with "attribute: unknown type '%s'". */
QOR_API qlong attribute_sizeof(symbol *type);

/* Flag tests: 1 or 0 (0 for null). */
QOR_API qlong attr_canget(object *attr);
QOR_API qlong attr_canset(object *attr);
QOR_API qlong attr_usercanget(object *attr);
QOR_API qlong attr_usercanset(object *attr);

/* The four attribute classes. A null getter or setter means the class's
   default. A null or empty type means "atom". */

/* "attribute": the value lives in the attribute (one zero-filled value). */
QOR_API object *attribute_new(symbol *name, symbol *type, qlong flags, method getter,
                              method setter);
QOR_API qerr attribute_method_get(void *target, object *attr, qlong *argc, atom **argv);
QOR_API qerr attribute_method_set(void *target, object *attr, qlong argc, atom *argv);

/* "attribute_threadspecific": one integer per thread. */
QOR_API object *attribute_threadspecific_new(symbol *name, symbol *type, qlong flags, method getter,
                                             method setter);
QOR_API qerr attribute_threadspecific_method_get(void *target, object *attr, qlong *argc,
                                                 atom **argv);
QOR_API qerr attribute_threadspecific_method_set(void *target, object *attr, qlong argc,
                                                 atom *argv);

/* "attr_offset": one value at a byte offset inside the target. */
QOR_API object *attr_offset_new(symbol *name, symbol *type, qlong flags, method getter,
                                method setter, qlong offset);
QOR_API qerr attr_offset_get(void *target, object *attr, qlong *argc, atom **argv);
QOR_API qerr attr_offset_set(void *target, object *attr, qlong argc, atom *argv);

/* "attr_offset_array": up to maximum values from a byte offset; the
   current count is the 64-bit field at countoffset (0: always maximum). */
QOR_API object *attr_offset_array_new(symbol *name, symbol *type, qlong maximum, qlong flags,
                                      method getter, method setter, qlong countoffset,
                                      qlong offset);
QOR_API qerr attr_offset_array_get(void *target, object *attr, qlong *argc, atom **argv);
QOR_API qerr attr_offset_array_set(void *target, object *attr, qlong argc, atom *argv);

/* Filters. A filter answers "filter" (argc, argv, target, attr) and
   changes the atoms in place. */

/* "attr_filter_clip": attributes "type" (float64), "scale" (1.0), "min"
   (0.0), "zod" (the maximum, 1.0), "usescale" (0), "usemin" (1),
   "usemax" (1). */
QOR_API object *attr_filter_clip_new(void);
QOR_API qerr attr_filter_clip_filter(object *filter, qlong argc, atom *argv, void *target,
                                     object *attr);
/* "attr_filter_proc": calls an attr_filter_function. */
QOR_API object *attr_filter_proc_new(method fn);
QOR_API qerr attr_filter_proc_filter(object *filter, qlong argc, atom *argv, void *target,
                                     object *attr);
QOR_API void attr_filter_proc_setproc(object *filter, method fn);
QOR_API method attr_filter_proc_getproc(object *filter);

/* What "getmethod" hands out while filters are set, and their worker forms
   that take the getter or setter to wrap. */
QOR_API qerr attr_filterget_wrap(void *target, object *attr, qlong *argc, atom **argv);
QOR_API qerr attr_filterset_wrap(void *target, object *attr, qlong argc, atom *argv);
QOR_API qerr attr_filterget_wrap_method(void *target, object *attr, qlong *argc, atom **argv,
                                        method getter);
QOR_API qerr attr_filterset_wrap_method(void *target, object *attr, qlong argc, atom *argv,
                                        method setter);

/* The value as text: at most maxvalues values (0: all) and maxchars UTF-8
   characters (0: all), " ..." marking a cut. Into the caller's buffer of
   *size bytes when *text and *size are given, else a new one (freed by
   the caller) whose size is written back. atom_gettext flags. */
QOR_API qerr attr_gettext(object *attr, void *target, qlong *size, char **text, qlong maxvalues,
                          qlong maxchars, qlong flags);
/* A message template of 1 to 9 dollar atoms ($1 ...); the number made. */
QOR_API qlong attr_getformat(object *attr, void *target, qlong *argc, atom **argv);

/* Access by name. Lookup order: the object's own attributes, its class's,
   then its class's "attr_get" method. */

QOR_API object *object_attr_get(void *x, symbol *attrname);
/* The object whose storage the attribute reads and writes: x, unless x's
   class answers "attr_gettarget". */
QOR_API void *object_attr_gettarget(void *x, symbol *attrname);
/* The "fill" property of the object's attribute: non-zero for a colour
   attribute that also takes the dictionary entries whose names begin with
   its own; 0 when absent. */
QOR_API qlong object_attr_getfill(void *x, symbol *attrname);
/* All attribute names of x (class's first) in a new array the caller
   frees; null for none. */
QOR_API qerr object_attr_getnames(void *x, qlong *count, symbol ***names);
/* Calls the setter, sets the modified mark and notifies "attr_modified";
   the setter's result, -1 when there is no such settable attribute. */
QOR_API qerr object_attr_setvalueof(void *x, symbol *attrname, qlong argc, atom *argv);
QOR_API qlong object_attr_usercanget(void *x, symbol *attrname);
QOR_API qlong object_attr_usercanset(void *x, symbol *attrname);
/* Answers "get<name>": sends the value through x's "dumpout" method. */
QOR_API qerr object_attr_getdump(void *x, symbol *selector);
/* Marks the attribute modified and notifies, without setting anything. */
QOR_API qerr object_attr_touch(void *x, symbol *attrname);
/* Touches every attribute named in the text; -1. */
QOR_API qerr object_attr_touch_parse(void *x, const char *text);
/* x's recursive attribute lock, made on first use. Objects that cannot
   carry an extension share one process-wide lock. */
QOR_API qerr object_attr_lock(void *x);
QOR_API qerr object_attr_unlock(void *x);
/* Clears the modified mark of every attribute of x. */
QOR_API qerr object_attr_cleanall(void *x);

/* Typed single values. Getters answer 0, 0.0 or null when there is no
   value; setters -1 for a null object or name, else object_attr_setvalueof's
   result. */

QOR_API qlong object_attr_getlong(void *x, symbol *attrname);
QOR_API qerr object_attr_setlong(void *x, symbol *attrname, qlong value);
QOR_API double object_attr_getfloat(void *x, symbol *attrname);
QOR_API qerr object_attr_setfloat(void *x, symbol *attrname, double value);
QOR_API symbol *object_attr_getsym(void *x, symbol *attrname);
QOR_API qerr object_attr_setsym(void *x, symbol *attrname, symbol *value);
QOR_API int8_t object_attr_getchar(void *x, symbol *attrname);
QOR_API qerr object_attr_setchar(void *x, symbol *attrname, int8_t value);
QOR_API void *object_attr_getobj(void *x, symbol *attrname);
QOR_API qerr object_attr_setobj(void *x, symbol *attrname, void *value);

/* Typed arrays. Getters copy at most capacity values and answer the
   attribute's value count (which may exceed capacity); 0 on failure.
   Setters take any count. */

QOR_API qlong object_attr_getlong_array(void *x, symbol *attrname, qlong capacity, qlong *values);
QOR_API qlong object_attr_getchar_array(void *x, symbol *attrname, qlong capacity, uint8_t *values);
QOR_API qlong object_attr_getfloat_array(void *x, symbol *attrname, qlong capacity, float *values);
QOR_API qlong object_attr_getdouble_array(void *x, symbol *attrname, qlong capacity,
                                          double *values);
QOR_API qlong object_attr_getsym_array(void *x, symbol *attrname, qlong capacity, symbol **values);
QOR_API qerr object_attr_setlong_array(void *x, symbol *attrname, qlong count, const qlong *values);
QOR_API qerr object_attr_setchar_array(void *x, symbol *attrname, qlong count,
                                       const uint8_t *values);
QOR_API qerr object_attr_setfloat_array(void *x, symbol *attrname, qlong count,
                                        const float *values);
QOR_API qerr object_attr_setdouble_array(void *x, symbol *attrname, qlong count,
                                         const double *values);
QOR_API qerr object_attr_setsym_array(void *x, symbol *attrname, qlong count,
                                      symbol *const *values);

/* Creation arguments: groups "@name value ..." */

/* The index of the first "@name", or argc when there is none. */
QOR_API qlong attr_args_offset(int16_t argc, const atom *argv);
/* Sends each group to x as a message; a name the user may not set posts
   "<class>: \"<name>\" is not a valid attribute argument". */
QOR_API void attr_args_process(void *x, qlong argc, atom *argv);
/* Stores each group in the dictionary: one value as an atom, several as
   an atom array, none not at all. */
QOR_API void attr_args_dictionary(struct _dictionary *d, qlong argc, atom *argv);
/* Sets x's attributes from the entries, in their order; then
   "parameter_enable"; then clears every modified mark of x. */
QOR_API void attr_dictionary_process(void *x, struct _dictionary *d);
QOR_API qerr object_attr_parameter_process(void *x, struct _dictionary *d);
/* Posts "invalid attribute %s" for each key x cannot take. */
QOR_API qerr attr_dictionary_check(void *x, struct _dictionary *d);

/* Filter installers: -1 for a null attribute or when the filter cannot be
   made, else 0. Bounds: min and max; max is the filter's "zod". */

QOR_API qerr attr_addfilter_clip(object *attr, qlong usemin, qlong usemax, double min, double max);
QOR_API qerr attr_addfilterset_clip(object *attr, qlong usemin, qlong usemax, double min,
                                    double max);
QOR_API qerr attr_addfilterget_clip(object *attr, qlong usemin, qlong usemax, double min,
                                    double max);
/* The set filter scales, and the get filter scales back by 1/scale. */
QOR_API qerr attr_addfilter_clip_scale(object *attr, qlong usemin, qlong usemax, double scale,
                                       double min, double max);
QOR_API qerr attr_addfilterset_clip_scale(object *attr, qlong usemin, qlong usemax, double scale,
                                          double min, double max);
QOR_API qerr attr_addfilterget_clip_scale(object *attr, qlong usemin, qlong usemax, double scale,
                                          double min, double max);
QOR_API qerr attr_addfilterset_proc(object *attr, method fn);
QOR_API qerr attr_addfilterget_proc(object *attr, method fn);

/* Dirty test against the object defaults ("transform-defaults.json"). */

/* 1 when the modified attribute differs from its class default, else 0. */
QOR_API qlong object_attr_getdirty(void *x, symbol *attrname);
/* 1 when one value atom differs from one default atom. */
QOR_API qlong atom_isdirty(const atom *value, const atom *dflt);

QOR_END_DECLS

#endif
