/*
** core/classes/class_symbols.cpp
** The selectors and keys that the class code and dispatch compare against,
** and the shared entries dispatch answers for particular selectors.
*/
#include "core/classes/class_registry.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace qor {

// Interns the fixed selector names once into one shared table and builds four ready-made message
// entries. Two of those entries read their selector from the table, so the table has to be filled
// first; the entry initialiser sees to that by calling the symbol initialiser before anything
// else. The functions for the two attribute entries come in as arguments, while the free and
// nonmethod handlers are named here.
ClassSymbols g_sym = {};

messlist g_mess_free = {};
messlist g_mess_nonmethod = {};
messlist g_mess_attr_getdump = {};
messlist g_mess_attr_setvalueof = {};

void class_symbols_init() {
    // A non-null box stands for the whole table being filled, so repeated calls return at once.
    if (g_sym.box)
        return;
    ClassSymbols s;
    s.box = gensym("box");
    s.nobox = gensym("nobox");
    s.empty = gensym("");
    s.free = gensym("free");
    s.nonmethod = gensym("nonmethod");
    s.classname = gensym("classname");
    s.anything = gensym("anything");
    s.list = gensym("list");
    s.decorator = gensym("decorator");
    s.getvalueof = gensym("getvalueof");
    s.setvalueof = gensym("setvalueof");
    s.getname = gensym("getname");
    s.getmethod = gensym("getmethod");
    s.get = gensym("get");
    s.set = gensym("set");
    s.usercanget = gensym("usercanget");
    s.usercanset = gensym("usercanset");
    s.attr_modified = gensym("attr_modified");
    s.attr_added = gensym("attr_added");
    s.object_clone = gensym("object_clone");
    s.dumpout = gensym("dumpout");
    s.sendbox = gensym("sendbox");
    s.notify = gensym("notify");
    s.methods = gensym("methods");
    // namespace is a C++ keyword, so the field cannot carry the name of its text; dflt below
    // differs from "default" for the same reason.
    s.name_space = gensym("namespace");
    s.filevolume = gensym("filevolume");
    s.adornments = gensym("adornments");
    s.typedwrapper = gensym("typedwrapper");
    s.sticky_attr = gensym("sticky_attr");
    s.sticky_method = gensym("sticky_method");
    s.stylenames = gensym("stylenames");
    s.file = gensym("file");
    s.style = gensym("style");
    s.parentstyle = gensym("parentstyle");
    s.attributes = gensym("attributes");
    s.parameter_enable = gensym("parameter_enable");
    s.defaultname = gensym("defaultname");
    s.dflt = gensym("default");
    s.all = gensym("all");
    s.hashtab = gensym("hashtab");
    s.patcher = gensym("patcher");
    s.p = gensym("p");
    s.boxref = gensym("#B");
    // The table is published in one assignment after the last gensym, so a new selector needs its
    // line above this one.
    g_sym = s;
}

namespace {

// Writes over whatever the entry held and leaves it with a single argument type code, in slot 0.
void entry_set(messlist *m, symbol *s, method f, int type) {
    m->m_sym = s;
    m->m_fun = f;
    messlist_settypeword(m, 0);
    m->m_type[0] = static_cast<char>(type);
}

} // namespace

} // namespace qor

extern "C" {

void class_messentries_init(method attr_getdump, method attr_setvalueof) {
    qor::class_symbols_init();
    qor::entry_set(&qor::g_mess_free, qor::g_sym.free, qor::as_method(object_free), ATOM_NONE);
    qor::entry_set(&qor::g_mess_nonmethod, qor::g_sym.nonmethod, method_false, ATOM_NONE);
    qor::entry_set(&qor::g_mess_attr_getdump, gensym("g_mess_attr_getdump"), attr_getdump,
                   ATOM_GIMME);
    qor::entry_set(&qor::g_mess_attr_setvalueof, gensym("g_mess_attr_setvalueof"), attr_setvalueof,
                   ATOM_GIMME);
}

} // extern "C"
