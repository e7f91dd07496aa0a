/*
** files/watch/dictionary_yaml.cpp
** The YAML bridge: dictionaries read and written as YAML by the methods of
** one object of the "yaml" class, made the first time it is needed. The
** bridge does nothing when no such class exists.
*/
#include "files/watch/watch_internal.h"

#include "qor/class.h"
#include "qor/dictionaryfile.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <mutex>

namespace qor {
namespace {

using YamlRead = qerr (*)(object *yaml, const char *name, int16_t path, dictionary **d);
using YamlWrite = qerr (*)(object *yaml, dictionary *d, const char *name, int16_t path);

std::mutex s_yaml_lock;
const char *s_classname = "yaml";
object *s_yaml;
YamlRead s_read;
YamlWrite s_write;

// Methods are stored untyped; each is called with the signature the
// "yaml" class declares for it.
template <typename F> F typed(method m) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(m));
}

// Under the lock.
void make_bridge() {
    if (s_yaml)
        return;
    yaml_initclass();
    // Asking for a class nobody registered would post an error each time.
    if (!class_findbyname(gensym("nobox"), gensym(s_classname)))
        return;
    s_yaml =
        static_cast<object *>(object_new_typed(gensym("nobox"), gensym(s_classname), 0, nullptr));
    if (!s_yaml)
        return;
    s_read = typed<YamlRead>(zgetfn(s_yaml, gensym("dictionary_yamlread")));
    s_write = typed<YamlWrite>(zgetfn(s_yaml, gensym("dictionary_yamlwrite")));
}

} // namespace

void dictionary_yaml_useclass(const char *classname) {
    std::lock_guard<std::mutex> hold(s_yaml_lock);
    if (s_yaml)
        object_free(s_yaml);
    s_yaml = nullptr;
    s_read = nullptr;
    s_write = nullptr;
    s_classname = classname ? classname : "yaml";
}

} // namespace qor

using namespace qor;

extern "C" {

void dictionary_yaml_init() {
    std::lock_guard<std::mutex> hold(s_yaml_lock);
    make_bridge();
}

qerr dictionary_read_yaml(const char *name, int16_t path, dictionary **d) {
    YamlRead read;
    object *yaml;
    {
        std::lock_guard<std::mutex> hold(s_yaml_lock);
        make_bridge();
        if (!s_yaml || !s_read || !s_write)
            return QERR_GENERIC;
        read = s_read;
        yaml = s_yaml;
    }
    return read(yaml, name, path, d);
}

qerr dictionary_write_yaml(dictionary *d, const char *name, int16_t path) {
    YamlWrite write;
    object *yaml;
    {
        std::lock_guard<std::mutex> hold(s_yaml_lock);
        make_bridge();
        if (!s_yaml || !s_read || !s_write)
            return QERR_GENERIC;
        write = s_write;
        yaml = s_yaml;
    }
    return write(yaml, d, name, path);
}

} // extern "C"
