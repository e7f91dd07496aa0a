/*
** objects/control/channel_menu.h
** What "send" and "receive" share: the context-menu entry that makes the
** other end of a channel, and the box that entry puts beside the object.
*/
#pragma once

#include "qor/types.h"

namespace qor::objects {

// One entry, the format (translated) filled with the channel name; the
// caller frees the list. Nothing without a name.
void channel_menu_items(const char *format, symbol *name, qlong *count, symbol ***items);

// A box of the text "<classname> <name>" in the first view of the
// object's patcher, 25 right of and 25 below the object's own box there.
void channel_insert_partner(object *x, const char *classname, symbol *name);

} // namespace qor::objects
