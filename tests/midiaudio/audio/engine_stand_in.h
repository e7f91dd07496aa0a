#pragma once
// The audio engine as the wrappers see it: a C module that makes
// "jaudiowrapper" and "jaw_typelist" objects by name and drives them only
// through object_method with native arguments (engine_stand_in.c).

#include "qor/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*engine_iofn)(object *owner, const float *const *inputs, int ninputs,
                            float *const *outputs, int noutputs, int frames);
typedef void (*engine_hardwarefn)(object *owner);

object *engine_wrapper_new(object *owner, const char *type);
void engine_wrapper_free(object *wrapper);

/* The type names "gettypes" hands out, joined by '|'; the count. */
long engine_types(char *joined, long size);
/* A name list ("getdevicenames" with output, or a "get...channelnames"
   selector when output is -1) joined by '|', the block freed with
   sysmem_freeptr; the count. *untouched is 1 when the array pointer was
   left as it was. */
long engine_names(object *wrapper, const char *selector, long output, char *joined, long size,
                  int *untouched);
/* "getsamplerates" and "getvectorsizes" into the caller's arrays. */
long engine_rates(object *wrapper, double *rates, long most, int *untouched);
long engine_sizes(object *wrapper, long *sizes, long most, int *untouched);
/* A query answering one long through its last argument; `argument` goes
   first when has_argument is nonzero. */
long engine_query(object *wrapper, const char *selector, int has_argument, long argument);
double engine_defaultrate(object *wrapper);
/* A message with one long ("setsamplerate", "setvectorsize",
   "audiocaptureauth") or none ("start", "stop"). */
void engine_send(object *wrapper, const char *selector, long value);
void engine_createdevice(object *wrapper, const char *input, const char *output);
void engine_install(object *wrapper, engine_iofn io, engine_hardwarefn hardware);
void engine_setio(object *wrapper, engine_iofn io);

#ifdef __cplusplus
}
#endif
