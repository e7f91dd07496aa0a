/*
** parameters/banks/parameter_banks.cpp
** The banks of a parameter hub. After every change the banks are
** numbered 0, 1, 2... in order; a bank made past the end closes the gap
** with filler banks, which a later bank of that index replaces.
*/
#include "parameters/banks/parameter_banks.h"
#include "parameters/hub/parameter_hub.h"
#include "parameters/hub/parameter_hub_record.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstdio>

namespace {

// Far past any device's parameter count; a larger index would only fill
// memory with filler banks.
constexpr qlong kMaxBankIndex = 4095;

symbol *empty_slot() { return gensym("-"); }

std::vector<param_bank> *banks_of(object *hub) {
    if (!hub || object_classname(hub) != gensym("param_hub"))
        return nullptr;
    return qor::hub_record(hub)->banks;
}

param_bank *find(std::vector<param_bank> &banks, qlong index) {
    for (param_bank &b : banks)
        if (b.index == index)
            return &b;
    return nullptr;
}

symbol *atom_as_symbol(const atom *a) {
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym ? a->a_w.w_sym : gensym("");
    qlong size = 0;
    char *text = nullptr;
    atom_gettext(1, a, &size, &text, 0);
    symbol *s = gensym(text ? text : "");
    if (text)
        sysmem_freeptr(text);
    return s;
}

// Slot names the hub has no parameter for are posted and left empty.
bool verify(object *hub, object *poster, param_bank &b) {
    if (b.index < 0 || b.index > kMaxBankIndex) {
        object_error(poster ? poster : hub, "bad index for parameter bank");
        return false;
    }
    if (!b.name)
        b.name = gensym("");
    for (symbol *&s : b.params) {
        if (s == empty_slot())
            continue;
        if (!s || !s->name[0]) {
            s = empty_slot();
        } else if (!param_hub_getnamedparameter(hub, s)) {
            object_post(poster ? poster : hub, "parameter '%s' not found", s->name);
            s = empty_slot();
        }
    }
    b.filler = false;
    return true;
}

// Adds a bank whose index no bank has: sorted in, gaps filled.
void append_and_sort(std::vector<param_bank> &banks, const param_bank &b) {
    banks.push_back(b);
    std::sort(banks.begin(), banks.end(),
              [](const param_bank &l, const param_bank &r) { return l.index < r.index; });
    std::vector<param_bank> out;
    for (const param_bank &x : banks) {
        for (qlong i = out.empty() ? 0 : out.back().index + 1; i < x.index; i++) {
            param_bank filler = {i, gensym(""), {}, true};
            std::fill(std::begin(filler.params), std::end(filler.params), empty_slot());
            out.push_back(filler);
        }
        out.push_back(x);
    }
    banks.swap(out);
}

param_bank make_bank(qlong index, symbol *name, qlong count, atom *names) {
    param_bank b = {index, name ? name : gensym(""), {}, false};
    for (qlong i = 0; i < 8; i++)
        b.params[i] = names && i < count ? atom_as_symbol(names + i) : empty_slot();
    return b;
}

void changed(object *hub) { object_notify(hub, gensym("bankschanged"), nullptr); }

void *newbank_msg(object *hub, object *poster, qlong index, symbol *name, qlong count,
                  atom *names) {
    return reinterpret_cast<void *>(
        qlong(param_banks_newbank_fromcontroller(hub, poster, index, name, count, names)));
}
void *editbank_msg(object *hub, object *poster, qlong index, symbol *name, qlong count,
                   atom *names) {
    return reinterpret_cast<void *>(
        qlong(param_banks_editbank_fromcontroller(hub, poster, index, name, count, names)));
}
void *deletebank_msg(object *hub, object *poster, qlong index) {
    return reinterpret_cast<void *>(qlong(param_banks_deletebank_fromcontroller(hub, poster, index)));
}
void *getbankcount_msg(object *hub) {
    return reinterpret_cast<void *>(param_banks_getbankcount(hub));
}
void *getbankname_msg(object *hub, qlong index) { return param_banks_getbankname(hub, index); }
void *getbankparamnames_msg(object *hub, qlong index, qlong count, atom *names) {
    return reinterpret_cast<void *>(qlong(param_banks_getbankparamnames(hub, index, count, names)));
}

} // namespace

extern "C" {

void param_banks_addmethods(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(newbank_msg), "newbank", ATOM_CANT, 0);
    class_addmethod(c, as_method(editbank_msg), "editbank", ATOM_CANT, 0);
    class_addmethod(c, as_method(deletebank_msg), "deletebank", ATOM_CANT, 0);
    class_addmethod(c, as_method(getbankcount_msg), "getbankcount", ATOM_CANT, 0);
    class_addmethod(c, as_method(getbankname_msg), "getbankname", ATOM_CANT, 0);
    class_addmethod(c, as_method(getbankparamnames_msg), "getbankparamnames", ATOM_CANT, 0);
}

qlong param_banks_getbankcount(object *hub) {
    std::vector<param_bank> *banks = banks_of(hub);
    return banks && !banks->empty() ? banks->back().index + 1 : 0;
}

symbol *param_banks_getbankname(object *hub, qlong index) {
    std::vector<param_bank> *banks = banks_of(hub);
    param_bank *b = banks ? find(*banks, std::max<qlong>(index, 0)) : nullptr;
    return b ? b->name : gensym("");
}

