/*
** core/classes/subclass_tester.cpp
** The diagnostic classes "obex_tester" and "obex_tester_subclass": objects
** that post what they receive, answer typed calls, run a long computation
** as a background task's body, and carry an attribute of each storage kind
** with sticky categories and defaults. The subclass overrides "int" to
** call up to its superclass's version first.
*/
#include "core/objects/object_internal.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/subclass.h"
#include "qor/symbol.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace qor {
namespace {

// Builds two test classes and the handlers behind their messages, many of which only post what
// arrived. The base class is made first: its methods, then marks on one of them, then its
// attributes, then registration. The derived class inherits from it through class_subclass and
// replaces one method. Instances of both come from the same base constructor, which allocates
// through the class pointers kept here, so those must be set before an object is made.
struct ObexTester {
    object ob;
    void *obex;
    char c;
    qlong l;
    double f;
    symbol *s;
    atom a;
    qlong longs[4];
    qlong longcount;
};

struct ObexTesterSubclass {
    // Must stay first: the inherited handlers take an ObexTester pointer, and the inherited
    // attributes use offsets counted from the start of ObexTester.
    ObexTester base;
    qlong fakebangs;
};

qorclass *tester_class = nullptr;
qorclass *tester_subclass = nullptr;

constexpr qlong kTaskSteps = 100000000;

const char *name_of(symbol *s) { return s && s->name ? s->name : ""; }

// During a subclass construction object_alloc gives an instance of obex_tester_subclass, although
// tester_class is named here, because class_super_construct has put that class in the inheritance
// slot.
void *tester_new(symbol *, qlong argc, atom *argv) {
    auto x = static_cast<ObexTester *>(object_alloc(tester_class));
    if (x)
        attr_args_process(x, argc, argv);
    return x;
}

void tester_free(ObexTester *) {}

void tester_bang(ObexTester *x) { object_post(x, "bang"); }

void tester_int(ObexTester *x, qlong n) { object_post(x, "int %lld", static_cast<long long>(n)); }

void tester_float(ObexTester *x, double f) { object_post(x, "float %f", f); }

void tester_symbol(ObexTester *x, symbol *s) { object_post(x, "symbol %s", name_of(s)); }

void tester_anything(ObexTester *x, symbol *s, qlong argc, atom *) {
    object_post(x, "anything %s with %lld arguments", name_of(s), static_cast<long long>(argc));
}

void tester_gimme(ObexTester *x, symbol *s, qlong argc, atom *) {
    object_post(x, "gimme %s with %lld arguments", name_of(s), static_cast<long long>(argc));
}

void tester_cant(ObexTester *x) { object_post(x, "cant"); }

void tester_hidden(ObexTester *x, symbol *s, qlong, atom *) {
    object_post(x, "myhiddenmess %s", name_of(s));
}

void tester_notify(ObexTester *x, symbol *s, symbol *msg, void *, void *) {
    object_post(x, "notify %s from %s", name_of(msg), name_of(s));
}

// Answers through rv with the square of the first argument, or -1 when there is none: 5 gives 25.
// The return value is an error code and is QERR_NONE in both cases.
qerr tester_gimmeback(ObexTester *, symbol *, qlong argc, atom *argv, atom *rv) {
    qlong n = argc > 0 && argv ? atom_getlong(argv) : 0;
    if (rv)
        atom_setlong(rv, argc > 0 && argv ? n * n : -1);
    return QERR_NONE;
}

// The body of a background task: long enough to be seen running.
void tester_task(ObexTester *x, symbol *, qlong, atom *) {
    object_post(x, "task: start");
    auto started = std::chrono::steady_clock::now();
    uint64_t value = 0;
    for (qlong i = 0; i < kTaskSteps; i++)
        value = value * 6364136223846793005ULL + 1442695040888963407ULL;
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
    // Posting the result makes the loop's work observable, so the loop cannot be dropped as dead
    // code.
    object_post(x, "task: result %llu", static_cast<unsigned long long>(value));
    object_post(x, "task: %.3f ms", took.count());
}

void tester_complete(ObexTester *x, symbol *, qlong, atom *) {
    object_post(x, "complete");
    // Frees the receiver itself, so the post comes first and nothing may use x afterwards.
    object_free(x);
}

// Sets an attribute with the value 1 on a selector's method object. The method must have been
// added already; without a method object nothing is marked.
void mark_method(qorclass *c, const char *selector, const char *mark) {
    method_object *mo = class_getmethod_object(c, gensym(selector));
    if (mo)
        object_addattr_parse(mo, gensym(mark), gensym("long"), 0, "1");
}

void add_offset_attr(qorclass *c, const char *name, const char *type, size_t offset) {
    object *attr = attr_offset_new(gensym(name), gensym(type), 0, nullptr, nullptr, qlong(offset));
    // The class holds the attribute once class_addattr succeeds; on failure it is still ours to
    // free.
    if (attr && class_addattr(c, attr) != QERR_NONE)
        object_free(attr);
}

// Gives this category to the attributes added after it, until the next category or the clear in
// add_attributes.
void set_category(qorclass *c, const char *category) {
    class_sticky(c, gensym("sticky_attr"), gensym("category"),
                 attribute_new_parse(gensym("category"), gensym("symbol"), 0, category));
}

void add_attributes(qorclass *c) {
    set_category(c, "Numbers");
    add_offset_attr(c, "mychar", "char", offsetof(ObexTester, c));
    add_offset_attr(c, "mylong", "long", offsetof(ObexTester, l));
    add_offset_attr(c, "myfloat", "float64", offsetof(ObexTester, f));
    // The limit of 4 must match the size of longs; longcount, whose offset comes first, holds how
    // many are in use.
    object *longs =
        attr_offset_array_new(gensym("mylongs"), gensym("long"), 4, 0, nullptr, nullptr,
                              offsetof(ObexTester, longcount), offsetof(ObexTester, longs));
    if (longs && class_addattr(c, longs) != QERR_NONE)
        object_free(longs);
    set_category(c, "Words");
    add_offset_attr(c, "mysym", "symbol", offsetof(ObexTester, s));
    add_offset_attr(c, "myatom", "atom", offsetof(ObexTester, a));
    class_addattr_parse(c, gensym("myheld"), gensym("symbol"), 0, "held");
    object *perthread =
        attribute_threadspecific_new(gensym("mythreadlong"), gensym("long"), 0, nullptr, nullptr);
    if (perthread && class_addattr(c, perthread) != QERR_NONE)
        object_free(perthread);
    class_sticky_clear(c, gensym("sticky_attr"), gensym("category"));

    // Defaults are attached to an attribute by name, so these lines follow the ones that add
    // mylong and mysym.
    class_attr_addattr_parse(c, gensym("mylong"), gensym("default"), gensym("long"), 0, "7");
    class_attr_addattr_parse(c, gensym("mysym"), gensym("default"), gensym("symbol"), 0, "hello");
}

void tester_initclass() {
    qorclass *c = class_new("obex_tester", as_method(tester_new), as_method(tester_free),
                            sizeof(ObexTester), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // class_subclass copies this offset, so the derived class uses the same field in its base
    // part.
    class_obexoffset_set(c, offsetof(ObexTester, obex));
    class_addmethod(c, as_method(tester_bang), "bang", 0);
    class_addmethod(c, as_method(tester_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(tester_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, as_method(tester_symbol), "symbol", ATOM_SYM, 0);
    class_addmethod(c, as_method(tester_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(tester_gimme), "gimme", ATOM_GIMME, 0);
    class_addmethod(c, as_method(tester_cant), "cant", ATOM_CANT, 0);
    class_addmethod(c, as_method(tester_hidden), "myhiddenmess", ATOM_GIMME, 0);
    class_addmethod(c, as_method(tester_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, as_method(tester_gimmeback), "gimmeback", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(tester_task), "task", ATOM_GIMME, 0);
    class_addmethod(c, as_method(tester_complete), "complete", ATOM_GIMME, 0);
    mark_method(c, "myhiddenmess", "undocumented");
    mark_method(c, "myhiddenmess", "obsolete");
    add_attributes(c);
    class_register(gensym("nobox"), c);
    tester_class = c;
}

// --- the subclass ---

void *subclass_new(symbol *s, qlong argc, atom *argv) {
    // Runs tester_new with the same arguments while tester_subclass is the class to allocate;
    // gives null when the superclass's constructor cannot be found.
    return class_super_construct(tester_subclass, s, argc, argv);
}

void subclass_fakebang(ObexTesterSubclass *x) {
    x->fakebangs++;
    object_post(x, "fakebang");
}

void subclass_int(ObexTesterSubclass *x, qlong n) {
    // An int of 5 posts "int 5" from the superclass's version and then "fakebang", with fakebangs
    // one higher. Sending int through object_method here would come back to this method.
    object_super_method(x, gensym("int"), n);
    object_method(x, gensym("fakebang"));
}

void tester_subclass_initclass() {
    if (!tester_class)
        return;
    qorclass *c = class_new("obex_tester_subclass", as_method(subclass_new), nullptr,
                            sizeof(ObexTesterSubclass), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // Comes before the addmethod calls because it adds the inherited int to c, which subclass_int
    // must then override. It also supplies the free function passed as null above.
    class_subclass(tester_class, c);
    class_addmethod(c, as_method(subclass_int), "int", ATOM_LONG, 0);
    class_addmethod(c, as_method(subclass_fakebang), "fakebang", 0);
    class_register(gensym("nobox"), c);
    tester_subclass = c;
}

} // namespace
} // namespace qor

extern "C" {

void obex_tester_initclass(void) {
    if (qor::tester_class)
        return;
    qor::tester_initclass();
    qor::tester_subclass_initclass();
}

} // extern "C"
