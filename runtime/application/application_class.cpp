/*
** runtime/application/application_class.cpp
** The application object "qor": its class with the attributes and the
** message table, the one instance and the bindings made with it at early
** start-up (m_obj_init).
*/
#include "runtime/application/application_hooks.h"
#include "runtime/application/application_record.h"
#include "runtime/application/documents/document_messages.h"
#include "runtime/application/interface/interface.h"
#include "runtime/runtime_entries.h"
#include "runtime/startup/startup_hooks.h"
#include "runtime/startup/startup_internal.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <initializer_list>
#include <cstddef>
#include <cstring>

// Builds the class of the application object and creates the one instance, which the symbol "qor"
// then holds. m_obj_init drives it: it binds "#N", has qor_initclass fill and register the class,
// allocates through qor_new, and only then binds the name and runs the preference defaults. The
// class has to come first because qor_new allocates from app_class. Other code reaches the
// instance through application(), which reads the symbol's binding and so gives null until
// start-up has come that far. Messages are added in groups by functions that take the class, and a
// sticky mark held during some of these groups decides which messages count as undocumented.
extern "C" object *g_qor_newest;

namespace {

using qor::ApplicationObject;

// Null until qor_initclass has finished. It is both the guard against building the class twice and
// the class that qor_new allocates from.
qorclass *app_class = nullptr;
// Messages to "#N" are dispatched through a copy of a "qnew" object's
// header, so the receiver needs no memory of its own.
object hash_n_receiver;

symbol *sym(const char *name) { return gensym(name); }

// One attribute backed directly by a field of ApplicationObject. The type name serves twice, for
// the attribute and for parsing its default text, and it must agree with the field found at the
// offset.
struct AttributeRow {
    const char *name;
    const char *type;
    qlong flags;
    size_t offset;
    const char *declared_default; // null: none declared
};

constexpr qlong kUserNoSet = ATTR_FLAG_USER_NOSET;

// In the order the class declares them; "activewindow",
// "activenonfloatingwindow" and the colour are made apart.
const AttributeRow attribute_rows[] = {
    {"fontpanelfontname", "symbol", kUserNoSet, offsetof(ApplicationObject, fontpanelfontname),
     "Arial"},
    {"fontpanelfontsize", "float64", kUserNoSet, offsetof(ApplicationObject, fontpanelfontsize),
     "12"},
    {"fontpanelfontface", "char", kUserNoSet, offsetof(ApplicationObject, fontpanelfontface), "0"},
    {"quitting", "char", kUserNoSet, offsetof(ApplicationObject, quitting), "0"},
    {"eventinterval", "long", 0, offsetof(ApplicationObject, eventinterval), nullptr},
    {"mixerlatency", "float64", 0, offsetof(ApplicationObject, mixerlatency), nullptr},
    {"mixerramptime", "float64", 0, offsetof(ApplicationObject, mixerramptime), nullptr},
    {"mixerparallel", "char", 0, offsetof(ApplicationObject, mixerparallel), nullptr},
    {"mixerasyncmode", "char", 0, offsetof(ApplicationObject, mixerasyncmode), nullptr},
    {"mixergbitmode", "char", 0, offsetof(ApplicationObject, mixergbitmode), nullptr},
    {"openqorzip", "char", 0, offsetof(ApplicationObject, openqorzip), nullptr},
    {"scrollbarmode", "char", 0, offsetof(ApplicationObject, scrollbarmode), nullptr},
    {"arrowkeysscrollpatcher", "char", 0, offsetof(ApplicationObject, arrowkeysscrollpatcher),
     nullptr},
    {"nativefontpanel", "char", 0, offsetof(ApplicationObject, nativefontpanel), nullptr},
    {"qorurlproxy", "symbol", 0, offsetof(ApplicationObject, qorurlproxy), nullptr},
    {"isruntime", "char", 0, offsetof(ApplicationObject, isruntime), nullptr},
    {"islib", "char", 0, offsetof(ApplicationObject, islib), nullptr},
    {"locked", "long", 0, offsetof(ApplicationObject, locked), nullptr},
    {"disablevirtualmidisources", "char", 0, offsetof(ApplicationObject, disablevirtualmidisources),
     nullptr},
    {"disablevirtualmididestinations", "char", 0,
     offsetof(ApplicationObject, disablevirtualmididestinations), nullptr},
};

// The class takes over the attribute when class_addattr succeeds; when it refuses, the attribute
// is freed here. Null is accepted, so callers can pass the result of a constructor unchecked.
void add_attribute(qorclass *c, object *attr) {
    if (attr && class_addattr(c, attr) != QERR_NONE)
        object_free(attr);
}

// The two window attributes carry "invisible" on the attribute itself,
// the others through the class.
void add_window_attribute(qorclass *c, const char *name, size_t offset) {
    object *attr = attr_offset_new(sym(name), sym("object"), kUserNoSet, nullptr, nullptr,
                                   static_cast<qlong>(offset));
    // The mark goes on before the attribute is handed over, since add_attribute may free it. The 1
    // is cast because it travels as a variable argument, where a plain literal would be passed as
    // an int.
    if (attr)
        object_addattr_format(attr, sym("invisible"), sym("long"), 0, "l", qlong(1));
    add_attribute(c, attr);
}

void add_attributes(qorclass *c) {
    add_window_attribute(c, "activewindow", offsetof(ApplicationObject, activewindow));
    add_window_attribute(c, "activenonfloatingwindow",
                         offsetof(ApplicationObject, activenonfloatingwindow));
    for (const AttributeRow &row : attribute_rows) {
        // The attribute has to be in the class before the calls below, which find it there by
        // name.
        add_attribute(c, attr_offset_new(sym(row.name), sym(row.type), row.flags, nullptr, nullptr,
                                         static_cast<qlong>(row.offset)));
        class_attr_addattr_format(c, sym(row.name), sym("invisible"), sym("long"), 0, "l",
                                  qlong(1));
        // For "fontpanelfontsize" the text "12" is parsed as a float64 default. "eventinterval"
        // has a null here and declares none; its starting value of 2 comes from qor_new.
        if (row.declared_default)
            class_attr_addattr_parse(c, sym(row.name), sym("default"), sym(row.type), 0,
                                     row.declared_default);
    }
    // The colour is set whole, as four values; the drawing layer's colour
    // setter is above this layer and the array setter does the same here.
    add_attribute(c, attr_offset_array_new(sym("fontpanelfontcolor"), sym("float64"), 4, kUserNoSet,
                                           nullptr, nullptr, 0,
                                           offsetof(ApplicationObject, fontpanelfontcolor)));
    class_attr_addattr_format(c, sym("fontpanelfontcolor"), sym("invisible"), sym("long"), 0, "l",
                              qlong(1));
    class_attr_addattr_parse(c, sym("fontpanelfontcolor"), sym("default"), sym("float64"), 0,
                             "0. 0. 0. 1.");
    class_attr_addattr_format(c, sym("fontpanelfontcolor"), sym("paint"), sym("long"), 0, "l",
                              qlong(1));
    // Both names come from attribute_rows, so this has to follow the loop that adds the rows.
    for (const char *name : {"disablevirtualmidisources", "disablevirtualmididestinations"})
        class_attr_addattr_format(c, sym(name), sym("documented"), sym("long"), 0, "l", qlong(1));
}

// No menu command is documented as a message: a menu sends it, people do
// not, so each carries the mark whichever file adds it.
void add_menumessages(qorclass *c) {
    // A new mark is needed here because add_messages has already cleared its own, and clearing
    // freed it. If the mark can't be made, the menu messages are still added, only without it.
    object *undocumented = attribute_new_format(sym("undocumented"), sym("long"), 0, "l", qlong(1));
    if (undocumented)
        class_sticky(c, sym("sticky_method"), sym("undocumented"), undocumented);
    qor::application_addmenumessages(c);
    if (undocumented)
        class_sticky_clear(c, sym("sticky_method"), sym("undocumented"));
}

// Every message added while the sticky entry holds is marked undocumented
// unless marked otherwise; once it is cleared, a message carries a mark
// only when given one.
void add_messages(qorclass *c) {
    object *undocumented = attribute_new_format(sym("undocumented"), sym("long"), 0, "l", qlong(1));
    if (undocumented)
        class_sticky(c, sym("sticky_method"), sym("undocumented"), undocumented);
    qor::application_addschedulermessages(c);
    qor::application_addsystemmessages(c);
    qor::application_adddebugmessages(c);
    qor::application_addflagmessages(c);
    qor::application_addignoredmessages(c, "paths");
    qor::application_addsubstitutionmessage(c);
    qor::application_addcataloguemessages(c);
    // Both hooks are optional, and they run while the sticky entry holds, so whatever they add is
    // marked undocumented too.
    if (auto add = qor::startup_hooks().path_addappmessages)
        add(c);
    if (auto add = qor::startup_hooks().fontinfo_addappmessages)
        add(c);
    // Passing 0 turns the mark off again for these selectors. One that no group has added by this
    // point is passed over.
    for (const char *name :
         {"sendapppath", "fileformat", "dumppathcache", "enablepathcache", "getenablepathcache"})
        if (class_getmethod_object(c, sym(name)))
            qor::application_setdocumented(c, name, 0);
    // The sticky table owns the mark and frees it when cleared.
    if (undocumented)
        class_sticky_clear(c, sym("sticky_method"), sym("undocumented"));
    // The groups from here on are added without a sticky mark, until add_menumessages sets one for
    // its own messages.
    qor::application_addsearchfilemessages(c);
    qor::application_adddocumentmessages(c);
    qor::application_addignoredmessages(c, "documents");
    qor::application_adddevicemessages(c);
    qor::application_adddocumentationmessages(c);
    add_menumessages(c);
}

void bind_hash_n() {
    auto make = qor::application_hooks().qnew_make;
    object *made = make ? make() : nullptr;
    if (!made)
        return;
    // Only the header is copied, and it must be copied before the object is freed. The copy has
    // static storage, so the pointer bound to "#N" stays valid after this function returns.
    std::memcpy(&hash_n_receiver, made, sizeof(object));
    object_free(made);
    sym("#N")->thing = &hash_n_receiver;
}

} // namespace

