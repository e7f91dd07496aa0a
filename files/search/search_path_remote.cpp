/*
** files/search/search_path_remote.cpp
** The remote path-sync object ("remoteqorpathsync"): a peer's search path
** kept in step with this one. The peer's word adds folders from which
** external objects then load, so the object acts only while the remote
** session it was made for is open (the remote server opens one for each
** peer it has authenticated), adds only folders that exist, and never a
** volume's root.
*/
#include "core/classes/class_record.h"
#include "files/search/search_internal.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/remote.h"
#include "qor/message.h"
#include "qor/symbol.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <random>
#include <set>

namespace {

struct RemotePathSync {
    object ob;
    symbol *localobjid;
    symbol *remoteobjid;
    void *remote; // the peer's object, made on first use
    char busy;    // applying the peer's own change: tell the peer nothing
    qlong session;
};

qorclass *s_class = nullptr;
std::once_flag s_class_once;
RemotePathSync *g_instance = nullptr;

// Tokens are random, so a session cannot be named without being given it.
std::set<qlong> &open_sessions() {
    static std::set<qlong> *sessions = new std::set<qlong>;
    return *sessions;
}

bool may_act(RemotePathSync *x) {
    if (qor::remotesession_isopen(x->session))
        return true;
    object_error(&x->ob, "refused: the remote session this object was made for is not open");
    return false;
}

// A folder the peer names must exist here and must not be a volume's root.
bool folder_acceptable(RemotePathSync *x, symbol *name, int16_t *path) {
    if (!qor::path_namedfolder(name->name, path)) {
        object_error(&x->ob, "addpath: no folder %s", name->name);
        return false;
    }
    if (path_isroot(*path)) {
        object_error(&x->ob, "addpath: refused the root folder %s", name->name);
        return false;
    }
    return true;
}

qerr addpath_one(RemotePathSync *x, symbol *name, qlong recursive) {
    int16_t path = 0;
    if (!folder_acceptable(x, name, &path))
        return QERR_GENERIC;
    x->busy = 1;
    path_addnamed(1, name->name, recursive, 0);
    x->busy = 0;
    return QERR_NONE;
}

qerr sync_addpath(RemotePathSync *x, symbol *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || argv[0].a_type != ATOM_SYM)
        return QERR_GENERIC;
    if (!may_act(x))
        return QERR_GENERIC;
    return addpath_one(x, atom_getsym(argv), argc > 1 ? atom_getlong(argv + 1) : 0);
}

qerr sync_removepath(RemotePathSync *x, symbol *, qlong argc, atom *argv) {
    if (argc < 1 || !argv || argv[0].a_type != ATOM_SYM)
        return QERR_GENERIC;
    if (!may_act(x))
        return QERR_GENERIC;
    x->busy = 1;
    path_removenamed(nullptr, atom_getsym(argv)->name);
    x->busy = 0;
    return QERR_NONE;
}

qerr sync_addpaths(RemotePathSync *x, symbol *, qlong argc, atom *argv) {
    if (!argv || !may_act(x))
        return QERR_GENERIC;
    for (qlong i = 0; i < argc; i += 2)
        if (argv[i].a_type == ATOM_SYM)
            addpath_one(x, atom_getsym(argv + i), i + 1 < argc ? atom_getlong(argv + i + 1) : 0);
    return QERR_NONE;
}

qerr sync_getallpaths(RemotePathSync *, symbol *, qlong, atom *, atom *rv) {
    atomarray *pairs = nullptr;
    char full[PATH_CHARS_MAX];
    for (const t_pathlink *node = *path_searchlist(); node; node = node->next) {
        if (node->root != node->id || path_topathname(node->id, "", full) != QERR_NONE)
            continue;
        atom pair[2];
        atom_setsym(&pair[0], gensym(full));
        atom_setlong(&pair[1], node->recursive);
        if (!pairs)
            pairs = atomarray_new(0, nullptr);
        if (pairs)
            atomarray_appendatoms(pairs, 2, pair);
    }
    if (pairs && rv)
        atom_setobj(rv, pairs);
    else if (pairs)
        object_free(pairs);
    return QERR_NONE;
}

void sync_notifypathadded(RemotePathSync *x, qlong path, qlong recursive) {
    qor::remoteqorpathsync_handlenotify(&x->ob, int16_t(path), gensym("addpath"), recursive);
}

void sync_notifypathwillberemoved(RemotePathSync *x, qlong path) {
    qor::remoteqorpathsync_handlenotify(&x->ob, int16_t(path), gensym("removepath"), 0);
}

