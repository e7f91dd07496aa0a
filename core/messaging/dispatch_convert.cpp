/*
** core/messaging/dispatch_convert.cpp
** Converting message atoms to the argument types a method declared:
** numbers between long and float, "#"-symbols (unfilled "#1" arguments) to
** zero, symbols to the objects bound to them, and defaults for the
** defaulted types. The result codes tell extra, missing and bad arguments.
*/
#include "core/messaging/dispatch.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cmath>

namespace qor {
namespace {

constexpr int kDeclaredMax = 8;

// From index 8 on the answer is ATOM_NONE, so a method that declares all eight types needs no end
// mark. The unsigned cast keeps type codes above 127 from turning negative.
int declared_type(const messlist *m, qlong i) {
    return i < kDeclaredMax ? static_cast<unsigned char>(m->m_type[i]) : int{ATOM_NONE};
}

// Just the first character is tested, so "#1" and "#abc" both count as unfilled.
bool is_placeholder(const atom &a) {
    return a.a_type == ATOM_SYM && a.a_w.w_sym && a.a_w.w_sym->name[0] == '#';
}

void set_long(atom &a, qlong v) {
    a.a_type = ATOM_LONG;
    a.a_w.w_long = v;
}

void set_float(atom &a, double v) {
    a.a_type = ATOM_FLOAT;
    a.a_w.w_float = v;
}

// 7.9 becomes 7, -7.9 becomes -7 and the symbol "#1" becomes 0. Other symbols, and objects, are
// bad arguments.
qerr convert_long(const atom &in, atom &out) {
    if (in.a_type == ATOM_LONG)
        set_long(out, in.a_w.w_long);
    else if (in.a_type == ATOM_FLOAT)
        set_long(out, truncate_float(in.a_w.w_float));
    else if (is_placeholder(in))
        set_long(out, 0);
    else
        return TYPED_BADARGS;
    return TYPED_OK;
}

qerr convert_float(const atom &in, atom &out) {
    if (in.a_type == ATOM_LONG)
        set_float(out, static_cast<double>(in.a_w.w_long));
    else if (in.a_type == ATOM_FLOAT)
        set_float(out, in.a_w.w_float);
    else if (is_placeholder(in))
        set_float(out, 0.0);
    else
        return TYPED_BADARGS;
    return TYPED_OK;
}

qerr convert_object(const atom &in, atom &out) {
    if (in.a_type == ATOM_OBJ) {
        out = in;
        return TYPED_OK;
    }
    if (in.a_type != ATOM_SYM || !in.a_w.w_sym)
        return TYPED_BADARGS;
    symbol *s = in.a_w.w_sym;
    // Tested before object_isnogood so that a name bound to nothing gets its own message, apart
    // from a name bound to something that is no longer a valid object.
    if (!s->thing) {
        dispatch_post(POST_KIND_ERROR, nullptr, "%s: no such object", s->name);
        return TYPED_BADARGS;
    }
    if (object_isnogood(s->thing)) {
        dispatch_post(POST_KIND_BUG, nullptr, "%s: garbage object", s->name);
        return TYPED_BADARGS;
    }
    out.a_type = ATOM_OBJ;
    out.a_w.w_obj = s->thing;
    return TYPED_OK;
}

// A defaulted type converts a given atom just like its plain type. The default matters when the
// argument is absent, which typedmess_checkandconverttypes handles.
qerr convert(int type, const atom &in, atom &out) {
    switch (type) {
    case ATOM_LONG:
    case ATOM_DEFLONG:
        return convert_long(in, out);
    case ATOM_FLOAT:
    case ATOM_DEFFLOAT:
        return convert_float(in, out);
    case ATOM_SYM:
    case ATOM_DEFSYM:
        if (in.a_type != ATOM_SYM)
            return TYPED_BADARGS;
        out = in;
        return TYPED_OK;
    case ATOM_OBJ:
        return convert_object(in, out);
    default:
        dispatch_post(POST_KIND_BUG, nullptr, "unknown message argument type");
        return TYPED_BADARGS;
    }
}

} // namespace

qlong truncate_float(double v) {
    // NaN must go first: it fails both comparisons below and would reach the cast.
    if (std::isnan(v))
        return 0;
    // The literal rounds to 2^63 as a double, one more than the largest long, so >= is needed to
    // catch the first value that does not fit.
    if (v >= 9223372036854775807.0)
        return INT64_MAX;
    if (v <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<qlong>(v);
}

} // namespace qor

using namespace qor;

extern "C" {

// Converts the given arguments, then fills in what was declared but not given. With types long and
// defaulted float, the single argument 3 gives 3 and 0.0 and a count of 2. outargv needs nine
// slots: eight values, and the end mark written when a ninth argument is passed.
qerr typedmess_checkandconverttypes(messlist *m, qlong argc, atom *argv, qlong *outargc,
                                    atom *outargv) {
    qlong i = 0;
    if (!argv)
        argc = 0;
    for (; i < argc; i++) {
        int type = declared_type(m, i);
        if (type == ATOM_NONE) {
            *outargc = i;
            outargv[i].a_type = ATOM_NONE;
            return TYPED_EXTRAARGS;
        }
        if (qerr err = convert(type, argv[i], outargv[i]); err != TYPED_OK) {
            *outargc = i;
            // The count left in outargc is also the index of the argument that failed; those
            // before it are already converted.
            return err;
        }
    }
    // Continues at the first argument not given. The loop ends by index 8 at the latest, where
    // declared_type reports ATOM_NONE; a type without a default ends it earlier as missing.
    for (;; i++) {
        switch (declared_type(m, i)) {
        case ATOM_NONE:
            *outargc = i;
            return TYPED_OK;
        case ATOM_DEFLONG:
            set_long(outargv[i], 0);
            break;
        case ATOM_DEFFLOAT:
            set_float(outargv[i], 0.0);
            break;
        case ATOM_DEFSYM:
            outargv[i].a_type = ATOM_SYM;
            outargv[i].a_w.w_sym = gensym("");
            break;
        default:
            *outargc = i;
            return TYPED_MISSINGARGS;
        }
    }
}

} // extern "C"