namespace qor {

// Looks the binding up on each call and returns null before m_obj_init has bound it. The cast is
// unchecked and relies on nothing but an ApplicationObject being bound to "qor".
ApplicationObject *application() {
    return reinterpret_cast<ApplicationObject *>(gensym("qor")->thing);
}

// A null receiver, or one with nothing bound to it, drops the answer silently. The value is copied
// because typedmess takes a pointer to a modifiable atom.
void application_answer(symbol *receiver, symbol *message, const atom &value) {
    if (!receiver || !receiver->thing)
        return;
    atom a = value;
    typedmess(receiver->thing, message, 1, &a);
}

// Sends the value as an "int" message: 5 arrives at the receiver as "int 5".
void application_answer_int(symbol *receiver, qlong value) {
    atom a;
    atom_setlong(&a, value);
    application_answer(receiver, gensym("int"), a);
}

// Sets the mark if the method already has one, for instance from the sticky entry, and otherwise
// adds it. 1 means undocumented and 0 documented. A selector must be in the class before this is
// called, or the call does nothing.
void application_setdocumented(qorclass *c, const char *selector, qlong undocumented) {
    method_object *m = class_getmethod_object(c, gensym(selector));
    if (!m)
        return;
    if (object_attr_get(m, gensym("undocumented")))
        object_attr_setlong(m, gensym("undocumented"), undocumented);
    else
        object_addattr_format(m, gensym("undocumented"), gensym("long"), 0, "l", undocumented);
}

// Can still return null, when m_obj_init failed to make the class or the instance.
object *application_object_init() {
    if (!gensym("qor")->thing)
        m_obj_init();
    return gensym("qor")->thing;
}

} // namespace qor

