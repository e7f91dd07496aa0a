/*
** tests/include/expr_client.c
** An external object's use of expressions in plain C, built against the
** public headers and linked with libqor as a plug-in would be: compile
** atoms, read the argument kinds, evaluate with atoms, and be refused
** for something that is no expression.
*/
#include "qor/atom.h"
#include "qor/expr.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysinfo.h"
#include "qor/systhread.h"
#include "qor/sysmem.h"

#include <stdio.h>

static int failures = 0;

static void expect(int ok, const char *what) {
    if (!ok) {
        printf("FAIL: %s\n", what);
        failures++;
    }
}

int main(void) {
    sysinfo_acquire();
    systhread_init();
    mess_init();
    utils_init();
    obex_init();

    atom text[5];
    atom_setsym(&text[0], gensym("$i1"));
    atom_setsym(&text[1], gensym("*"));
    atom_setlong(&text[2], 3);
    atom_setsym(&text[3], gensym("+"));
    atom_setsym(&text[4], gensym("$f2"));
    atom kinds[EXPR_MAX_ARGS];
    void *x = expr_new(5, text, kinds);
    expect(x != NULL, "expr_new compiles \"$i1 * 3 + $f2\"");
    if (!x)
        return 1;
    expect(kinds[0].a_type == EXPR_ARG_INT, "argument 1 is an integer");
    expect(kinds[1].a_type == EXPR_ARG_FLOAT, "argument 2 is a float");
    expect(kinds[2].a_type == EXPR_ARG_UNUSED, "argument 3 is unused");

    atom args[2];
    atom_setlong(&args[0], 4);
    atom_setfloat(&args[1], 0.5);
    atom result;
    atom_setlong(&result, 0);
    expect(expr_eval(x, 2, args, &result) == 1, "expr_eval succeeds");
    expect(result.a_type == ATOM_FLOAT && result.a_w.w_float == 12.5, "4 * 3 + 0.5 is 12.5");

    atom_setlong(&result, 99);
    expect(expr_eval(NULL, 0, NULL, &result) == 0, "no expression is refused");
    expect(result.a_type == ATOM_LONG && result.a_w.w_long == 99, "a refusal leaves the result");

    atom bad[2];
    atom_setsym(&bad[0], gensym("$i1"));
    atom_setsym(&bad[1], gensym("+"));
    expect(expr_new(2, bad, kinds) == NULL, "an incomplete text makes nothing");

    object_free(x);
    if (failures == 0)
        printf("expr client: all passed\n");
    return failures ? 1 : 0;
}
