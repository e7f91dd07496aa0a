/*
** boxes/base/box_internal.h
** The steps of box construction that read the box dictionary, shared by
** jbox_new and jbox_ready inside the box base.
*/
#pragma once

#include "qor/jbox.h"

#include <string>
#include <vector>

namespace qor {

// What jbox_new reads of the dictionary without applying it at once.
struct BoxPending {
    symbol *id = nullptr;
    object *orderbefore = nullptr;
    qlong orderfront = 0;
    qlong fixwidth = 0;
    qlong linecount = 0;
    qlong presentation_linecount = 0;
};

// The box dictionary in an atom, or null.
dictionary *box_dictionary_of(const atom *a);
// The patcher's load arguments ("arguments"); count 0 when it has none.
void box_loadargs(object *patcher, qlong *argc, atom **argv);
// The box text ("text", or "text" of "textfield") parsed into the box's
// text buffer, keeping the text as written as "frozen_text" when load
// arguments changed it.
void box_readtext(jbox *b, dictionary *d, qlong argc, atom *argv);
// "#" arguments of every entry but "text" replaced by the load arguments,
// the written atoms kept under "replaced_args" and the attribute marked
// frozen.
void box_replaceargs(jbox *b, dictionary *d, qlong argc, atom *argv);
// The listed attributes applied in their order; the rest read into p.
void box_applyattributes(jbox *b, dictionary *d, BoxPending *p);
// Instance attributes, frozen names and saved attribute-attributes.
void box_instanceattributes(jbox *b, dictionary *d);
void box_frozennames(jbox *b, dictionary *d);
void box_savedattributeattributes(jbox *b, dictionary *d, qlong argc, atom *argv);
// jbox_ready's halves of the last two.
void box_applyfrozen(jbox *b);
void box_applysavedattributeattributes(jbox *b);
// The names of the attributes every box class may get, in the order
// jbox_initclass adds them; saving writes them in this order.
const std::vector<symbol *> &box_attribute_order();
// Cuts the text to at most max bytes, never inside a UTF-8 character.
void box_cut_text(std::string &text, size_t max);
// The box's notifications to its patcher ("boxnotify", deferred).
void box_tell(jbox *b, const char *change);
// The "jbox_instances" counter and the bytes of live boxes.
void box_count(jbox *b, qlong delta);

} // namespace qor
