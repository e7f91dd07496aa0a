// Compiles arbitrary text as an expression, directly and as the atoms a
// box would hand over (cut to 255 characters), and evaluates whatever
// compiles with argument values chosen by the input (the 64-bit limits,
// -1, NaN, infinities) against a small table named "t": nothing may crash,
// read outside the table or trap on integer arithmetic.
#include "objects/expr/expr_compile.h"
#include "support/class_helpers.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/expr.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

struct FuzzTable {
    object ob;
    qlong *values;
    qlong count;
};

void fuzz_gettabhandle(FuzzTable *x, qlong ***out) { *out = &x->values; }
void fuzz_getsize(FuzzTable *x, qlong *out) { *out = x->count; }

qlong g_values[3] = {std::numeric_limits<qlong>::min(), -1, std::numeric_limits<qlong>::max()};

void bind_table() {
    static bool done = [] {
        qorclass *k = class_new("tabledata", nullptr, nullptr, sizeof(FuzzTable), nullptr, 0);
        class_addmethod(k, qor::test::M(fuzz_gettabhandle), "gettabhandle", ATOM_CANT, 0);
        class_addmethod(k, qor::test::M(fuzz_getsize), "getsize", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        auto *t = static_cast<FuzzTable *>(object_alloc(k));
        t->values = g_values;
        t->count = 3;
        gensym("t")->thing = &t->ob;
        return true;
    }();
    (void)done;
}

const qlong kInts[8] = {0, 1, -1, 7, std::numeric_limits<qlong>::min(), std::numeric_limits<qlong>::max(), 2, 64};
const double kFloats[8] = {0.0, -0.0, 0.5, -1.5, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(), -1e300, 3.0};

// The argument atoms the first bytes choose, one per argument.
void arguments(const uint8_t *choice, atom *args, const atom *kinds) {
    for (int i = 0; i < EXPR_MAX_ARGS; i++) {
        const uint8_t c = choice[i];
        if (kinds[i].a_type == EXPR_ARG_FLOAT)
            atom_setfloat(&args[i], kFloats[c & 7]);
        else if (kinds[i].a_type == EXPR_ARG_SYMBOL)
            atom_setsym(&args[i], (c & 1) ? gensym("t") : gensym("nosuch"));
        else
            atom_setlong(&args[i], kInts[c & 7]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < EXPR_MAX_ARGS || size > 1024 + EXPR_MAX_ARGS)
        return 0;
    bind_table();
    const uint8_t *choice = data;
    const std::string text(reinterpret_cast<const char *>(data + EXPR_MAX_ARGS), size - EXPR_MAX_ARGS);

    // Directly, as far as the first zero byte.
    if (qor::expr::Expr *x = qor::expr::expr_alloc()) {
        if (qor::expr::ex_new(x, text.c_str()) == 0)
            qor::expr::ex_evaluate(x);
        object_free(x);
    }

    // As a box's atoms.
    qlong argc = 0;
    atom *argv = nullptr;
    if (atom_setparse(&argc, &argv, text.c_str()) != QERR_NONE)
        return 0;
    atom kinds[EXPR_MAX_ARGS];
    if (void *x = expr_new(argc, argv, kinds)) {
        atom args[EXPR_MAX_ARGS];
        arguments(choice, args, kinds);
        atom result;
        expr_eval(x, EXPR_MAX_ARGS, args, &result);
        expr_eval(x, choice[0] % EXPR_MAX_ARGS, args, &result);
        object_free(x);
    }
    sysmem_freeptr(argv);
    return 0;
}
