// Arbitrary bytes as an interface definition: whatever JSON they make, the
// command model reads the commands and menus it can and skips the rest,
// never reading outside a value, and every command it made is found by
// its name afterwards, and every menu's native menu mirrors its items.
#include "windows/menubar/jm.h"
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_tables.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool is(const atom &a, const char *classname) {
    return a.a_type == ATOM_OBJ && a.a_w.w_obj &&
           object_classname_compare(a.a_w.w_obj, gensym(classname));
}

// Commands named in the value must all be known once it was read.
void check_commands(dictionary *interface) {
    atom list;
    if (dictionary_getatom(interface, gensym("commands"), &list) != 0 || !is(list, "atomarray"))
        return;
    auto *entries = reinterpret_cast<atomarray *>(list.a_w.w_obj);
    for (qlong i = 0; i < entries->a_count; ++i) {
        if (!is(entries->a_atoms[i], "dictionary"))
            continue;
        auto *d = reinterpret_cast<dictionary *>(entries->a_atoms[i].a_w.w_obj);
        symbol *message = nullptr;
        if (dictionary_getsym(d, gensym("message"), &message) == 0 && message &&
            message->name[0] && !jcommand_lookup(message))
            std::abort();
    }
}

// Every menu's native menu shows its items, one for one, with their texts.
void check_native_menus() {
    for (const auto &[name, menu] : qor::menu_tables().menus) {
        const qlong n = menu->m_items ? linklist_getsize(menu->m_items) : 0;
        if (jm_itemcount(menu->m_native) != n)
            std::abort();
        for (qlong i = 0; i < n; ++i) {
            auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
            t_jm *native = qor::jm_item(menu->m_native, i + 1);
            if (!native || (item->i_kind == JMENUITEM_SEPARATOR) != (native->m_separator != 0))
                std::abort();
            if (item->i_kind != JMENUITEM_SEPARATOR && native->m_text != item->i_text &&
                std::strcmp(item->i_text->name, "-") != 0)
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    jmenu_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char *bytes = static_cast<char *>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(bytes, data, size);
    object *reader = jsonreader_new();
    atom value;
    atom_setlong(&value, 0);
    if (reader && jsonreader_parse_len(reader, bytes, static_cast<qlong>(size), &value) == 0) {
        if (is(value, "dictionary")) {
            auto *d = reinterpret_cast<dictionary *>(value.a_w.w_obj);
            jmenu_interface_fromdictionary(d);
            check_commands(d);
            check_native_menus();
        }
        object_free(value.a_w.w_obj);
    }
    if (reader)
        object_free(reader);
    std::free(bytes);
    // Each input starts from an empty model, as the program's one read
    // does; a model kept growing would also run the leak check every time.
    jmenu_clear();
    return 0;
}
