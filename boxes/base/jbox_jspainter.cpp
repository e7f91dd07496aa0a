/*
** boxes/base/jbox_jspainter.cpp
** "jspainterfile": a script that paints the box in place of its class,
** kept as a painter object in the box's extension. The script engine's
** globals are made once, by a script object made and freed at once with
** the loading patcher and box unbound so that it belongs to neither.
*/
#include "boxes/base/box_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

object *painter(jbox *b) {
    void *p = nullptr;
    object_obex_lookup(b, gensym("jspainter"), &p);
    return static_cast<object *>(p);
}

void make_script_globals() {
    if (gensym("__JS_INIT_GLOBAL_VARS__")->thing)
        return;
    symbol *pb = gensym("#B"), *pp = gensym("#P");
    object *saved_b = pb->thing, *saved_p = pp->thing;
    pb->thing = pp->thing = nullptr;
    if (void *js = object_new_typed(gensym("box"), gensym("js"), 0, nullptr))
        object_free(js);
    pb->thing = saved_b;
    pp->thing = saved_p;
}

} // namespace

namespace qor {

symbol *box_jspainterfile(jbox *b) {
    object *p = painter(b);
    symbol *name = p ? object_attr_getsym(p, gensym("filename")) : nullptr;
    return name ? name : gensym("");
}

void box_setjspainterfile(jbox *b, symbol *name) {
    if (object *old = painter(b)) {
        object_method(old, gensym("resetbox"));
        object_obex_chuck(b, gensym("jspainter"));
        object_free(old);
    }
    if (!name || !name->name[0])
        return;
    make_script_globals();
    atom args[2];
    atom_setobj(args, b);
    atom_setsym(args + 1, name);
    if (void *p = object_new_typed(gensym("nobox"), gensym("jspainter"), 2, args))
        object_obex_store(b, gensym("jspainter"), p);
}

} // namespace qor
