/*
** midiaudio/midi/getmidiargs.cpp
** The arguments every MIDI object is made with: a port by name or letter,
** then up to two numbers, then attributes. An abstraction's "#1" stands
** for a number when it may be one, else for the port.
*/
#include "midiaudio/midi/midi_layer.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cctype>
#include <cstdint>

namespace qor::midi {
namespace {

bool is_attribute(const atom &a) {
    return atom_gettype(&a) == ATOM_SYM && atom_getsym(&a)->name[0] == '@';
}

bool is_placeholder(const atom &a) {
    if (atom_gettype(&a) != ATOM_SYM)
        return false;
    const char *t = atom_getsym(&a)->name;
    return t[0] == '#' && std::isdigit(static_cast<unsigned char>(t[1]));
}

// A saved port name or letter, seen by the object's setup while it runs.
struct SavedPort {
    SavedPort(symbol *name, qlong letter) {
        gensym("##sysmidi_savedportname##")->thing = reinterpret_cast<object *>(name);
        gensym("##sysmidi_savedportabbrev##")->thing =
            reinterpret_cast<object *>(static_cast<intptr_t>(letter));
    }
    ~SavedPort() {
        gensym("##sysmidi_savedportname##")->thing = nullptr;
        gensym("##sysmidi_savedportabbrev##")->thing = nullptr;
    }
    SavedPort(const SavedPort &) = delete;
    SavedPort &operator=(const SavedPort &) = delete;
};

} // namespace
} // namespace qor::midi

using namespace qor::midi;

extern "C" {

void *getmidiargs(getmidiargs_constructor constructor, qlong isinput, const char *classname,
                  qlong argc, atom *argv) {
    if (!constructor)
        return nullptr;
    if (argc <= 0 || !argv)
        return constructor(0, 0, 0, 0, 0, 0);
    qlong plain = 0;
    while (plain < argc && !is_attribute(argv[plain]))
        ++plain;
    qlong portid = 0, next = 0, savedletter = 0;
    int16_t letter = 0, found = 0;
    symbol *savedname = nullptr;
    if (plain > 0 && atom_gettype(argv) == ATOM_SYM) {
        if (is_placeholder(argv[0])) {
            if (plain >= 3) {
                portid = 1;
                next = 1;
            }
        } else {
            symbol *s = atom_getsym(argv);
            portid = sysmidi_parseport(s, isinput, &letter, &found);
            savedname = s;
            if (s->name[0] >= 'a' && s->name[0] <= 'z' && !s->name[1])
                savedletter = s->name[0] - 'a' + 1;
            next = 1;
        }
    }
    qlong numbers[2] = {0, 0};
    for (qlong i = next, n = 0; i < plain && n < 2; i++, n++) {
        if (is_placeholder(argv[i]))
            numbers[n] = 1;
        else if (atom_gettype(argv + i) == ATOM_LONG)
            numbers[n] = atom_getlong(argv + i);
        else {
            error("%s: bad argument", classname ? classname : "");
            return nullptr;
        }
    }
    void *x = nullptr;
    {
        SavedPort saved(savedname, savedletter);
        x = constructor(portid, numbers[0], numbers[1], plain - next, letter, found);
    }
    if (x)
        attr_args_process(x, argc - plain, argv + plain);
    return x;
}

} // extern "C"