// Made by the remote server with the peer object's name and the session
// it authenticated for that peer.
void *sync_new(symbol *, qlong argc, atom *argv) {
    const qlong session = argc > 1 && argv ? atom_getlong(argv + 1) : 0;
    if (!qor::remotesession_isopen(session)) {
        object_error(nullptr, "remoteqorpathsync: refused: not made for an authenticated remote session");
        return nullptr;
    }
    auto *x = static_cast<RemotePathSync *>(object_alloc(s_class));
    if (!x)
        return nullptr;
    x->session = session;
    x->remoteobjid = argc > 0 && argv && argv[0].a_type == ATOM_SYM ? atom_getsym(argv) : gensym("");
    x->localobjid = symbol_unique();
    if (x->localobjid)
        x->localobjid->thing = &x->ob;
    g_instance = x;
    return x;
}

void sync_free(RemotePathSync *x) {
    if (g_instance == x)
        g_instance = nullptr;
    // The proxy stands for the peer's own object, which outlives this one.
    if (auto *proxy = static_cast<object *>(x->remote)) {
        object_method(proxy, gensym("detach"));
        object_free(proxy);
        x->remote = nullptr;
    }
    if (x->localobjid && x->localobjid->thing == &x->ob)
        x->localobjid->thing = nullptr;
}

void make_class() {
    using qor::as_method;
    qorclass *c = class_new("remoteqorpathsync", as_method(sync_new), as_method(sync_free),
                            sizeof(RemotePathSync), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(sync_addpath), "addpath", ATOM_GIMME, 0);
    class_addmethod(c, as_method(sync_removepath), "removepath", ATOM_GIMME, 0);
    class_addmethod(c, as_method(sync_addpaths), "addpaths", ATOM_GIMME, 0);
    class_addmethod(c, as_method(sync_getallpaths), "getallpaths", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(sync_notifypathadded), "notifypathadded", ATOM_LONG, ATOM_LONG, 0);
    class_addmethod(c, as_method(sync_notifypathwillberemoved), "notifypathwillberemoved", ATOM_LONG, 0);
    constexpr qlong kReadOnly = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
    if (object *a = attr_offset_new(gensym("localobjid"), gensym("symbol"), kReadOnly, nullptr, nullptr,
                                    offsetof(RemotePathSync, localobjid)))
        class_addattr(c, a);
    if (object *a = attr_offset_new(gensym("remoteobjid"), gensym("symbol"), kReadOnly, nullptr, nullptr,
                                    offsetof(RemotePathSync, remoteobjid)))
        class_addattr(c, a);
    class_register(gensym("nobox"), c);
    s_class = c;
}

} // namespace

namespace qor {

qlong remotesession_open() {
    std::random_device source;
    qlong token = 0;
    while (token <= 0 || open_sessions().count(token))
        token = qlong((uint64_t(source()) << 31) ^ uint64_t(source()));
    open_sessions().insert(token);
    return token;
}

void remotesession_close(qlong session) { open_sessions().erase(session); }

bool remotesession_isopen(qlong session) { return session > 0 && open_sessions().count(session) != 0; }

void remoteqorpathsync_initclass() { std::call_once(s_class_once, make_class); }

// The peer is told of the folder's change, except while the change is
// the peer's own; without the peer's URL or object nothing is sent.
void remoteqorpathsync_handlenotify(object *instance, int16_t path, symbol *selector, qlong recursive) {
    auto *x = reinterpret_cast<RemotePathSync *>(instance);
    if (!x || x->busy || !selector)
        return;
    if (!x->remote) {
        symbol *url = qorserver_getremoteurl();
        if (!url || !url->name[0] || !x->remoteobjid || !x->remoteobjid->name[0])
            return;
        x->remote = remote_object_get(url->name, x->remoteobjid, 0, nullptr);
        if (!x->remote)
            return;
    }
    char full[PATH_CHARS_MAX];
    if (path_topathname(path, "", full) != QERR_NONE)
        return;
    atom args[2];
    atom_setsym(&args[0], gensym(full));
    atom_setlong(&args[1], recursive);
    remote_object_method_typed(static_cast<object *>(x->remote), selector, 2, args, nullptr, 0, nullptr);
}

void remoteqorpathsync_notify(int16_t path, symbol *selector, qlong recursive) {
    if (g_instance)
        remoteqorpathsync_handlenotify(&g_instance->ob, path, selector, recursive);
}

} // namespace qor
