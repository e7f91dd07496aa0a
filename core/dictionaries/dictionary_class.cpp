/*
** core/dictionaries/dictionary_class.cpp — the classes "dictionary" and
** "dictionary_entry": made once, on first use or at boot, and registered in
** "nobox"; every operation is also a message (argument type cant).
*/
#include "core/classes/class_record.h"
#include "core/dictionaries/dictionary_internal.h"
#include "core/utilities/run_once.h"

#include "qor/object.h"
#include "qor/symbol.h"


namespace {

// Makes the two classes behind dictionaries and their entries, and keeps the symbols that other
// dictionary code compares against. The class getters run dictionary_initclass before they read
// their pointer, so the first dictionary or entry can be made without earlier set-up. make_classes
// builds both classes, adds their messages, registers them and then sets the two shared pointers.
// The symbols are built separately and do not depend on the classes, which lets make_classes ask
// for them while it is still running.
qorclass *s_dictionary_class;
qorclass *s_entry_class;

void add_dictionary_methods(qorclass *c) {
    using qor::as_method;
    // The selector need not match the function's name: dictionary_getkeys_ordered answers to
    // "getorderedkeys", and dictionary_clone serves both "object_clone" and "newcopy". The
    // functions have different signatures, so as_method brings them to the one type the table
    // stores.
    const struct {
        method fn;
        const char *selector;
    } messages[] = {
        {as_method(dictionary_appendlong), "appendlong"},
        {as_method(dictionary_appendfloat), "appendfloat"},
        {as_method(dictionary_appendsym), "appendsym"},
        {as_method(dictionary_appendatom), "appendatom"},
        {as_method(dictionary_appendattribute), "appendattribute"},
        {as_method(dictionary_appendatoms), "appendatoms"},
        {as_method(dictionary_appendatomarray), "appendatomarray"},
        {as_method(dictionary_appenddictionary), "appenddictionary"},
        {as_method(dictionary_getlong), "getlong"},
        {as_method(dictionary_getfloat), "getfloat"},
        {as_method(dictionary_getsym), "getsym"},
        {as_method(dictionary_getatom), "getatom"},
        {as_method(dictionary_getattribute), "getattribute"},
        {as_method(dictionary_getatoms), "getatoms"},
        {as_method(dictionary_copyatoms), "copyatoms"},
        {as_method(dictionary_getatomarray), "getatomarray"},
        {as_method(dictionary_getdictionary), "getdictionary"},
        {as_method(dictionary_get_ex), "get_ex"},
        {as_method(dictionary_getentrycount), "getentrycount"},
        {as_method(dictionary_getkeys), "getkeys"},
        {as_method(dictionary_getkeys_ordered), "getorderedkeys"},
        {as_method(dictionary_freekeys), "freekeys"},
        {as_method(dictionary_deleteentry), "deleteentry"},
        {as_method(dictionary_clear), "clear"},
        {as_method(dictionary_funall), "funall"},
        {as_method(dictionary_clone), "object_clone"},
        {as_method(dictionary_clone), "newcopy"},
        {as_method(dictionary_copyunique), "copyunique"},
        {as_method(dictionary_readonly), "readonly"},
        {as_method(dictionary_serializeblob), "serializeblob"},
        {as_method(dictionary_deserializeblob), "deserializeblob"},
    };
    for (const auto &m : messages)
        class_addmethod(c, m.fn, m.selector, ATOM_CANT, 0);
}

// Entries answer messages for reading alone; their contents are changed through the dictionary
// that holds them.
void add_entry_methods(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(dictionary_entry_getkey), "getkey", ATOM_CANT, 0);
    class_addmethod(c, as_method(dictionary_entry_getvalue), "getvalue", ATOM_CANT, 0);
    class_addmethod(c, as_method(dictionary_entry_getvalues), "getvalues", ATOM_CANT, 0);
}

void make_classes() {
    using qor::as_method;
    qorclass *dict = class_new("dictionary", as_method(dictionary_new), as_method(dictionary_free),
                               sizeof(dictionary), nullptr, ATOM_CANT, 0);
    qorclass *entry = class_new("dictionary_entry", as_method(dictionary_entry_new),
                                as_method(dictionary_entry_free), sizeof(dictionary_entry), nullptr,
                                ATOM_CANT, 0);
    // It is both classes or neither: if one cannot be made the other is given back, nothing is
    // registered, and both pointers stay null for the getters to return.
    if (!dict || !entry) {
        class_free(dict);
        class_free(entry);
        return;
    }
    // The entry's constructor sets every field.
    entry->c_flags |= CLASS_FLAG_NO_ZERO_FILL;
    // Methods go in before class_register, so a class found by name in nobox already answers its
    // messages.
    add_dictionary_methods(dict);
    add_entry_methods(entry);
    symbol *nobox = qor::dictionary_symbols().nobox;
    class_register(nobox, dict);
    class_register(nobox, entry);
    // Set last, once both classes are complete and registered.
    s_dictionary_class = dict;
    s_entry_class = entry;
}

} // namespace

namespace qor {

const DictionarySymbols &dictionary_symbols() {
    // A function-local static is initialised once even when several threads arrive together. The
    // values are given by position, so their order must follow the order of the fields in
    // DictionarySymbols.
    static const DictionarySymbols syms{
        gensym("dictionary"), gensym("atomarray"), gensym("string"), gensym("hashtab_entry_new"),
        gensym("prototype"),  gensym("nobox"),     gensym("")};
    return syms;
}

qorclass *dictionary_class() {
    dictionary_initclass();
    return s_dictionary_class;
}

qorclass *dictionary_entry_class() {
    dictionary_initclass();
    return s_entry_class;
}

// Tells whether p is a live object of the class with this name. Symbols are unique for a name, so
// comparing pointers is enough and no text is compared.
bool object_is_named(const void *p, symbol *classname) {
    // The check comes first because p may be something other than an object, and object_class
    // would read it as one.
    if (!object_isvalid(p))
        return false;
    qorclass *c = object_class(const_cast<void *>(p));
    return c && c->c_sym == classname;
}

} // namespace qor

extern "C" void dictionary_initclass(void) {
    static qor::RunOnce once; // asked at every instance made
    once(make_classes);
}
