/*
** objects/control/channel_menu.cpp
** The entry "Create receive foo" of a "send foo" box (and "Create send
** foo" of a "receive foo"), and the box it makes through the view.
*/
#include "objects/control/channel_menu.h"

#include "qor/atom.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <string>

namespace {

// The view's direct "insertobj": the atoms name the box, the point is in
// the view's canvas.
using insertobj_fn = void (*)(object *view, qlong argc, atom *argv, double x, double y);

// How far from the object's own box the new one lands.
constexpr double kPartnerOffset = 25.0;

} // namespace

namespace qor::objects {

void channel_menu_items(const char *format, symbol *name, qlong *count, symbol ***items) {
    if (!count || !items)
        return;
    *count = 0;
    *items = nullptr;
    if (!name || !name->name[0])
        return;
    *items = static_cast<symbol **>(sysmem_newptr(sizeof(symbol *)));
    if (!*items)
        return;
    // The translated text is not trusted as a format: only its "%s" is
    // filled in.
    std::string text(str_tr(format));
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name->name);
    (*items)[0] = gensym(text.c_str());
    *count = 1;
}

void channel_insert_partner(object *x, const char *classname, symbol *name) {
    void *box = nullptr, *patcher = nullptr;
    if (!name || !name->name[0] || object_obex_lookup(x, gensym("#B"), &box) != QERR_NONE ||
        object_obex_lookup(x, gensym("#P"), &patcher) != QERR_NONE || !box || !patcher)
        return;
    object *view = jpatcher_get_firstview(static_cast<object *>(patcher));
    auto insert = view ? reinterpret_cast<insertobj_fn>(reinterpret_cast<void *>(zgetfn(view, gensym("insertobj")))) : nullptr;
    if (!insert) {
        object_error(x, "no view to put the %s box in", classname);
        return;
    }
    qrect r = {0, 0, 0, 0};
    jbox_get_rect_for_view(static_cast<object *>(box), view, &r);
    const std::string text = std::string(classname) + " " + name->name;
    atom atoms[3];
    atom_setsym(atoms, gensym("newobj"));
    atom_setsym(atoms + 1, gensym("@text"));
    atom_setsym(atoms + 2, gensym(text.c_str()));
    insert(view, 3, atoms, r.x + kPartnerOffset, r.y + kPartnerOffset);
}

} // namespace qor::objects
