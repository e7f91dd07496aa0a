/* The audio engine's side of the wrapper messages, in plain C. */
#include "engine_stand_in.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <string.h>

/* Turns plain C calls into messages to an audio wrapper object and copies the answers into buffers
   the caller owns. Queries preset their results, so a message that writes nothing can be told from
   one that answers. Arrays received from a wrapper are copied and then freed here, while joined
   names are cut to whole names that fit. With room for 10 characters, "abc" and "defg" give
   "abc|defg"; with 9 only "abc" remains. */
static void join(symbol **names, long count, char *joined, long size) {
    long at = 0;
    joined[0] = 0;
    for (long i = 0; i < count; ++i) {
        long n = (long)strlen(names[i]->name);
        if (at + n + 2 >= size)
            break;
        if (i)
            joined[at++] = '|';
        memcpy(joined + at, names[i]->name, (size_t)n);
        at += n;
        joined[at] = 0;
    }
}

object *engine_wrapper_new(object *owner, const char *type) {
    return (object *)object_new(gensym("nobox"), gensym("jaudiowrapper"), owner, gensym(type));
}

void engine_wrapper_free(object *wrapper) { object_free(wrapper); }

/* Returns -1 if the list object cannot be made, and otherwise the full count, even when the joined
   text was cut short. */
long engine_types(char *joined, long size) {
    object *list = (object *)object_new(gensym("nobox"), gensym("jaw_typelist"));
    symbol **names = NULL;
    long count = 0;
    if (!list)
        return -1;
    object_method(list, gensym("gettypes"), &names, &count);
    /* The names are copied while the list object is still alive, and their array is not freed
       here. */
    join(names, count, joined, size);
    object_free(list);
    return count;
}

long engine_names(object *wrapper, const char *selector, long output, char *joined, long size,
                  int *untouched) {
    /* The buffer's address serves only as a marker that no real answer would equal; it is never
       read as an array of symbols. */
    symbol **sentinel = (symbol **)(void *)joined;
    symbol **names = sentinel;
    long count = -1;
    /* A negative output means that the message takes no output index, so the argument is left out
       altogether. */
    if (output >= 0)
        object_method(wrapper, gensym(selector), (void *)output, &names, &count);
    else
        object_method(wrapper, gensym(selector), &names, &count);
    *untouched = names == sentinel;
    joined[0] = 0;
    if (names != sentinel) {
        join(names, count, joined, size);
        sysmem_freeptr(names);
    }
    return count;
}

/* Copies at most `most` rates but returns the count reported: 6 rates with room for 4 copies 4 and
   returns 6. A count of -1 means none was written. */
long engine_rates(object *wrapper, double *rates, long most, int *untouched) {
    double sentinel = 0;
    double *got = &sentinel;
    long count = -1;
    object_method(wrapper, gensym("getsamplerates"), &got, &count);
    *untouched = got == &sentinel;
    if (got != &sentinel) {
        for (long i = 0; i < count && i < most; ++i)
            rates[i] = got[i];
        sysmem_freeptr(got);
    }
    return count;
}

/* Follows the same pattern as engine_rates, with long values. */
long engine_sizes(object *wrapper, long *sizes, long most, int *untouched) {
    long sentinel = 0;
    long *got = &sentinel;
    long count = -1;
    object_method(wrapper, gensym("getvectorsizes"), &got, &count);
    *untouched = got == &sentinel;
    if (got != &sentinel) {
        for (long i = 0; i < count && i < most; ++i)
            sizes[i] = got[i];
        sysmem_freeptr(got);
    }
    return count;
}

/* The integer travels in a pointer-sized argument ahead of the result's address. An answer of -1
   can also mean that nothing was written. */
long engine_query(object *wrapper, const char *selector, int has_argument, long argument) {
    long answer = -1;
    if (has_argument)
        object_method(wrapper, gensym(selector), (void *)argument, &answer);
    else
        object_method(wrapper, gensym(selector), &answer);
    return answer;
}

double engine_defaultrate(object *wrapper) {
    double rate = -1;
    object_method(wrapper, gensym("getdefaultsamplerate"), &rate);
    return rate;
}

void engine_send(object *wrapper, const char *selector, long value) {
    object_method(wrapper, gensym(selector), (void *)value);
}

/* A null name is passed on as a null symbol instead of being looked up. */
void engine_createdevice(object *wrapper, const char *input, const char *output) {
    object_method(wrapper, gensym("createdevice"), input ? gensym(input) : NULL,
                  output ? gensym(output) : NULL);
}

void engine_install(object *wrapper, engine_iofn io, engine_hardwarefn hardware) {
    object_method(wrapper, gensym("setiocallback"), (void *)io);
    object_method(wrapper, gensym("sethardwarecallback"), (void *)hardware);
}

/* Replaces the audio callback alone and sends nothing about the hardware one. */
void engine_setio(object *wrapper, engine_iofn io) {
    object_method(wrapper, gensym("setiocallback"), (void *)io);
}
