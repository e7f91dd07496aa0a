/*
** core/objects/object_keys.cpp
** The symbols the object and extension code look up by, interned once.
*/
#include "core/objects/object_internal.h"
#include "qor/symbol.h"

namespace qor {

static ObexKeys make_keys() {
    ObexKeys k;
    k.attributes = gensym("attributes");
    k.patcher = gensym("#P");
    k.box = gensym("#B");
    k.time = gensym("time");
    k.scheduler = gensym("#S");
    k.parameter = gensym("_parameter");
    k.dumpout = gensym("dumpout");
    k.methods = gensym("methods");
    k.sticky_method = gensym("sticky_method");
    k.all = gensym("all");
    k.getname = gensym("getname");
    k.attr_added = gensym("attr_added");
    k.attr_deleted = gensym("attr_deleted");
    k.notify = gensym("notify");
    k.name_space = gensym("namespace");
    k.empty = gensym("");
    k.nobox = gensym("nobox");
    k.getvalueof = gensym("getvalueof");
    k.setvalueof = gensym("setvalueof");
    k.getvalueof_ext = gensym("getvalueof_ext");
    // Asking whether an object answers "getvalueof_ext" looks for an
    // attribute "valueof_ext"; with its symbol made, that question never
    // reads the symbol table's texts again (dispatch keeps found names).
    gensym("valueof_ext");
    k.setvalueof_ext = gensym("setvalueof_ext");
    k.object_clone = gensym("object_clone");
    k.dictionary = gensym("dictionary");
    k.hash_x = gensym("#X");
    k.hash_d = gensym("#D");
    k.newsel = gensym("new");
    k.plugdevice = gensym("##plugdevice##");
    return k;
}

const ObexKeys &obex_keys() {
    static const ObexKeys keys = make_keys();
    return keys;
}

} // namespace qor
