/*
** objects/lists/trigger.cpp
** The "trigger" object (also "t"): fans one input out of every outlet,
** rightmost first, each outlet sending it in the form its argument names:
** a constant, an int, a float, a bang, the input as it came, or a symbol
** of its own.
*/
#include "core/messaging/dispatch.h"
#include "objects/objects_entries.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>

namespace {

// Turns each typed argument into an Element once, when the object is made, so that later input
// needs only a switch on its Kind. Every input handler wraps what arrived in an Input and passes
// it to fan_out, which walks the elements from the last to the first and lets each send its own
// form through its own outlet. Lists and messages are first copied by with_copy, while a single
// number travels in an atom on the handler's stack. The class must be registered by
// trigger_initclass before trigger_new can allocate from it.
enum class Kind : unsigned char {
    ConstantInt,
    ConstantFloat,
    ConstantSymbol,
    Int,
    Float,
    Bang,
    List,    // "l"
    Message, // "s"
    Pass,    // "#" and a digit
};

// One outlet and what it sends. The constant is read only for the three Constant kinds, and out
// stays null until trigger_new makes the outlets in a second pass.
struct Element {
    Kind kind;
    atom constant;
    outlet *out;
};

// The object owns the elements array, which holds exactly count entries and is released by
// trigger_free.
struct Trigger {
    object ob;
    qlong count;
    Element *elements; // from the left
    bool only_bangs;   // every element a "b": the input does not matter
};

// What came in. A bang and a message without arguments carry no atoms.
struct Input {
    // The Int and Float forms must come with one atom, since send_as_is reads argv[0] for them
    // without looking at argc. The atoms are borrowed and need to live only until fan_out returns.
    enum { Bang, Int, Float, List, Message } form;
    symbol *selector;
    qlong argc;
    atom *argv;
};

// Stays null until make_trigger_class has finished registering the class.
qorclass *s_trigger_class = nullptr;

// Only the first atom counts: the list "5 6" gives 5, and a list that starts with a symbol gives
// 0. A message gives 0 even when its first argument is a number, so "foo 5" is not read as 5.
qlong input_int(const Input &in) {
    if (in.form == Input::Bang || in.form == Input::Message || in.argc < 1)
        return 0;
    const atom &a = in.argv[0];
    return a.a_type == ATOM_LONG ? a.a_w.w_long
           : a.a_type == ATOM_FLOAT ? qor::truncate_float(a.a_w.w_float)
                                    : 0;
}

// Follows the same rules as input_int, but widens an int to a double instead of truncating a
// float.
double input_float(const Input &in) {
    if (in.form == Input::Bang || in.form == Input::Message || in.argc < 1)
        return 0.0;
    const atom &a = in.argv[0];
    return a.a_type == ATOM_FLOAT ? a.a_w.w_float
           : a.a_type == ATOM_LONG ? double(a.a_w.w_long)
                                   : 0.0;
}

// The input as it came: numbers as numbers, a list as a list, a message
// as itself, and never a message without a selector.
void send_as_is(outlet *out, const Input &in) {
    switch (in.form) {
    case Input::Bang:
        outlet_bang(out);
        break;
    case Input::Int:
        outlet_int(out, in.argv[0].a_w.w_long);
        break;
    case Input::Float:
        outlet_float(out, in.argv[0].a_w.w_float);
        break;
    case Input::List:
        outlet_list(out, gensym("list"), in.argc, in.argv);
        break;
    case Input::Message:
        outlet_anything(out, in.selector, in.argc, in.argc ? in.argv : nullptr);
        break;
    }
}

// A number, or a list that starts with one, passes as that number.
void send_passed(outlet *out, const Input &in) {
    const bool numbered = in.form == Input::Int || in.form == Input::Float || in.form == Input::List;
    // Zero stands for an input that cannot pass as a number, which sends bangs and messages on to
    // send_as_is.
    const short first = numbered && in.argc > 0 ? in.argv[0].a_type : short(0);
    // The rest of a list is dropped here: "3 4 5" leaves as the int 3, while "a 4 5" falls through
    // and leaves as the whole list.
    if (first == ATOM_LONG)
        outlet_int(out, in.argv[0].a_w.w_long);
    else if (first == ATOM_FLOAT)
        outlet_float(out, in.argv[0].a_w.w_float);
    else
        send_as_is(out, in);
}

// Constants and bangs ignore the input; the other kinds derive their output from it. List and
// Message behave alike here and differ only in the text that assistance shows.
void send_element(const Element &e, const Input &in) {
    switch (e.kind) {
    case Kind::Bang:
        outlet_bang(e.out);
        break;
    case Kind::ConstantInt:
        outlet_int(e.out, e.constant.a_w.w_long);
        break;
    case Kind::ConstantFloat:
        outlet_float(e.out, e.constant.a_w.w_float);
        break;
    case Kind::ConstantSymbol:
        outlet_anything(e.out, e.constant.a_w.w_sym, 0, nullptr);
        break;
    case Kind::Int:
        outlet_int(e.out, input_int(in));
        break;
    case Kind::Float:
        outlet_float(e.out, input_float(in));
        break;
    case Kind::List:
    case Kind::Message:
        send_as_is(e.out, in);
        break;
    case Kind::Pass:
        send_passed(e.out, in);
        break;
    }
}

void fan_out(Trigger *x, const Input &in) {
    // With bangs alone there is nothing to derive from the input, so the switch for each element
    // is skipped. The order stays right to left, as in the general loop.
    if (x->only_bangs) {
        for (qlong i = x->count - 1; i >= 0; i--)
            outlet_bang(x->elements[i].out);
        return;
    }
    for (qlong i = x->count - 1; i >= 0; i--)
        send_element(x->elements[i], in);
}

void trigger_bang(Trigger *x) { fan_out(x, {Input::Bang, nullptr, 0, nullptr}); }

void trigger_int(Trigger *x, qlong n) {
    // The atom may live on the stack because fan_out has sent to every outlet before this handler
    // returns.
    atom a;
    atom_setlong(&a, n);
    fan_out(x, {Input::Int, nullptr, 1, &a});
}

void trigger_float(Trigger *x, double f) {
    atom a;
    atom_setfloat(&a, f);
    fan_out(x, {Input::Float, nullptr, 1, &a});
}

// Every outlet gets the same atoms, whatever an earlier receiver does to
// the array it was handed.
template <typename Send> void with_copy(Trigger *x, qlong argc, const atom *argv, Send send) {
    atom local[16];
    std::unique_ptr<atom[]> heap;
    atom *atoms = local;
    // Up to 16 atoms fit in the local array; a longer input, such as 17 atoms, takes the heap
    // array, which is released when this function returns, after send is done.
    if (argc > qlong(std::size(local))) {
        heap.reset(new (std::nothrow) atom[size_t(argc)]);
        atoms = heap.get();
        // Without memory for the copy nothing is sent at all, rather than a shortened list.
        if (!atoms) {
            object_error(x, "out of memory");
            return;
        }
    }
    if (argc > 0)
        std::memcpy(atoms, argv, sizeof(atom) * size_t(argc));
    send(atoms);
}

void trigger_list(Trigger *x, symbol *, qlong argc, atom *argv) {
    // An empty list produces no output, not even from bang or constant elements.
    if (argc <= 0)
        return;
    with_copy(x, argc, argv, [&](atom *atoms) { fan_out(x, {Input::List, nullptr, argc, atoms}); });
}

// Unlike a list, a message without arguments still goes out, because its selector is content in
// itself.
void trigger_anything(Trigger *x, symbol *s, qlong argc, atom *argv) {
    if (argc < 0)
        argc = 0;
    with_copy(x, argc, argv,
              [&](atom *atoms) { fan_out(x, {Input::Message, s, argc, atoms}); });
}

// The text assistance gives a kind after the order of its outlet.
void kind_text(const Element &e, char *text, size_t size) {
    switch (e.kind) {
    case Kind::ConstantInt:
        std::snprintf(text, size, "%lld", static_cast<long long>(e.constant.a_w.w_long));
        break;
    case Kind::ConstantFloat:
        std::snprintf(text, size, "%f", e.constant.a_w.w_float);
        break;
    case Kind::ConstantSymbol:
        std::snprintf(text, size, "%s", e.constant.a_w.w_sym->name);
        break;
    default: {
        // Indexed by the value of Kind, so the order here must match the enum. The first three
        // entries are blanks for the constants, which the cases above have handled; Int is 3 and
        // lands on "int".
        static constexpr const char *names[] = {"", "", "", "int", "float",
                                                "bang", "list", "symbol", "anything"};
        std::snprintf(text, size, "%s", names[static_cast<int>(e.kind)]);
        break;
    }
    }
}

void trigger_assist(Trigger *x, void *, qlong io, qlong n, char *s) {
    if (!s)
        return;
    if (io == qor::objects::kAssistInlet && n == 0) {
        std::snprintf(s, 512, "Message to be Fanned to Multiple Outputs");
    } else if (io == qor::objects::kAssistOutlet && n >= 0 && n < x->count) {
        char kind[256];
        kind_text(x->elements[n], kind, sizeof kind);
        // Counts from the right, as the outlets fire: with three outlets the rightmost, n = 2,
        // reads 1 and the leftmost, n = 0, reads 3.
        std::snprintf(s, 512, "Output Order %lld (%s)", static_cast<long long>(x->count - n), kind);
    }
}

// One-letter arguments name kinds; every other symbol is a constant.
Element element_from(const atom &a) {
    // The fallback for an atom that is neither a number nor a usable symbol is the constant int 0.
    Element e{Kind::ConstantInt, {}, nullptr};
    atom_setlong(&e.constant, 0);
    if (a.a_type == ATOM_LONG) {
        atom_setlong(&e.constant, a.a_w.w_long);
        return e;
    }
    if (a.a_type == ATOM_FLOAT) {
        e.kind = Kind::ConstantFloat;
        atom_setfloat(&e.constant, a.a_w.w_float);
        return e;
    }
    if (a.a_type != ATOM_SYM || !a.a_w.w_sym)
        return e;
    const char *name = a.a_w.w_sym->name;
    // Only names of exactly one character are looked up, so "int" or "bang" spelled out becomes a
    // constant symbol, and so does a single letter outside the five.
    if (name[0] && !name[1]) {
        switch (name[0]) {
        case 'i': e.kind = Kind::Int; return e;
        case 'f': e.kind = Kind::Float; return e;
        case 'b': e.kind = Kind::Bang; return e;
        case 'l': e.kind = Kind::List; return e;
        case 's': e.kind = Kind::Message; return e;
        default: break;
        }
    }
    // Only the first two characters are tested, so "#1" and "#12" both pass the input on.
    if (name[0] == '#' && name[1] >= '0' && name[1] <= '9') {
        e.kind = Kind::Pass;
        return e;
    }
    e.kind = Kind::ConstantSymbol;
    atom_setsym(&e.constant, a.a_w.w_sym);
    return e;
}

// The type the outlet is created with. Null is used for the List, Message and Pass kinds, whose
// output may take several forms.
const char *outlet_type(const Element &e) {
    switch (e.kind) {
    case Kind::ConstantInt:
    case Kind::Int:
        return "int";
    case Kind::ConstantFloat:
    case Kind::Float:
        return "float";
    case Kind::Bang:
        return "bang";
    case Kind::ConstantSymbol: {
        const char *name = e.constant.a_w.w_sym->name;
        // A constant symbol names its own message as the outlet's type, except that names
        // beginning with "get" leave the outlet untyped.
        return std::strncmp(name, "get", 3) == 0 ? nullptr : name;
    }
    default:
        return nullptr;
    }
}

// Also runs for an object whose elements could not be allocated, where deleting the null pointer
// does nothing.
void trigger_free(Trigger *x) {
    delete[] x->elements;
    x->elements = nullptr;
}

void *trigger_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Trigger *>(object_alloc(s_trigger_class));
    if (!x)
        return nullptr;
    x->count = argc > 0 ? argc : 2;
    x->elements = new (std::nothrow) Element[size_t(x->count)];
    if (!x->elements) {
        object_error(gensym("#B")->thing, "out of memory");
        object_free(x);
        return nullptr;
    }
    // Starts true and is cleared by the first element that is not a bang; "b b i" ends up false.
    x->only_bangs = true;
    for (qlong i = 0; i < x->count; i++) {
        // The indexes reach past argc only when there were no arguments, which gives two Int
        // elements.
        x->elements[i] = i < argc ? element_from(argv[i]) : Element{Kind::Int, {}, nullptr};
        x->only_bangs = x->only_bangs && x->elements[i].kind == Kind::Bang;
    }
    // Each outlet goes first: the rightmost is made first. Without
    // arguments the two int outlets take anything.
    for (qlong i = x->count - 1; i >= 0; i--)
        x->elements[i].out = outlet_new(x, argc > 0 ? outlet_type(x->elements[i]) : nullptr);
    return x;
}

void make_trigger_class() {
    qorclass *c = class_new("trigger", qor::as_method(trigger_new), qor::as_method(trigger_free),
                            sizeof(Trigger), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(trigger_bang), "bang", 0);
    class_addmethod(c, qor::as_method(trigger_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(trigger_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(trigger_list), "list", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(trigger_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(trigger_assist), "assist", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    class_alias(c, gensym("t"));
    // Set last, so the pointer is never visible before the methods and the alias "t" are in place.
    s_trigger_class = c;
}

} // namespace

// May be called repeatedly; call_once lets the class be built a single time, even with calls from
// several threads.
void trigger_initclass() {
    static std::once_flag once;
    std::call_once(once, make_trigger_class);
}
