/*
** files/preferences/preferences_define.cpp
** Defining preferences: attributes of the application object's class (or
** of a class being registered) with the attribute-attributes the
** preferences window and the store read, and the option preferences that
** mirror one byte of the defining module.
*/
#include "files/preferences/preferences_internal.h"

#include "core/attributes/attr_internal.h"
#include "files/translation/translation.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/obex.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/utils.h"

#include <cstring>
#include <string>

namespace qor {
namespace {

// Sets a property of the attribute, adding it when missing.
void set_property(object *attr, const char *name, symbol *type, atom value) {
    // An existing property is overwritten in place, so describe can run again on the same
    // attribute without adding a second "label" or "save".
    symbol *s = gensym(name);
    if (object_attr_get(attr, s)) {
        object_attr_setvalueof(attr, s, 1, &value);
        return;
    }
    object *property = attribute_new_atoms(s, type, 0, 1, &value);
    // The attribute owns the property only once object_addattr succeeds; until then it is still
    // ours to free.
    if (property && object_addattr(attr, property) != QERR_NONE)
        object_free(property);
}

void set_sym(object *attr, const char *name, symbol *value) {
    atom a;
    atom_setsym(&a, value);
    set_property(attr, name, gensym("symbol"), a);
}

void set_long(object *attr, const char *name, qlong value) {
    atom a;
    atom_setlong(&a, value);
    set_property(attr, name, gensym("long"), a);
}

// Only the address is kept, not what it points to, so an option's byte must outlive the attribute
// that refers to it.
void set_pointer(object *attr, const char *name, void *value) {
    atom a;
    atom_setobj(&a, value);
    set_property(attr, name, gensym("pointer"), a);
}

// Lends a one-atom buffer with n = 1 and reads the answer from that buffer, so there is nothing to
// free. A property that is missing or has no value gives null, which callers take to mean "not
// set".
void *get_pointer(object *attr, const char *name) {
    atom a;
    qlong n = 1;
    atom *p = &a;
    if (object_attr_getvalueof(attr, gensym(name), &n, &p) != QERR_NONE || n < 1)
        return nullptr;
    return atom_getobj(&a);
}

using OptionNotifier = void (*)(object *attr, int8_t value);

// Getter of an option: reads the module's byte at each call instead of a stored copy, so a change
// the module makes directly is seen at once. Without an "optionpointer" the value is 0.
qerr option_get(void *, object *attr, qlong *argc, atom **argv) {
    auto *flag = static_cast<char *>(get_pointer(attr, "optionpointer"));
    qlong capacity = 0;
    atom *out = result_atoms(argc, argv, 1, &capacity);
    if (!out || capacity < 1)
        return QERR_OUTOFMEM;
    // The cast makes the byte signed whatever the platform's plain char is: 0x01 reads as 1 and
    // 0xFF as -1.
    atom_setlong(out, flag ? qlong(static_cast<int8_t>(*flag)) : 0);
    *argc = 1;
    *argv = out;
    return QERR_NONE;
}

// Setter of an option. With no byte to write or no value given it changes nothing and still
// reports success, and the notifier is not called.
qerr option_set(void *, object *attr, qlong argc, atom *argv) {
    auto *flag = static_cast<char *>(get_pointer(attr, "optionpointer"));
    if (!flag || argc < 1 || !argv)
        return QERR_NONE;
    // Only the low eight bits count: 1 stays 1, 255 becomes -1 and 256 becomes 0.
    const auto value = static_cast<int8_t>(atom_getlong(argv) & 0xff);
    *flag = static_cast<char>(value);
    // The notifier runs after the byte is written, so it finds the new value in the module too. It
    // is called at every set, even when the value is unchanged.
    if (auto notify = reinterpret_cast<OptionNotifier>(get_pointer(attr, "notifier")))
        notify(attr, value);
    return QERR_NONE;
}

// Labels and categories are shown as they stand, so they are kept as one
// symbol without the double quotes a text form of them would need; a name
// given in its quoted text form loses them here.
symbol *translated(const char *text) {
    const size_t n = std::strlen(text);
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    // For "Fonts" in quotes, n is 7 and the five characters from index 1 are kept.
    if (n >= 2 && text[0] == '"' && text[n - 1] == '"')
        return gensym_tr(std::string(text + 1, n - 2).c_str());
    return gensym_tr(text);
}

// The attribute-attributes, in the order the preferences window expects.
void describe(object *attr, const char *label, const char *style, const char *category,
              void *flag, method notifier, qlong flags) {
    // Null or empty texts are skipped, so describing an existing attribute again leaves the
    // category, label or style it already has.
    if (category && *category)
        set_sym(attr, "category", translated(category));
    if (label && *label)
        set_sym(attr, "label", translated(label));
    if (style && *style)
        set_sym(attr, "style", gensym(style));
    if (flag)
        set_pointer(attr, "optionpointer", flag);
    if (notifier)
        set_pointer(attr, "notifier", reinterpret_cast<void *>(notifier));
    // An attribute created while restoring the file is hidden. Defining it later without the
    // invisible flag must write 0 over that mark, or it would stay out of sight; an attribute that
    // has no such mark gets none.
    if (flags & PREFERENCES_FLAG_INVISIBLE)
        set_long(attr, "invisible", 1);
    else if (object_attr_get(attr, gensym("invisible")))
        set_long(attr, "invisible", 0);
    if (!(flags & PREFERENCES_FLAG_DONTSAVE))
        set_long(attr, "save", 1);
}

// Null means that nothing was added: an attribute the class refuses is freed here. On success the
// class holds it and the caller must not free it.
object *make(qorclass *c, const char *name, const char *type, qlong attrflags, method getter,
             method setter) {
    object *attr = attribute_new(gensym(name), gensym(type), attrflags, getter, setter);
    if (attr && class_addattr(c, attr) != QERR_NONE) {
        object_free(attr);
        return nullptr;
    }
    return attr;
}

// The attribute's value as it stands, handed to a setter about to take it.
void replay(object *target, object *attr, method setter) {
    qorattr *a = attr_header(attr);
    if (!target || !a)
        return;
    // Starting from zero and null asks for a newly allocated array, which is released at the end
    // whether or not the setter ran.
    qlong argc = 0;
    atom *argv = nullptr;
    if (object_attr_getvalueof(target, a->a_name, &argc, &argv) == QERR_NONE &&
        argc > 0)
        as_setter(setter)(target, attr, argc, argv);
    if (argv)
        sysmem_freeptr(argv);
}

// Replaces one accessor of an attribute already on the class; `which` is "get" or "set".
void install(object *attr, const char *which, method fn) {
    object_method(attr, gensym("setmethod"), gensym(which), fn);
}

} // namespace

object *preferences_object() { return gensym("qor")->thing; }

// Adds without looking for an attribute of that name first, so no earlier value is carried over.
// `attrflags` goes to the attribute itself, `flags` only to its description.
object *preferences_class_definevalue(qorclass *c, const char *name, const char *type,
                                      const char *label, const char *style,
                                      const char *category, qlong attrflags, method getter,
                                      method setter, qlong flags) {
    if (!c || !name || !*name)
        return nullptr;
    object *attr = make(c, name, type, attrflags, getter, setter);
    if (attr)
        describe(attr, label, style, category, nullptr, nullptr, flags);
    return attr;
}

} // namespace qor

