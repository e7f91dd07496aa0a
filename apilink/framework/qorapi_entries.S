/*
** apilink/framework/qorapi_entries.S
** The framework's entries, one per name of the slot list: the function
** of that name, which jumps through its slot so that the program's
** function receives the registers and the stack exactly as the caller
** left them (any signature, variadic ones too); the setter "fset_<name>"
** that fills the slot; and, until it is filled, a trap that ends the
** process naming the function.
**
** A name handed over twice (QOR_SLOT_AGAIN) is defined once. The setters
** lie together in a section of their own, in the list's order, so that
** the program's link, which calls them one after the other, walks them
** as one block.
*/

#if defined(__x86_64__)

#define QOR_ENTRY(name)                                                        \
    .text;                                                                     \
    .p2align 4;                                                                \
    .globl name;                                                               \
    .type name, @function;                                                     \
name:                                                                          \
    jmp *qorapi_slot_##name(%rip);                                             \
    .size name, .-name;                                                        \
    .section .text.qorapi_setters, "ax", @progbits;                            \
    .p2align 3;                                                                \
    .globl fset_##name;                                                        \
    .type fset_##name, @function;                                              \
fset_##name:                                                                   \
    movq %rdi, qorapi_slot_##name(%rip);                                       \
    ret;                                                                       \
    .size fset_##name, .-fset_##name;                                          \
    .section .text.qorapi_traps, "ax", @progbits;                              \
qorapi_trap_##name:                                                            \
    leaq qorapi_name_##name(%rip), %rdi;                                       \
    jmp qorapi_unfilled;                                                       \
    .data;                                                                     \
    .p2align 3;                                                                \
qorapi_slot_##name:                                                            \
    .quad qorapi_trap_##name;                                                  \
    .section .rodata.qorapi_names, "a", @progbits;                             \
qorapi_name_##name:                                                            \
    .asciz #name;

#elif defined(__aarch64__)

/* x16 is the scratch register the calling convention leaves to veneers
   between a call and its callee. */
#define QOR_ENTRY(name)                                                        \
    .text;                                                                     \
    .p2align 4;                                                                \
    .globl name;                                                               \
    .type name, %function;                                                     \
name:                                                                          \
    adrp x16, qorapi_slot_##name;                                              \
    ldr x16, [x16, :lo12:qorapi_slot_##name];                                  \
    br x16;                                                                    \
    .size name, .-name;                                                        \
    .section .text.qorapi_setters, "ax", %progbits;                            \
    .p2align 2;                                                                \
    .globl fset_##name;                                                        \
    .type fset_##name, %function;                                              \
fset_##name:                                                                   \
    adrp x16, qorapi_slot_##name;                                              \
    str x0, [x16, :lo12:qorapi_slot_##name];                                   \
    ret;                                                                       \
    .size fset_##name, .-fset_##name;                                          \
    .section .text.qorapi_traps, "ax", %progbits;                              \
qorapi_trap_##name:                                                            \
    adrp x0, qorapi_name_##name;                                               \
    add x0, x0, :lo12:qorapi_name_##name;                                      \
    b qorapi_unfilled;                                                         \
    .data;                                                                     \
    .p2align 3;                                                                \
qorapi_slot_##name:                                                            \
    .xword qorapi_trap_##name;                                                 \
    .section .rodata.qorapi_names, "a", %progbits;                             \
qorapi_name_##name:                                                            \
    .asciz #name;

#else
#error "the framework's entries are written for x86-64 and aarch64"
#endif

    .hidden qorapi_unfilled

#define QOR_GROUP(number, name, count)
#define QOR_SLOT(name) QOR_ENTRY(name)
#define QOR_SLOT_AGAIN(name)
#define QOR_GROUP_END(number, name)
#include "apilink/slots.def"

    .section .note.GNU-stack, "", %progbits
