/*
** qor/parameter.h
** An object's value as a parameter. A parameter-enabled object keeps its
** value in its parameter record, which combines what the object, the user,
** automation and modulation set, clips and steps it, and pushes it back
** into the object through the object's "valueof" attribute. The object
** goes through these calls, object first; without a record they do
** nothing and return 0.
**
** Scales: the real value is the object's own; the normalized value runs
** from 0 to 1 over the parameter's range.
*/
#ifndef QOR_PARAMETER_H
#define QOR_PARAMETER_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* What object_parameter_value_set does with its values. */
enum parameter_value_kind {
    PARAMETER_VALUE_SET_NORMALIZED = 0,          /* from *normalized, notifying */
    PARAMETER_VALUE_SET_REAL = 1,                /* from *real, notifying */
    PARAMETER_VALUE_READ = 2,                    /* only fills both outs */
    PARAMETER_VALUE_SET_NORMALIZED_NONOTIFY = 3, /* from *normalized, silently */
    PARAMETER_VALUE_SET_REAL_NONOTIFY = 4        /* from *real, silently */
};

/* Sets (or reads) the parameter's value; both outs receive the value the
   parameter holds afterwards. -1 when the change is refused: while the
   record pushes its own value into the object (an object setting its
   parameter from inside its own value setter), and normalized values for
   the atom-valued types. blob_notify: whether the change of an atom value
   is announced. */
QOR_API qerr object_parameter_value_set(object *x, qlong kind, double *normalized, double *real,
                                        char blob_notify);
/* value_type: 0 the live value, 1 the automation value, 2 nothing (the out
   value is left as it is); scale: 0 normalized, 1 linear, 2 real. */
QOR_API qerr object_parameter_value_get(object *x, qlong value_type, qlong scale,
                                        double *value);
/* The object's value as its "valueof" attribute gives it (result-array
   rule: the caller frees a returned array with sysmem_freeptr). */
QOR_API qerr object_parameter_value_getvalueof(object *x, qlong *argc, atom **argv);
QOR_API qerr object_parameter_value_setvalueof(object *x, qlong argc, atom *argv,
                                               char blob_notify);
/* The same without the object's own value setter running. */
QOR_API qerr object_parameter_value_setvalueof_nonotify(object *x, qlong argc, atom *argv,
                                                        char blob_notify);
/* The object announces that its own value changed. */
QOR_API qerr object_parameter_value_changed(object *x, char blob_notify);
QOR_API qerr object_parameter_value_changed_nonotify(object *x, char blob_notify);

/* registration and host device */
/* Where the object's device runs, by its host device's class name: inside
   Rira ("liveowner", "juv_device") or inside the audio-plug-in wrapper
   ("qortilde_plugdevice"). 1 or 0; 0 when no host device is found. */
QOR_API qlong object_parameter_is_in_Live(object *x);
QOR_API qlong object_parameter_is_in_qortilde(object *x);
/* 1 when the object's "parameter_enable" is on and its parameter is
   numeric, has an index of 0 or more and is automated and stored
   (visibility 0); else 0. */
QOR_API qlong object_parameter_is_automated(object *x);

/* Object interface and attributes */

struct _dictionary;
struct qorclass;

/* What object_parameter_notify tells an object its record reported: the
   info code (-1 for none), and the attribute's value as atoms the caller
   frees with sysmem_freeptr. */
typedef struct _parameter_notify_data {
    qlong type;
    qlong ac;
    atom *av;
} t_parameter_notify_data;

/* The parameter attributes of a parameter-enabled box class; class
   registration calls it. */
QOR_API void class_parameter_init(struct qorclass *c);
/* Class-wide default settings, by info code; -1 for a code without an
   attribute or a class without a prototype. */
QOR_API qerr class_parameter_setinfo(struct qorclass *c, qlong code, qlong argc, atom *argv);
QOR_API qerr class_parameter_getinfo(struct qorclass *c, qlong code, qlong *argc, atom **argv);
/* Prepares a new object's parameter. type: a parameter type (0 Float,
   1 Int, 2 Enum, 3 Blob, 4 File) or -1 to leave it to the object; flags
   bit 0: the type is fixed. -1 when the object cannot keep the settings. */
QOR_API qerr object_parameter_init(object *x, qlong type);
QOR_API qerr object_parameter_init_flags(object *x, qlong type, qlong flags);
/* Removes the object's "valueof" attribute and hides its parameter
   attributes (parameter mode off). */
QOR_API void object_parameter_free(object *x);
/* Applies a dictionary of attribute values, leaving out every key that
   begins with "_parameter_". */