extern "C" {

// Needs app_class to be set. These are only starting values: m_obj_init runs the preference
// defaults hook afterwards, which writes its own into the object.
void *qor_new() {
    auto *x = static_cast<ApplicationObject *>(object_alloc(app_class));
    if (!x)
        return nullptr;
    x->activewindow = nullptr;
    x->eventinterval = 2;
    x->mixerlatency = 30.0;
    x->mixerramptime = 10.0;
    x->mixerparallel = 0;
    x->mixerasyncmode = 0;
    x->mixergbitmode = 0;
    x->openqorzip = 1;
    x->scrollbarmode = 2;
    x->arrowkeysscrollpatcher = 0;
    x->nativefontpanel = 0;
    x->qorurlproxy = sym("");
    x->islib = 0;
    x->locked = 1;
    x->isruntime = 1;
    x->packagebuildstate = sym("production");
    x->disablevirtualmidisources = 0;
    x->disablevirtualmididestinations = 0;
    return x;
}

// Further calls do nothing once the class exists. If class_new fails, app_class stays null, which
// m_obj_init tests for.
void qor_initclass() {
    if (app_class)
        return;
    qorclass *c = class_new("qor", qor::as_method(qor_new), nullptr, sizeof(ApplicationObject),
                            nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(ApplicationObject, obex));
    add_messages(c);
    add_attributes(c);
    // Runs before registration, so the class already has its preference attributes when it becomes
    // findable by name.
    if (auto add = qor::application_hooks().preferences_qorclass)
        add(c);
    class_register(sym("nobox"), c);
    app_class = c;
    qor::plivetdummy_initclass();
    qor::workspace_reveal_initclass();
    qor::qor_initsupportinfo();
}

// Does nothing once the name is bound. After a failure the name stays unbound, so a later call
// tries again and reuses the class if that was already built.
void m_obj_init() {
    symbol *name = gensym("qor");
    if (name->thing)
        return;
    bind_hash_n();
    if (!app_class)
        qor_initclass();
    if (!app_class)
        return;
    auto *x = static_cast<object *>(qor_new());
    if (!x)
        return;
    // Bound before the defaults hook runs: the hook gets no argument, and application() returns
    // null until this line.
    name->thing = x;
    // A failure here is only reported; the object stays bound to "qor" and start-up goes on.
    if (!object_register(gensym("nobox"), symbol_unique(), x))
        error("qor: the application object could not be registered");
    // Binds the address of the variable, not the object it points to, so a reader sees its current
    // value but must dereference once more. What is bound here has no object header and can't be
    // sent messages.
    gensym("g_qor_newest")->thing = reinterpret_cast<object *>(&g_qor_newest);
    if (auto defaults = qor::application_hooks().preferences_defaults)
        defaults();
    dll_initclass();
    // Both names share this one placeholder, so neither may free it on its own.
    object *placeholder = qor::plivetdummy_new();
    gensym("plivet")->thing = placeholder;
    gensym("wug")->thing = placeholder;
}

} // extern "C"