using namespace qor;

extern "C" {

qorclass *preferences_class() {
    object *x = preferences_object();
    return x ? object_class(x) : nullptr;
}

// Defines or completes a preference. A new name gets a new attribute; a name already on the class,
// for instance restored from the file, keeps its attribute with its type and flags, gets the new
// description and takes over the accessors given. Null when the application object does not exist
// yet or the name is empty.
object *preferences_define(const char *name, const char *type, const char *label,
                           const char *style, const char *category, qlong attrflags,
                           method getter, method setter, qlong flags) {
    qorclass *c = preferences_class();
    if (!c || !name || !*name)
        return nullptr;
    auto *attr = static_cast<object *>(class_attr_get(c, gensym(name)));
    if (!attr) {
        attr = make(c, name, type, attrflags, getter, setter);
        if (attr)
            describe(attr, label, style, category, nullptr, nullptr, flags);
        return attr;
    }
    describe(attr, label, style, category, nullptr, nullptr, flags);
    if (setter) {
        // The stored value has to be read while the old accessors are in place; once the new
        // getter is installed, the same read would ask the module and the restored value would be
        // missed.
        replay(preferences_object(), attr, setter);
        install(attr, "set", setter);
    }
    if (getter)
        install(attr, "get", getter);
    return attr;
}

object *preferences_defineoption(const char *name, const char *label, const char *category,
                                 char *flag, method notifier, qlong flags) {
    qorclass *c = preferences_class();
    if (!c || !name || !*name)
        return nullptr;
    auto *attr = static_cast<object *>(class_attr_get(c, gensym(name)));
    if (!attr) {
        // Without a byte there is nothing to mirror, so neither option accessor is given.
        attr = flag ? make(c, name, "char", 0, as_method(option_get), as_method(option_set))
                    : make(c, name, "char", 0, nullptr, nullptr);
        if (attr)
            describe(attr, label, "onoff", category, flag, notifier, flags);
        return attr;
    }
    // Restored from the file before this definition: the module's byte
    // takes the stored value, and follows the preference from now on.
    describe(attr, label, "onoff", category, flag, notifier, flags);
    // describe has to come first, as option_set finds the byte and the notifier through the
    // attribute. If the file held 1 and the byte is 0, replay reads 1, writes it to the byte and
    // notifies; with option_get installed earlier it would have read back the 0.
    if (flag) {
        replay(preferences_object(), attr, as_method(option_set));
        install(attr, "set", as_method(option_set));
        install(attr, "get", as_method(option_get));
    }
    return attr;
}

object *preferences_class_define(qorclass *c, const char *name, const char *type,
                                 const char *label, const char *style, const char *category,
                                 qlong reserved, method getter, method setter, qlong flags) {
    (void)reserved;
    if (!c || !name || !*name)
        return nullptr;
    // One `flags` word serves both as the attribute's flags and as the definition flags;
    // preferences_class_definevalue takes them separately.
    object *attr = make(c, name, type, flags, getter, setter);
    if (attr)
        describe(attr, label, style, category, nullptr, nullptr, flags);
    return attr;
}

object *preferences_class_defineoption(qorclass *c, const char *name, const char *label,
                                       const char *category, char *flag, method notifier,
                                       qlong flags) {
    if (!c || !name || !*name)
        return nullptr;
    // Unlike preferences_defineoption, this neither looks for an existing attribute nor replays a
    // value, so the byte keeps what the module put there.
    object *attr = flag ? make(c, name, "char", 0, as_method(option_get), as_method(option_set))
                        : make(c, name, "char", 0, nullptr, nullptr);
    if (attr)
        describe(attr, label, "onoff", category, flag, notifier, flags);
    return attr;
}

} // extern "C"
