/*
** qor/mgraphics.h
** Drawing by messages: the "nobox" classes "mgraphics" (a drawing context,
** its own off-screen surface or one lent by an owner box for a paint),
** "mgraphics_pattern", "mgraphics_path" and "mgraphics_svg"; and the
** drawing test box "jgraphics_tester". Numbers travel as doubles, as in
** the drawing calls of qor/jgraphics.h; sizes are longs.
*/
#ifndef QOR_MGRAPHICS_H
#define QOR_MGRAPHICS_H

#include "qor/atom.h"
#include "qor/jgraphics.h"
#include "qor/object.h"

QOR_BEGIN_DECLS

typedef struct _mgraphics t_mgraphics;

/* The drawing function a selector forwards to, called with the context
   and the selector's numeric arguments (up to six doubles). */
typedef void (*t_mgraphics_jgraphics_fn)(void);
/* Converts the doubles of a selector from relative coordinates in place. */
typedef void (*t_mgraphics_converter)(t_mgraphics *x, double *args);
/* A selector's own handler, given every argument as it came. */
typedef void (*t_mgraphics_special)(t_mgraphics *x, symbol *s, qlong argc, atom *argv);

/* Registers the four classes once; later calls do nothing. */
QOR_API void mgraphics_initclass(void);
/* No arguments: a 64 x 64 off-screen object. An object first: it becomes
   the owner and no surface is made. Else width and height (height =
   width when alone), each at least 1; a side above 16384 is refused with
   a posted error and no object. */
QOR_API t_mgraphics *mgraphics_new(symbol *name, qlong argc, atom *argv);
QOR_API void mgraphics_free(t_mgraphics *x);
/* Adds a selector to the dispatcher's table (and to the class as a
   message taking any arguments): its drawing function, converter and
   handler (either may be null), minimum argument count and whether
   autofill fills after it. */
QOR_API void mgraphics_add_jgraphics_method(const char *selector, t_mgraphics_jgraphics_fn fn,
                                            t_mgraphics_converter converter,
                                            t_mgraphics_special special, qlong count,
                                            qlong autofill);
/* Runs a table selector on the object: the three posted errors, the
   conversions, the call, the autofill. */
QOR_API void mgraphics_call_jgraphics_method(t_mgraphics *x, symbol *s, qlong argc, atom *argv);
/* The image the arguments name: a leading "wug_matrix" skipped, a
   "plivet" matrix or image file by name, or an object answering
   "get_image_surface". *owned is set when the caller destroys the surface
   after use; *temporary, when not null, is an object the caller frees
   after use. Null when there is no image. */
QOR_API t_jsurface *mgraphics_image_surface_from_args(qlong argc, atom *argv, long *owned,
                                                      object **temporary);

/* Registers the drawing test box class "jgraphics_tester" once. */
QOR_API void jgraphics_tester_initclass(void);

QOR_END_DECLS

#endif
