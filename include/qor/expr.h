/*
** qor/expr.h
** Infix expressions for external objects: compile atoms such as
** "$i1 * 2 + sin($f2)" once, then evaluate them as often as values
** arrive. The compiled object is an ordinary object of class "expr",
** freed with object_free. Compiling is safe from any thread; one
** expression is evaluated by one thread at a time.
*/
#ifndef QOR_EXPR_H
#define QOR_EXPR_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* What a token holds. The numbers appear in the language's messages. */
enum {
    EXPR_END = 0,            /* end of a sequence */
    EXPR_INT = 1,            /* 64-bit integer */
    EXPR_FLOAT = 2,          /* double */
    EXPR_OPERATOR = 3,       /* precedence * 65536 + operator number */
    EXPR_NAME = 4,           /* a bare name, while compiling */
    EXPR_TABLE = 5,          /* element of the table named by the symbol */
    EXPR_FUNCTION = 6,       /* call of a built-in function */
    EXPR_SYMBOL = 7,         /* a name in double quotes */
    EXPR_SYMBOL_VALUE = 8,   /* "$sN": the symbol held by argument N */
    EXPR_PAREN_GROUP = 9,    /* ( ... ), while compiling */
    EXPR_BRACKET_GROUP = 16, /* [ ... ], while compiling */
    EXPR_INLET_INT = 17,     /* $iN */
    EXPR_INLET_FLOAT = 18,   /* $fN */
    EXPR_INLET_SYMBOL = 19,  /* $sN[...]: element of the table it names */
    EXPR_INLET_SIGNAL = 20   /* $~N */
};

/* The kinds expr_new reports for each of the nine arguments. */
enum {
    EXPR_ARG_UNUSED = 0,
    EXPR_ARG_INT = 1,
    EXPR_ARG_FLOAT = 2,
    EXPR_ARG_SYMBOL = 3,
    EXPR_ARG_SIGNAL = 4
};

#define EXPR_MAX_ARGS 9

/* Two 64-bit words: a value and its kind. */
typedef struct expr_token {
    union {
        int64_t v_int;
        double v_float;
        symbol *v_sym;
        void *v_ptr;
    } value;
    int64_t kind;
} expr_token;

/* Compiles the atoms' text. Null, after posting "bad expression ...",
   when it does not compile; otherwise the expression, and the kind of
   each argument (EXPR_ARG_...) in the type field of kinds[0..8] (nine
   atoms; their values are left alone). */
QOR_API void *expr_new(qlong argc, atom *argv, atom *kinds);
/* Evaluates with argument i taken from argv[i] when its type suits the
   argument's kind; arguments from argc on are 0. 1 with the result in
   *result (a long, a float, a symbol or an empty atom), else 0 and the
   result left as it was. */
QOR_API qlong expr_eval(void *expression, qlong argc, atom *argv, atom *result);

QOR_END_DECLS

#endif