qerr param_banks_getbankparamnames(object *hub, qlong index, qlong count, atom *names) {
    std::vector<param_bank> *banks = banks_of(hub);
    if (!banks || count < 0 || (count > 0 && !names))
        return QERR_BADARG;
    for (qlong i = 0; i < count; i++)
        atom_setsym(names + i, empty_slot());
    if (param_bank *b = find(*banks, std::max<qlong>(index, 0)))
        for (qlong i = 0; i < std::min<qlong>(count, 8); i++)
            atom_setsym(names + i, b->params[i]->name[0] ? b->params[i] : empty_slot());
    return QERR_NONE;
}

qerr param_banks_newbank_fromcontroller(object *hub, object *poster, qlong index, symbol *name,
                                        qlong count, atom *names) {
    std::vector<param_bank> *banks = banks_of(hub);
    if (!banks || !name || count < 0)
        return QERR_GENERIC;
    param_bank b = make_bank(index < 0 ? qlong(banks->size()) : index, name, count, names);
    if (!verify(hub, poster, b))
        return QERR_GENERIC;
    param_bank *at = find(*banks, b.index);
    if (!at) {
        append_and_sort(*banks, b);
    } else if (at->filler) {
        *at = b;
    } else {
        auto pos = banks->begin() + (at - banks->data());
        for (auto it = pos; it != banks->end(); ++it)
            it->index++;
        banks->insert(pos, b);
    }
    changed(hub);
    return QERR_NONE;
}

qerr param_banks_editbank_fromcontroller(object *hub, object *poster, qlong index, symbol *name,
                                         qlong count, atom *names) {
    std::vector<param_bank> *banks = banks_of(hub);
    if (!banks || index < 0 || count < 0)
        return QERR_GENERIC;
    param_bank *at = find(*banks, index);
    if (!at) {
        object_post(poster ? poster : hub, "cannot edit missing bank %d", int(index));
        return QERR_GENERIC;
    }
    param_bank b = *at;
    b.name = !name || name == empty_slot() ? gensym("") : name;
    if (count > 0 && names && names[0].a_type == ATOM_SYM) {
        for (qlong i = 0; i < std::min<qlong>(count, 8); i++)
            b.params[i] = atom_as_symbol(names + i);
    } else {
        // Pairs of a slot number and a name; other slots and a lone
        // trailing atom are ignored.
        for (qlong i = 0; names && i + 1 < count; i += 2) {
            qlong slot = atom_getlong(names + i);
            if (slot >= 0 && slot < 8)
                b.params[slot] = atom_as_symbol(names + i + 1);
        }
    }
    if (!verify(hub, poster, b))
        return QERR_GENERIC;
    *at = b;
    changed(hub);
    return QERR_NONE;
}

qerr param_banks_deletebank_fromcontroller(object *hub, object *poster, qlong index) {
    std::vector<param_bank> *banks = banks_of(hub);
    if (!banks || index < 0)
        return QERR_GENERIC;
    param_bank *at = find(*banks, index);
    if (!at) {
        if (index == 0)
            object_post(poster ? poster : hub, "cannot delete Best of Bank");
        else
            object_post(poster ? poster : hub, "cannot delete missing bank %d", int(index));
        return QERR_GENERIC;
    }
    auto pos = banks->erase(banks->begin() + (at - banks->data()));
    for (auto it = pos; it != banks->end(); ++it)
        it->index--;
    changed(hub);
    return QERR_NONE;
}

dictionary *param_banks_todictionary(object *hub) {
    std::vector<param_bank> *banks = banks_of(hub);
    dictionary *d = banks ? dictionary_new() : nullptr;
    if (!d)
        return nullptr;
    for (const param_bank &b : *banks) {
        dictionary *one = dictionary_new();
        if (!one)
            break;
        dictionary_appendlong(one, gensym("index"), b.index);
        dictionary_appendsym(one, gensym("name"), b.name);
        atom names[8];
        for (int i = 0; i < 8; i++)
            atom_setsym(names + i, b.params[i]);
        dictionary_appendatoms(one, gensym("parameters"), 8, names);
        char key[32];
        std::snprintf(key, sizeof key, "%ld", long(b.index));
        dictionary_appenddictionary(d, gensym(key), &one->d_ob);
    }
    return d;
}

// Entries lacking a key are skipped; a document's slot names are kept as
// written, since the parameters they name may not exist yet.
void param_banks_fromdictionary(object *hub, dictionary *d) {
    std::vector<param_bank> *banks = banks_of(hub);
    qlong nkeys = 0;
    symbol **keys = nullptr;
    if (!banks || !d || dictionary_getkeys_ordered(d, &nkeys, &keys) != QERR_NONE)
        return;
    banks->clear();
    for (qlong k = 0; k < nkeys; k++) {
        object *one = nullptr;
        qlong index = 0, n = 0;
        symbol *name = nullptr;
        atom *names = nullptr;
        if (dictionary_getdictionary(d, keys[k], &one) != QERR_NONE || !one)
            continue;
        auto *e = reinterpret_cast<dictionary *>(one);
        if (dictionary_getlong(e, gensym("index"), &index) != QERR_NONE || index < 0 ||
            index > kMaxBankIndex || dictionary_getsym(e, gensym("name"), &name) != QERR_NONE ||
            dictionary_getatoms(e, gensym("parameters"), &n, &names) != QERR_NONE)
            continue;
        param_bank b = make_bank(index, name, n, names);
        if (param_bank *at = find(*banks, index))
            *at = b;
        else
            append_and_sort(*banks, b);
    }
    dictionary_freekeys(d, nkeys, keys);
    changed(hub);
}

} // extern "C"
