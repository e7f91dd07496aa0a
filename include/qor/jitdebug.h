/*
** qor/jitdebug.h
** The published debugger interface for code compiled at run time: a
** debugger sets a breakpoint on __jit_debug_register_code and reads
** __jit_debug_descriptor when it is hit. Plug-ins that compile code
** announce it through jitdebugcallback.
*/
#ifndef QOR_JITDEBUG_H
#define QOR_JITDEBUG_H

#include "qor/types.h"

#include <stdint.h>

QOR_BEGIN_DECLS

struct jit_code_entry {
    struct jit_code_entry *next_entry;
    struct jit_code_entry *prev_entry;
    const char *symfile_addr;
    uint64_t symfile_size;
};

/* Actions of the descriptor. */
enum { JIT_NOACTION = 0, JIT_REGISTER_FN = 1, JIT_UNREGISTER_FN = 2 };

struct jit_descriptor {
    uint32_t version;
    uint32_t action_flag;
    struct jit_code_entry *relevant_entry;
    struct jit_code_entry *first_entry;
};

/* Version 1, no action and no entries at load. */
QOR_API extern struct jit_descriptor __jit_debug_descriptor;
/* Empty and never inlined: the debugger's breakpoint. */
QOR_API void __jit_debug_register_code(void);

/* Copies the image into the descriptor and calls the breakpoint routine;
   answers the image's first word. */
QOR_API qlong jitdebugcallback(struct jit_descriptor image);

QOR_END_DECLS

#endif
