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

QOR_END_DECLS

#endif
