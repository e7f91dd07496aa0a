/*
** tests/patcher/recovery/recovery_fixture.h
** Workspace records for the recovery tests: a global workspace whose
** restore flag says the last session did not end cleanly, records read
** as ordered keys, views that stand in a document window, and saved
** documents on disk to restore.
*/
#pragma once

#include "../undo/undo_log_fixture.h"

#include "files/files_entries.h"
#include "files/formats/filekind_internal.h"
#include "patcher/patcher_services.h"
#include "patcher/recovery/patcher_recovery.h"
#include "runtime/workspace/workspace.h"
#include "support/temp_folder.h"
#include "windows/wind/jwind.h"
#include "support/window_owner.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/scripting.h"
#include "qor/linklist.h"
#include "qor/obex.h"
#include "qor/registry.h"

#include <algorithm>

#include <cstddef>
#include <vector>

namespace qor::test {

// A view that is the root of a window: what a document window shows.
struct WindowView {
    object ob;
    object *patcher;
    object *holder;
    qlong visible;
    qlong presentation;
    qlong locked;
    double rect[4];
    symbol *title;
    object *owner;
    qlong ownswindow;
    qlong shown; // "vis" notices taken
};

inline void *windowview_root(WindowView *x, object **out) {
    if (out)
        *out = &x->ob;
    return nullptr;
}

inline void *windowview_holder(WindowView *x, object **out) {
    if (out)
        *out = x->holder;
    return nullptr;
}

inline void *windowview_notice(WindowView *x, symbol *s, qlong argc, atom *argv) {
    if (s == gensym("patchernotify") && argc > 0 && atom_getsym(argv) == gensym("vis"))
        x->shown++;
    if (s == gensym("patchernotify") && argc > 0 && atom_getsym(argv) == gensym("free"))
        x->patcher = nullptr;
    return nullptr;
}

inline void windowview_free(WindowView *x) {
    if (x->patcher)
        jpatcher_unlinkview(x->patcher, &x->ob);
}

inline qorclass *windowview_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("recovery_test_view", nullptr, M(windowview_free),
                                sizeof(WindowView), nullptr, 0);
        class_addmethod(k, M(windowview_root), "rootpatcherview", ATOM_CANT, 0);
        class_addmethod(k, M(windowview_holder), "getholder", ATOM_CANT, 0);
        for (const char *name : {"boxnotify", "linenotify", "patchernotify"})
            class_addmethod(k, M(windowview_notice), name, ATOM_GIMME, 0);
        struct {
            const char *name, *type;
            size_t offset;
        } attrs[] = {{"visible", "long", offsetof(WindowView, visible)},
                     {"presentation", "long", offsetof(WindowView, presentation)},
                     {"locked", "long", offsetof(WindowView, locked)},
                     {"title", "symbol", offsetof(WindowView, title)},
                     {"owner", "object", offsetof(WindowView, owner)},
                     {"viewownswindow", "long", offsetof(WindowView, ownswindow)}};
        for (auto &a : attrs)
            class_addattr(k, attr_offset_new(gensym(a.name), gensym(a.type), 0, nullptr, nullptr,
                                             qlong(a.offset)));
        class_addattr(k, attr_offset_array_new(gensym("rect"), gensym("float64"), 4, 0, nullptr,
                                               nullptr, 0, qlong(offsetof(WindowView, rect))));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class RecoveryTest : public UndoLogTest {
protected:
    void SetUp() override {
        UndoLogTest::SetUp();
        fileformat_init(); // documents are known by their suffix
        qorworkspace_shutdown();
        ws = qorworkspace_getglobal();
        ASSERT_NE(ws, nullptr);
        qorworkspace_adopt(ws, nullptr, true); // the last session was killed
    }
    void TearDown() override {
        for (auto it = windowviews_.rbegin(); it != windowviews_.rend(); ++it)
            object_free(*it);
        for (object *w : windows_)
            object_free(w);
        for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it)
            free_with_views(*it);
        UndoLogTest::TearDown();
        qorworkspace_shutdown();
        fileformat_shutdown();
        filekind_shutdown();
    }

