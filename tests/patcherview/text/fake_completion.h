/*
 * Plain functions registered as methods of a bare object class, all answering from one
 * process-wide set of tables. A test fills completion_tables(), takes an object from
 * fake_completion_new() and lets the code it tests send the messages; each query is also logged
 * there, so the test can check what was asked. Argument and attribute tables exist for the name
 * "metro" alone. Strings, arrays and the history table go out through pointer parameters as fresh
 * allocations that nothing here keeps, so releasing them falls to the receiver.
 */
#pragma once
// A completion object of known names, history, arguments and attributes,
// answering the messages an object box's completion object answers, and
// a text box class whose "autocompletion" hands it out.

#include "boxes/base/box_record.h"
#include "core/classes/class_record.h"
#include "patcherview/text/completion_protocol.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace qor::test {

struct CompletionTables {
    std::vector<std::string> names;
    std::map<std::string, long> history;
    std::map<std::string, std::string> digests;
    // Query words and modes, in order.
    std::vector<std::pair<std::string, long>> queries;
};

// One instance for the whole program, as the function is inline. What a test puts in stays for the
// next one, so each test has to reset the fields it relies on.
inline CompletionTables &completion_tables() {
    static CompletionTables t;
    return t;
}

// Copies size + 1 bytes, so the terminating zero comes along and an empty string still gets a
// valid block of one byte.
inline char *fake_copy(const std::string &s) {
    char *p = static_cast<char *>(sysmem_newptr(qlong(s.size() + 1)));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// Only the object header: the answers live in the shared tables, so two of these objects always
// answer alike.
struct FakeCompletion {
    object ob;
};

// 0 while the caret is in the first word; else 2 when a later word
// begins with "@", else 1.
inline void *fake_tokenmode(FakeCompletion *, const char *text, qlong caret, char **after) {
    std::string t = text ? text : "";
    const size_t lead = t.find_first_not_of(' ');
    t = lead == std::string::npos ? "" : t.substr(lead);
    *after = fake_copy(t);
    const size_t space = t.find(' ');
    // The caret counts from the start of the untrimmed text, so the leading blanks come off first.
    // For "  foo bar" lead is 2 and space is 3: caret 5 is still in the first word, caret 6 is
    // past it. Blank text leaves lead at npos, but then no space is found either and the
    // subtraction is not reached.
    if (space == std::string::npos || caret - qlong(lead) <= qlong(space))
        return nullptr;
    // The whole text is searched, wherever the caret is: "foo 1 @bar" gives 2 with the caret still
    // in the "1".
    for (size_t at = t.find(" @"); at != std::string::npos; at = t.find(" @", at + 1))
        return reinterpret_cast<void *>(2);
    // The mode travels as the pointer's value; it must not be dereferenced.
    return reinterpret_cast<void *>(1);
}

inline void *fake_query(FakeCompletion *, const char *word, qlong mode, qlong *count, symbol ***names,
                        symbol ***roles, hashtab **history) {
    CompletionTables &t = completion_tables();
    // Logged before matching, so a query that finds nothing still shows up in the log.
    t.queries.push_back({word, mode});
    std::vector<symbol *> found;
    const std::string w = word;
    for (const std::string &n : t.names) {
        // Mode 0 takes names that begin with the word, and an empty word takes them all. Other
        // modes need two letters and a match further in: "tr" finds "metro", "me" does not. No
        // name can therefore turn up in both kinds of answer.
        if (mode == 0 && n.compare(0, w.size(), w) == 0)
            found.push_back(gensym(n.c_str()));
        else if (mode != 0 && w.size() >= 2 && n.find(w) != std::string::npos && n.compare(0, w.size(), w))
            found.push_back(gensym(n.c_str()));
    }
    *count = qlong(found.size());
    *names = static_cast<symbol **>(sysmem_newptr(qlong(sizeof(symbol *) * (found.size() + 1))));
    *roles = static_cast<symbol **>(sysmem_newptr(qlong(sizeof(symbol *) * (found.size() + 1))));
    // Names and roles run in parallel. Each array has one spare slot, which keeps the allocation
    // above zero bytes when nothing matched; the slot is not filled, so only count tells where the
    // arrays end.
    for (size_t i = 0; i < found.size(); i++) {
        (*names)[i] = found[i];
        (*roles)[i] = gensym("object");
    }
    *history = nullptr;
    // An empty history is answered with a null table, not an empty one. Otherwise the whole
    // history goes in, including names this query did not match.
    if (!t.history.empty()) {
        *history = hashtab_new(0);
        for (const auto &h : t.history)
            hashtab_storelong(*history, gensym(h.first.c_str()), h.second);
    }
    return nullptr;
}

inline void *fake_nametext(FakeCompletion *, symbol *name, symbol *, char **digest, void **icon) {
    const auto &d = completion_tables().digests;
    const auto it = d.find(name->name);
    *digest = it == d.end() ? nullptr : fake_copy(it->second);
    *icon = nullptr;
    return nullptr;
}

inline void *fake_arguments(FakeCompletion *, symbol *name, qlong *count, CompletionArgument **table) {
    *count = 0;
    *table = nullptr;
    // Count and table are already zeroed here, so any other name gets a proper empty answer.
    if (std::strcmp(name->name, "metro"))
        return nullptr;
    *count = 2;
    *table = static_cast<CompletionArgument *>(sysmem_newptrclear(2 * sizeof(CompletionArgument)));
    (*table)[0] = {gensym("interval"), fake_copy("Interval"), fake_copy("float"), fake_copy("Time between bangs"),
                   fake_copy("The interval of the metronome."), 0};
    (*table)[1] = {gensym("quantize"), nullptr, fake_copy("symbol"), nullptr, nullptr, 1};
    return nullptr;
}

inline void *fake_attributes(FakeCompletion *, symbol *name, qlong *count, CompletionAttribute **table) {
    *count = 0;
    *table = nullptr;
    // As for the arguments, but the last entry has no texts at all and shares its name,
    // "interval", with the first argument, so a receiver meets both cases.
    if (std::strcmp(name->name, "metro"))
        return nullptr;
    *count = 4;
    *table = static_cast<CompletionAttribute *>(sysmem_newptrclear(4 * sizeof(CompletionAttribute)));
    (*table)[0] = {gensym("active"), fake_copy("int"), fake_copy("Turns it on."), fake_copy("On or off"), 0, 1,
                   nullptr};
    (*table)[1] = {gensym("autostart"), fake_copy("int"), fake_copy("Starts with the transport."),
                   fake_copy("TEXT_HERE"), 0, 1, fake_copy("0")};
    (*table)[2] = {gensym("color"), fake_copy("float"), fake_copy("The colour."), fake_copy("Colour"), 0, 4,
                   fake_copy("0. 0. 0. 1.")};
    (*table)[3] = {gensym("interval"), nullptr, nullptr, nullptr, 0, 1, nullptr};
    return nullptr;
}

inline void *fake_replace(FakeCompletion *, symbol *name, const char *text, qlong, char **out, qlong *from,
                          qlong *to) {
    std::string t = text ? text : "";
    const size_t lead = t.find_first_not_of(' ');
    // Everything from the space after the first word is kept and leading blanks are dropped: "
    // met 500" with the name "metro" becomes "metro 500", with from and to both 5, right behind
    // the name.
    const size_t space = lead == std::string::npos ? std::string::npos : t.find(' ', lead);
    *out = fake_copy(std::string(name->name) + (space == std::string::npos ? "" : t.substr(space)));
    *from = *to = qlong(std::strlen(name->name));
    return nullptr;
}

inline void *fake_description(FakeCompletion *, symbol *name, symbol *, char **text) {
    *text = fake_copy(std::string("About ") + name->name);
    return nullptr;
}

// A completion object of the named class ("message" lists names in one
// section); the caller frees it.
inline object *fake_completion_new(const char *classname = "fakecompletion") {
    static std::map<std::string, qorclass *> classes;
    // The map keeps each class for the life of the program, so a second call with the same name
    // skips class_new and only allocates another object.
    qorclass *&c = classes[classname];
    if (!c) {
        c = class_new(classname, nullptr, nullptr, sizeof(FakeCompletion), nullptr, 0);
        class_addmethod(c, as_method(fake_tokenmode), "tokenmode", ATOM_CANT, 0);
        class_addmethod(c, as_method(fake_query), "autocompletion_query", ATOM_CANT, 0);
        class_addmethod(c, as_method(fake_nametext), "getnametextandicon", ATOM_CANT, 0);
        class_addmethod(c, as_method(fake_arguments), "getargumentinfo", ATOM_CANT, 0);
        class_addmethod(c, as_method(fake_attributes), "getattributeinfo", ATOM_CANT, 0);
        class_addmethod(c, as_method(fake_replace), "replacenametext", ATOM_CANT, 0);
        class_addmethod(c, as_method(fake_description), "getdescription", ATOM_CANT, 0);
    }
    return static_cast<object *>(object_alloc(c));
}

} // namespace qor::test