QOR_API qerr object_parameter_dictionary_process(object *x, struct _dictionary *d);
/* Settings by info code. getinfo: 35 the device state (one long), 42 the
   live value, 41 its normalized form, 40 its real form (one float each);
   -1 without a parameter, -4 out of memory. setinfo: -1 for 35, unknown
   codes and parameters whose mode is off; read-only settings stay and
   give 0. */
QOR_API qerr object_parameter_getinfo(object *x, qlong code, qlong *argc, atom **argv);
QOR_API qerr object_parameter_setinfo(object *x, qlong code, qlong argc, atom *argv);
/* The attribute name of an info code; the empty symbol for none. */
QOR_API symbol *object_parameter_type2symbol(qlong code);
/* For the object's "notify": 1 when the notification came from its
   record and filled info, else 0. */
QOR_API qlong object_parameter_notify(object *x, symbol *name, symbol *message, void *sender,
                                      void *data, t_parameter_notify_data *info);
/* The display text of a linear value (copied into a new block the caller
   frees when copy is given), and a value parsed from text; -1 while
   parameter mode is off. */
QOR_API qerr object_parameter_string_get(object *x, char **copy, double value);
QOR_API qerr object_parameter_stringtovalue(object *x, double *value, const char *text);
/* 1 or 0. */
QOR_API qlong object_parameter_is_parameter(object *x);
QOR_API qlong object_parameter_is_initialized(object *x);
/* The parameter's order, 0 while the mode is off. */
QOR_API qlong object_parameter_get_order(object *x);
/* Asks the parameter's hub for focus; -1 without one. */
QOR_API qerr object_parameter_wants_focus(object *x);
/* The current value becomes the initial value. */
QOR_API qerr object_parameter_current_to_initial(object *x);

/* method wrapping and owner ranges */

struct qorclass;

/* class_parameter_addmethod flags: the given function is the message's
   own and nothing is wrapped; the message's function follows among the
   further arguments (the given one stays the real method); a pre method
   follows; a post method follows. Type codes (at most seven) end the
   further arguments, ended by 0. */
enum parameter_method_flag {
    PARAMETER_METHOD_FLAG_PRE = 0x1,
    PARAMETER_METHOD_FLAG_POST = 0x2,
    PARAMETER_METHOD_FLAG_OVERRIDE = 0x4,
    PARAMETER_METHOD_FLAG_DONOTWRAP = 0x8000
};

/* Lets a message pass through the object's parameter while its
   "parameter_enable" attribute is on. Functions of a wrapped message, by
   its kind: int pre and post: qlong (object *, qlong); float: double
   (object *, double); anything: void (object *, symbol *, qlong, atom *).
   -2 for a null class or name, else 0. */
QOR_API qerr class_parameter_addmethod(struct qorclass *c, method m, const char *name, qlong flags, ...);
/* The function a wrapped message of that name gets. */
QOR_API method class_parameter_get_override_method_for_name(symbol *name);
QOR_API void parameter_default_bang(object *x);
/* The value the parameter holds afterwards (the post method's answer). */
QOR_API qlong parameter_default_int(object *x, qlong n);
QOR_API double parameter_default_float(object *x, double f);
QOR_API void parameter_default_anything(object *x, symbol *s, qlong argc, atom *argv);
QOR_API void parameter_default_anything_post(object *x, symbol *s, qlong argc, atom *argv);

/* Range styles of an owner-range declaration (flags bits 0-3), and the bit
   that makes the range follow the overrides. */
enum parameter_mappable_style {
    PARAMETER_MAPPABLE_STYLE_NONE = 0,
    PARAMETER_MAPPABLE_STYLE_TOGGLE_ZEROONE = 1, /* Enum 0 1 */
    PARAMETER_MAPPABLE_STYLE_TOGGLE_OFFON = 2,   /* Enum off on */
    PARAMETER_MAPPABLE_STYLE_ENUM = 3,           /* Enum of the owner's items */
    PARAMETER_MAPPABLE_STYLE_MIDI = 4,           /* Int 0 to 127 */
    PARAMETER_MAPPABLE_STYLE_BYTE = 5,           /* Int 0 to 255 */
    PARAMETER_MAPPABLE_STYLE_INT = 6,            /* Int of the owner's range */
    PARAMETER_MAPPABLE_STYLE_MASK = 0xf,
    PARAMETER_MAPPABLE_FOLLOWS_OVERRIDES = 0x10
};