    // A view in a document window (holder null: a view without one).
    WindowView *window_view(object *p, bool in_window = true) {
        auto *v = static_cast<WindowView *>(object_alloc(windowview_class()));
        v->patcher = p;
        v->visible = 1;
        v->title = gensym("");
        if (in_window) {
            v->ownswindow = 1;
            t_jwind *window = qor::test::owned_window("window", p);
            v->holder = &window->w_ob;
            windows_.push_back(v->holder);
            windows_.push_back(&qor::test::owner_of(window)->ob); // freed after its window
        }
        jpatcher_linkview(p, &v->ob);
        windowviews_.push_back(&v->ob);
        return v;
    }
    // The record the patcher writes now, owned by the test.
    dictionary *record_of(object *p) {
        dictionary *d = dictionary_new();
        jpatcher_getqorworkspacedata(p, d);
        records_.emplace_back(d);
        return d;
    }
    static std::vector<std::string> keys(dictionary *d) {
        std::vector<std::string> out;
        qlong n = 0;
        symbol **k = nullptr;
        if (d && dictionary_getkeys_ordered(d, &n, &k) == QERR_NONE) {
            for (qlong i = 0; i < n; i++)
                out.push_back(k[i]->name);
            dictionary_freekeys(d, n, k);
        }
        return out;
    }
    static std::string sym_of(dictionary *d, const char *key) {
        symbol *s = nullptr;
        return d && dictionary_getsym(d, gensym(key), &s) == QERR_NONE && s ? s->name : "";
    }
    static dictionary *dict_of(dictionary *d, const char *key) {
        object *o = nullptr;
        return d && dictionary_getdictionary(d, gensym(key), &o) == QERR_NONE
                   ? reinterpret_cast<dictionary *>(o)
                   : nullptr;
    }
    // A document on disk with boxes "obj-1" .. "obj-n", loaded and shown.
    object *load(const TempFolder &folder, const std::string &name, int boxes) {
        std::string text = "{\"patcher\":{\"fileversion\":1,\"rect\":[40.0,60.0,400.0,300.0],"
                           "\"boxes\":[";
        for (int i = 1; i <= boxes; i++)
            text += std::string(i > 1 ? "," : "") + "{\"box\":{\"id\":\"obj-" + std::to_string(i) +
                    "\",\"qorclass\":\"comment\",\"patching_rect\":[10.0," +
                    std::to_string(30 * i) + ".0,50.0,22.0]}}";
        text += "],\"lines\":[]}}";
        folder.put(name, text);
        int16_t path = 0;
        char file[PATH_CHARS_MAX];
        if (path_frompathname(folder.full(name).c_str(), &path, file) != QERR_NONE)
            return nullptr;
        object *p = keep(fileload(file, path));
        if (p) // shown, as the program's own open brings a document forward
            object_method(p, gensym("vis"));
        return p;
    }
    object *keep(object *p) {
        if (p)
            loaded_.push_back(p);
        return p;
    }
    void forget(object *p) { std::erase(loaded_, p); }
    // Views a patcher made for itself go with it (a patcher view ends with
    // its patcher); the test's own views are freed by the fixture.
    void free_with_views(object *p) {
        std::vector<object *> made;
        for (linklist_element *e = record(p)->p_views ? record(p)->p_views->l_head : nullptr; e;
             e = e->next)
            if (e->item &&
                std::find(windowviews_.begin(), windowviews_.end(), e->item) == windowviews_.end() &&
                object_classname(e->item) != gensym("patcherview"))
                made.push_back(static_cast<object *>(e->item));
        object_free(p);
        for (object *v : made)
            object_free(v);
    }
    // The record the workspace keeps for a client, as a copy the test owns.
    dictionary *stored_record(object *p) {
        symbol *ns = nullptr, *name = nullptr;
        dictionary *d = nullptr;
        if (object_findregisteredbyptr(&ns, &name, p) != QERR_NONE ||
            qorworkspace_getdata(ws, name->name, &d) != QERR_NONE || !d)
            return nullptr;
        dictionary *copy = dictionary_clone(d);
        records_.emplace_back(copy);
        return copy;
    }
    // An edit of a box of a loaded document, as the controller records it.
    void edit_box(object *p, const char *id, qlong v) {
        object *box = jpatcher_getboxfromid(p, gensym(id));
        ASSERT_NE(box, nullptr) << id;
        object *c = controller_of(p);
        test_now() += 1000;
        jpatchercontroller_begintransaction(c, "set value");
        undoable_command *open = jpatchercontroller_opencommand(c);
        atom args[2], undo[2];
        atom_setobj(args, jpatcher_monikerforobject(p, box));
        atom_setlong(args + 1, v);
        atom_setobj(undo, jpatcher_monikerforobject(p, box));
        atom_setlong(undo + 1, box_values()[id]);
        undoable_command_add_do_invocation(
            open, invocation_new(c, gensym("test_setvalue"), 2, args), nullptr, nullptr);
        undoable_command_add_undo_invocation(
            open, invocation_new(c, gensym("test_setvalue"), 2, undo), nullptr, nullptr);
        box_values()[id] = v;
        jpatchercontroller_endtransaction(c);
        after_event();
    }
    // The program ends here without closing: the log outlives the patcher.
    void kill(object *p) {
        jpatchercontroller *c = controller_record(controller_of(p));
        c->c_logpath = 0;
        c->c_logname[0] = 0;
        forget(p);
        free_with_views(p);
    }

    qorworkspace *ws = nullptr;

private:
    struct Owned {
        explicit Owned(dictionary *d) : d(d) {}
        Owned(Owned &&o) noexcept : d(o.d) { o.d = nullptr; }
        ~Owned() {
            if (d)
                object_free(d);
        }
        dictionary *d;
    };
    std::vector<Owned> records_;
    std::vector<object *> windowviews_;
    std::vector<object *> windows_;
    std::vector<object *> loaded_;
};

} // namespace qor::test
