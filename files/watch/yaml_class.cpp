/*
** files/watch/yaml_class.cpp
** The "yaml" class (nobox) that the YAML bridge finds: its methods
** "dictionary_yamlread" and "dictionary_yamlwrite" read and write a
** dictionary as a YAML file. Made only where libyaml is.
*/
#include "files/watch/watch_internal.h"

#ifdef QOR_HAVE_LIBYAML

#include "core/classes/class_record.h"
#include "files/handles/sysfile_atomic.h"
#include "files/watch/yaml_document.h"

#include "qor/class.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <cstring>
#include <mutex>

namespace qor {
namespace {

// Puts the YAML conversion behind two messages of one class, registered at most once per run by
// yaml_initclass. A read takes the whole file into a handle, parses it and hands over a new
// dictionary. A write makes the whole text in memory before any file is touched, so a dictionary
// that cannot be converted leaves the file on disk as it was. Without libyaml, registration does
// nothing and yaml_builtin answers false.
qorclass *s_yaml_class;
std::once_flag s_yaml_once;

// Answers null until make_yaml_class has registered the class.
void *yaml_new() { return s_yaml_class ? object_alloc(s_yaml_class) : nullptr; }

// Once the arguments pass, *d is null on every failure; on success the caller owns the dictionary.
qerr yaml_read(object *x, const char *name, int16_t path, dictionary **d) {
    if (!d || !name)
        return QERR_GENERIC;
    *d = nullptr;
    filehandle fh = nullptr;
    qerr err = path_opensysfile(name, path, &fh, PATH_READ_PERM);
    if (err != QERR_NONE)
        return err;
    handle bytes = nullptr;
    err = sysfile_readtohandle(fh, &bytes);
    // Closed before the error is looked at, so a failed read closes the file too.
    sysfile_close(fh);
    if (err != QERR_NONE)
        return err;
    std::string why;
    *d = yaml_readdictionary(*bytes, size_t(sysmem_handlesize(bytes)), why);
    sysmem_freehandle(bytes);
    if (!*d) {
        object_error(x, "%s: %s", name, why.c_str());
        return QERR_GENERIC;
    }
    return QERR_NONE;
}

qerr yaml_write(object *x, dictionary *d, const char *name, int16_t path) {
    if (!d || !name)
        return QERR_GENERIC;
    std::string text, why;
    if (!yaml_writedictionary(d, text, why)) {
        object_error(x, "%s: %s", name, why.c_str());
        return QERR_GENERIC;
    }
    // One byte more than the text, for the terminating zero copied with it: 10 characters take 11
    // bytes.
    handle h = sysmem_newhandle(qlong(text.size() + 1));
    if (!h)
        return QERR_OUTOFMEM;
    std::memcpy(*h, text.c_str(), text.size() + 1);
    qerr err =
        sysfile_writetext_atomic(name, path, FOURCC('T', 'E', 'X', 'T'), h, SYSFILE_TEXT_NATIVE);
    sysmem_freehandle(h);
    if (err != QERR_NONE)
        object_error(x, "error %d writing %s", int(err), name);
    return err;
}

void make_yaml_class() {
    qorclass *c = class_new("yaml", as_method(yaml_new), nullptr, sizeof(object), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(yaml_read), "dictionary_yamlread", ATOM_CANT, 0);
    class_addmethod(c, as_method(yaml_write), "dictionary_yamlwrite", ATOM_CANT, 0);
    // Kept only after registration succeeds, so yaml_new cannot make objects of an unregistered
    // class.
    if (class_register(gensym("nobox"), c) == QERR_NONE)
        s_yaml_class = c;
}

} // namespace
} // namespace qor

// A class of that name already there (an outside one) is left to answer.
void yaml_initclass() {
    std::call_once(qor::s_yaml_once, [] {
        if (!class_findbyname(gensym("nobox"), gensym("yaml")))
            qor::make_yaml_class();
    });
}

bool qor::yaml_builtin() { return true; }

#else

void yaml_initclass() {}

bool qor::yaml_builtin() { return false; }

#endif
