/*
** files/loading/qdev_load.cpp
** Loading a device document: its patcher chunk read inside a loading event
** whose data is the device's loading information, and built into a
** top-level patcher that knows the device file through its prototype
** table; the queries the patcher code asks while a device loads.
*/
#include "files/loading/document_internal.h"
#include "files/loading/loading_hooks.h"

#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/fileformat.h"
#include "qor/hashtab.h"
#include "qor/json.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

constexpr uint32_t kCollective = FOURCC('w', 'q', '@', 'c');

eventcontext *device_context() {
    for (eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_LOADING && c->variant == EVENTCONTEXT_VARIANT_QDEV)
            return c;
    return nullptr;
}

// The version a document was saved with, kept inside its patcher.
dictionary *saved_version(dictionary *document) {
    object *patcher = nullptr;
    object *version = nullptr;
    if (dictionary_getdictionary(document, gensym("patcher"), &patcher) != QERR_NONE || !patcher)
        return nullptr;
    auto *p = reinterpret_cast<dictionary *>(patcher);
    if (dictionary_getdictionary(p, gensym("appversion"), &version) != QERR_NONE)
        return nullptr;
    return reinterpret_cast<dictionary *>(version);
}

// The application object may refuse documents of versions it cannot run.
bool refused_by_version(const char *text, qlong length) {
    object *reader = jsonreader_new();
    if (!reader)
        return false;
    atom value{};
    const bool parsed = jsonreader_parse_len(reader, text, length, &value) == QERR_NONE;
    object_free(reader);
    object *o = parsed && value.a_type == ATOM_OBJ ? value.a_w.w_obj : nullptr;
    if (!o)
        return false;
    bool refused = false;
    dictionary *v = object_classname(o) == gensym("dictionary")
                        ? saved_version(reinterpret_cast<dictionary *>(o))
                        : nullptr;
    object *app = gensym("qor")->thing;
    if (v && app && zgetfn(app, gensym("checkpatcherversion"))) {
        qlong major = 5, minor = 1, revision = 8;
        dictionary_getlong(v, gensym("major"), &major);
        dictionary_getlong(v, gensym("minor"), &minor);
        dictionary_getlong(v, gensym("revision"), &revision);
        refused = object_method(app, gensym("checkpatcherversion"), major, minor, revision) != nullptr;
    }
    object_free(o);
    return refused;
}

} // namespace

extern "C" {

dictionary *fileutils_get_qdev_info(void) {
    eventcontext *c = device_context();
    return c ? static_cast<dictionary *>(c->data) : nullptr;
}

qlong fileutils_is_lowload_qdev(object *patcher) {
    dictionary *info = fileutils_get_qdev_info();
    if (!info)
        return 0;
    if (!patcher) {
        dictionary_deleteentry(info, gensym("patcher"));
        return 1;
    }
    object *held = nullptr;
    if (dictionary_getobject(info, gensym("patcher"), &held) == QERR_NONE && held)
        return held == patcher ? 1 : 0;
    dictionary_appendobject_flags(info, gensym("patcher"), patcher, DICTIONARY_ENTRY_REFERENCE);
    return 1;
}

object *lowload_jpatcher_fromqdev_data(symbol *name, const char *data, qlong length,
                                       hashtab *prototype) {
    if (!data || length <= 0)
        return nullptr;
    uint32_t type = 0;
    // A frozen device carries its files as a collective: its patcher is
    // the collective's main file, and the rest is found in it.
    object *collective = nullptr;
    char *frozen_text = nullptr;
    int16_t volume = 0;
    if (fileformat_sniffdata(data, length, &type, nullptr, 0) && type == kCollective) {
        auto open = qor::loading_hooks().collective_fromdevice;
        qlong text_length = 0;
        collective = open ? open(name ? name->name : "", data, length, &volume, &frozen_text,
                                 &text_length)
                          : nullptr;
        if (!collective)
            return nullptr;
        data = frozen_text;
        length = text_length;
    }
    if (length <= 0 || refused_by_version(data, length)) {
        if (collective)
            object_method(collective, gensym("fclose"));
        sysmem_freeptr(frozen_text);
        return nullptr;
    }
    hashtab *table = prototype ? prototype : hashtab_new(0);
    if (collective && table) {
        hashtab_storelong(table, gensym("vol"), volume);
        if (dictionary *info = fileutils_get_qdev_info()) {
            dictionary_appendobject_flags(info, gensym("collective"), collective,
                                          DICTIONARY_ENTRY_REFERENCE);
            dictionary_appendlong(info, gensym("frozen"), 1);
        }
    }
    // The device's abstractions are parsed once for this build.
    const bool made_cache = qor::loader_cache_make();
    object *result = lowload_jpatcher_frombuffer_withobexprototype(data, length, table);
    if (made_cache)
        qor::loader_cache_free();
    if (!prototype && table)
        object_free(reinterpret_cast<object *>(table));
    // The device's patcher takes its own hold on the collective; the load's
    // ends here.
    if (collective) {
        if (result && zgetfn(result, gensym("setcoll")))
            object_method(result, gensym("setcoll"), collective);
        object_method(collective, gensym("fclose"));
    }
    sysmem_freeptr(frozen_text);
    return result;
}

} // extern "C"

namespace qor {

object *lowload_qdev(const char *name, int16_t path) {
    dictionary *info = dictionary_new();
    if (!info)
        return nullptr;
    eventcontext_begin(EVENTCONTEXT_LOADING, EVENTCONTEXT_VARIANT_QDEV, info, nullptr);
    handle payload = nullptr;
    object *result = nullptr;
    if (loader_loadqdev_tohandle(name, path, &payload) == QERR_NONE) {
        dictionary_appendsym(info, gensym("name"), gensym(name));
        hashtab *table = hashtab_new(0);
        if (table) {
            hashtab_storelong(table, gensym("###pluginvol###"), path);
            hashtab_storesym(table, gensym("###pluginfilename###"), gensym(name));
            result = lowload_jpatcher_fromqdev_data(gensym(name), *payload,
                                                    sysmem_handlesize(payload), table);
            object_free(reinterpret_cast<object *>(table));
        }
        sysmem_freehandle(payload);
    }
    eventcontext_end();
    object_free(reinterpret_cast<object *>(info));
    return result;
}

} // namespace qor
