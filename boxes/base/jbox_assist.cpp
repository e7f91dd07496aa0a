/*
** boxes/base/jbox_assist.cpp
** The assistance text of an inlet or outlet, shown when the pointer rests
** on it: the object's own "assist" answer behind the box's description
** and scripting name, or, for an object that gives none, a text built
** from its description, the messages its class takes and the declared
** types of its inlets and outlets. Whatever the object writes, the text
** handed back fits the 512-byte buffer, cut between characters.
*/
#include "boxes/base/box_internal.h"
#include "boxes/base/box_record.h"

#include "core/classes/class_record.h"
#include "core/messaging/inout_internal.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

constexpr size_t kAssistBuffer = 512;
// Room an "assist" method may overrun before the text is cut: objects
// written for the buffer size write up to it, past the prefix.
constexpr size_t kScratch = 4 * kAssistBuffer;

symbol *sym(const char *text) { return gensym(text); }

void hand_back(std::string text, char *out) {
    qor::box_cut_text(text, kAssistBuffer - 1);
    std::memcpy(out, text.c_str(), text.size() + 1);
}

std::string prefix(jbox *b) {
    symbol *description = jbox_getdescription(b);
    if (!description || !description->name[0])
        return {};
    std::string text = description->name;
    if (b->b_varname && b->b_varname->name[0])
        text += std::string(" (") + b->b_varname->name + ")";
    return text + ": ";
}

void from_object(jbox *b, object *o, qlong kind, qlong index, char *text, char *cold) {
    char scratch[kScratch] = {};
    object_method(o, sym("assist"), b, reinterpret_cast<void *>(kind),
                  reinterpret_cast<void *>(index), scratch);
    scratch[kScratch - 1] = '\0';
    hand_back(prefix(b) + scratch, text);
    if (kind != 1)
        return;
    *cold = 0;
    if (zgetfn(o, sym("inletinfo")))
        object_method(o, sym("inletinfo"), b, reinterpret_cast<void *>(index), cold);
}

// "ft1", "in3": the numbered-inlet messages every class of that kind has.
bool numbered(const char *name) {
    return (std::strncmp(name, "ft", 2) == 0 || std::strncmp(name, "in", 2) == 0) &&
           std::isdigit(static_cast<unsigned char>(name[2]));
}

bool listable(const messlist &m) {
    return m.m_sym && m.m_type[0] != ATOM_CANT && std::strcmp(m.m_sym->name, "preset") != 0 &&
           !numbered(m.m_sym->name);
}

// Up to four messages of the class in its order, "..." after a fourth.
std::string messages_of(object *o) {
    qorclass *c = object_class(o);
    std::string list;
    int count = 0;
    for (int64_t i = 1; c && c->c_messlist && i < c->c_messcount - 1; i++) {
        const messlist &m = c->c_messlist[i];
        if (!listable(m))
            continue;
        list += (count ? "," : "") + std::string(m.m_sym->name);
        if (++count == 4) {
            list += "...";
            break;
        }
    }
    return list;
}

std::string typed(symbol *type) {
    return type && type->name[0] ? "(" + std::string(type->name) + ")" : std::string();
}

symbol *inlet_type(object *o, qlong index) {
    void *element = inlet_nth(o, index);
    return element && qor::is_inlet(element) ? static_cast<inlet *>(element)->i_selector : nullptr;
}

std::string built_inlet(object *o, qlong index, const std::string &head) {
    if (index > 0)
        return head + "inlet " + std::to_string(index + 1) + " " + typed(inlet_type(o, index));
    const bool patcher =
        object_classname(o) == sym("jpatcher") || object_classname(o) == sym("patcher");
    std::string list = patcher ? std::string() : messages_of(o);
    return list.empty() ? head + "inlet 1" : head + "inlet 1 (" + list + ")";
}

void built(jbox *b, object *o, qlong kind, qlong index, char *text, char *cold) {
    text[0] = '\0';
    symbol *description = jbox_getdescription(b);
    const std::string desc = description ? description->name : "";
    std::string names;
    if (b->b_varname && b->b_varname->name[0])
        names = "(" + std::string(b->b_varname->name) + ") ";
    const std::string head = desc + " " + names;
    if (kind == 1) {
        hand_back(built_inlet(o, index, head), text);
    } else if (!desc.empty()) {
        outlet *out = outlet_nth(o, index);
        hand_back(head + "outlet " + std::to_string(index + 1) + " " +
                      typed(out ? out->o_type : nullptr),
                  text);
    }
    *cold = 0;
}

} // namespace

extern "C" {

void assist_getstring(object *box, qlong kind, qlong index, char *text, char *cold) {
    auto *b = reinterpret_cast<jbox *>(box);
    if (!b || !b->b_object || !text || !cold || index < 0)
        return;
    object *o = b->b_object;
    if (zgetfn(o, sym("assist")))
        from_object(b, o, kind, index, text, cold);
    else
        built(b, o, kind, index, text, cold);
}

} // extern "C"
