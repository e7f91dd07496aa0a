/*
** core/dictionaries/dictionary_dump.cpp — posting a dictionary entry by entry, to the
** console or the system log, optionally descending into nested
** dictionaries and atom arrays.
*/
#include "core/text/atom_text.h"
#include "core/dictionaries/dictionary_internal.h"

#include "qor/post.h"
#include "qor/utils.h"

namespace qor {
namespace {

// Posts one line per dictionary entry, in insertion order, to the console or the system log. The
// walk hands this struct to dump_entry as its data pointer, so both settings reach every depth
// unchanged. With recurse set, each entry's value goes on to nested(), which starts the same walk
// again for a dictionary it finds.
struct Dump {
    bool recurse;
    bool tosystemlog;

    // One line; the system log's lines end in a newline.
    template <class... Args> void line(const char *fmt, Args... args) const {
        char text[POST_LINE_MAX];
        snprintf_zero(text, sizeof text, fmt, args...);
        if (tosystemlog)
            cpost("%s\n", text);
        else
            post("%s", text);
    }

    // Raw memory has no class to name, and reading one from it would crash.
    static const char *display(const atom &a, qlong flags, char *out, size_t size) {
        if (a.a_type == ATOM_OBJ && (flags & DICTIONARY_ENTRY_RAWMEMORY))
            return "(raw memory)";
        return atom_display(&a, out, size);
    }

    // Defined after dump_entry, which it passes as the callback and which itself needs the
    // complete struct.
    void dictionary_lines(dictionary *d) const;

    void nested(const atom &value, qlong flags) const {
        if (!entry_value_is_object(value, flags))
            return;
        object *x = value.a_w.w_obj;
        const DictionarySymbols &s = dictionary_symbols();
        if (object_is_named(x, s.dictionary)) {
            line("--begin--");
            dictionary_lines(reinterpret_cast<dictionary *>(x));
            line("--end--");
        } else if (object_is_named(x, s.atomarray)) {
            // Two items, a number and a one-key dictionary, give the count line, "0:", "1:", then
            // that key's line between the begin and end marks. An array inside an array gets its
            // item line but is not opened.
            auto *array = reinterpret_cast<atomarray *>(x);
            line("-> atomarray (%lld items)", static_cast<long long>(array->a_count));
            for (qlong i = 0; i < array->a_count; i++) {
                char text[POST_LINE_MAX];
                const atom &item = array->a_atoms[i];
                line("%lld: %s", static_cast<long long>(i), display(item, 0, text, sizeof text));
                if (item.a_type == ATOM_OBJ && object_is_named(item.a_w.w_obj, s.dictionary)) {
                    line("--begin--");
                    dictionary_lines(reinterpret_cast<dictionary *>(item.a_w.w_obj));
                    line("--end--");
                }
            }
        }
    }
};

qlong dump_entry(dictionary_entry *e, void *data) {
    auto *dump = static_cast<const Dump *>(data);
    atom value;
    qlong flags;
    {
        // Value and flags are copied as a pair, and the lock is given back before posting or
        // descending: a nested entry may hash to the same mutex, which cannot be locked twice.
        std::lock_guard<std::mutex> guard(entry_lock(e));
        value = e->e_value;
        flags = e->e_flags;
    }
    char text[POST_LINE_MAX];
    dump->line("key: %s, type %lld, value %s", e->e_key ? e->e_key->name : "",
               static_cast<long long>(value.a_type),
               Dump::display(value, flags, text, sizeof text));
    if (dump->recurse)
        dump->nested(value, flags);
    return 0;
}

void Dump::dictionary_lines(dictionary *d) const {
    // The cast only satisfies the void pointer; dump_entry reads the struct as const again.
    dictionary_funall(d, dump_entry, const_cast<Dump *>(this));
}

} // namespace
} // namespace qor

extern "C" void dictionary_dump(dictionary *d, qlong recurse, qlong tosystemlog) {
    if (!d)
        return;
    qor::Dump dump{recurse != 0, tosystemlog != 0};
    dump.dictionary_lines(d);
}