/* What the owner's range is made of. */
enum parameter_override_kind {
    PARAMETER_OVERRIDE_NONE = 0,
    PARAMETER_OVERRIDE_MINMAX_ATTRS = 1, /* first, second: attribute names; third: read-only */
    PARAMETER_OVERRIDE_SIZE_ATTR = 2,    /* first: attribute name; second: read-only */
    PARAMETER_OVERRIDE_FUNCTIONS = 3     /* first: range getter; second: range setter;
                                            third: name of an attribute that refreshes it */
};

/* The owner's range through functions of the class: non-zero on failure. */
typedef qerr (*parameter_range_getter)(object *x, double *min, double *max);
typedef qerr (*parameter_range_setter)(object *x, double min, double max);
/* Whether the owner has a range now, and telling it. */
typedef qlong (*parameter_hasminmax_getter)(object *x);
typedef void (*parameter_hasminmax_setter)(object *x, char flag);
/* Enum items of the owner (result-array rule: the caller frees what is
   handed out), and giving it items; non-zero on failure. */
typedef qerr (*parameter_enum_getter)(object *x, qlong *count, atom **atoms, qlong flag);
typedef qerr (*parameter_enum_setter)(object *x, qlong count, atom *atoms);

/* An owner-range declaration: nine 64-bit words. first, second and third
   hold, by kind, a symbol, a function or a read-only flag in the low
   byte (see parameter_override_kind). class_parameter_mappable writes
   back the default item getter and the follows-overrides bit. */
typedef struct parameter_mappable_info {
    qlong flags;
    qlong override_kind;
    void *first;
    void *second;
    void *third;
    parameter_hasminmax_getter hasminmax_getter; /* null: always 1 */
    parameter_hasminmax_setter hasminmax_setter;
    parameter_enum_getter enum_getter;
    parameter_enum_setter enum_setter;
} parameter_mappable_info;

/* Declares the owner range of a parameter-enabled class (once; nothing
   happens otherwise). */
QOR_API void class_parameter_mappable(struct qorclass *c, parameter_mappable_info *info);
/* Accessors of "##parameter_minmax##" and "##parameter_hasminmax##". */
QOR_API qerr object_parameter_minmax_get(object *x, object *attr, qlong *argc, atom **argv);
QOR_API qerr object_parameter_minmax_set(object *x, object *attr, qlong argc, atom *argv);
QOR_API qerr object_parameter_hasminmax_get(object *x, object *attr, qlong *argc, atom **argv);
QOR_API qerr object_parameter_hasminmax_set(object *x, object *attr, qlong argc, atom *argv);
QOR_API qlong object_parameter_hasminmax_true(object *x);
QOR_API qlong object_parameter_hasminmax_false(object *x);
/* The owner's range as the range atoms of a parameter of that type (an
   Enum: its items, at most 256); -1 without a range or for more items,
   -4 when out of memory. The caller frees the atoms. */
QOR_API qerr object_parameter_range_from_minmax(object *x, qlong type, qlong *argc, atom **argv);
/* Offers a parameter range to the owner and hands back the range to use:
   the given atoms (possibly with the owner's minimum and maximum written
   into them), the owner's own items in a new array (*out_argv differs
   from argv then; the caller frees it), or nothing while an offer is
   already under way. */
QOR_API qerr object_parameter_minmax_set_fromrange(object *x, qlong type, atom *min, atom *max,
                                                   qlong argc, atom *argv, qlong *out_argc,
                                                   atom **out_argv);
/* Setters installed on the owner's own range attributes. */
QOR_API qerr object_parameter_override_minimum_set(object *x, object *attr, qlong argc, atom *argv);
QOR_API qerr object_parameter_override_maximum_set(object *x, object *attr, qlong argc, atom *argv);
QOR_API qerr object_parameter_override_size_set(object *x, object *attr, qlong argc, atom *argv);
/* Item getters of the two toggle styles: 0 1, or off on. */
QOR_API qerr object_parameter_enum_toggle_zeroone(object *x, qlong *count, atom **atoms, qlong flag);
QOR_API qerr object_parameter_enum_toggle_offon(object *x, qlong *count, atom **atoms, qlong flag);

/* Host colours. The colour of one of the Rira host's 42 names: the one the
   host reported, else the built-in default (0); an unknown name answers -1
   with only the alpha of *colour set (to 1). The object is not used. */
QOR_API qerr object_parameter_color_get(object *x, symbol *name, struct _jrgba *colour);
/* Reports the 42 built-in defaults as the host's current colours. */
QOR_API void param_global_initializecolors(void);

QOR_END_DECLS

#endif
