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

QOR_END_DECLS

#endif
