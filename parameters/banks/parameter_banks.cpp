/*
** parameters/banks/parameter_banks.cpp
** The banks of a parameter hub. Only a device running in the host keeps
** a list, made on first use from the document's banks or else from the
** parameters' mapping indices. After every change the banks are numbered
** 0, 1, 2... in order; a bank made past the end closes the gap with filler
** banks, which a later bank of that index replaces. Undoing such a bank
** deletes it alone: the fillers stay, as a delete leaves them.
*/
#include "parameters/banks/parameter_banks.h"
#include "parameters/banks/param_banks_window.h"
#include "parameters/hub/parameter_hub.h"
#include "parameters/hub/param_hub_internal.h"
#include "parameters/hub/parameter_hub_record.h"
#include "parameters/record/param_object.h"
#include "parameters/record/param_object_record.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/attr.h"
#include "qor/linklist.h"
#include "qor/qelem.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstdio>

namespace {

// Far past any device's parameter count; a larger index would only fill
// memory with filler banks.
constexpr qlong kMaxBankIndex = 4095;

// Symbols are unique, so an empty slot can be recognised by comparing pointers, as verify and
// editbank_impl do.
symbol *empty_slot() { return gensym("-"); }

// Gives null for a null object or one of another class, so the functions below can take any object
// and need only test the result.
param_hub *hub_of(object *hub) {
    return hub && object_classname(hub) == gensym("param_hub") ? qor::hub_record(hub) : nullptr;
}

// Not a plain read: the first call for a hub can build the whole list, through
// param_banks_getbanks.
std::vector<param_bank> *banks_of(object *hub) { return param_banks_getbanks(hub); }

void bankschanged_step(void *owner);

void show_deferred(void *owner, symbol *, short, atom *) { object_method(owner, gensym("vis")); }

// One step however many edits a burst makes: the device and the window
// hear of the banks once the edits are over.
void changed(object *hub) {
    // banks_changed exists only once the list has been made; before that there is nothing to
    // announce. Setting it again while it is pending still leads to a single bankschanged_step.
    if (param_hub *x = hub_of(hub))
        if (x->banks_changed)
            qelem_set(x->banks_changed);
}

// Tells an open window of one edit at once, without waiting for bankschanged_step. "deletebank"
// has no record to show, so a null b leaves that argument out.
void tell_window(object *hub, const char *what, qlong position, const param_bank *b) {
    param_hub *x = hub_of(hub);
    if (!x || !x->bankwindow)
        return;
    if (b)
        object_method(x->bankwindow, gensym(what), position, b);
    else
        object_method(x->bankwindow, gensym(what), position);
}

// The result points into the vector, so any insert or erase makes it stale. Callers turn it into a
// position before they change the list.
param_bank *find(std::vector<param_bank> &banks, qlong index) {
    for (param_bank &b : banks)
        if (b.index == index)
            return &b;
    return nullptr;
}

symbol *atom_as_symbol(const atom *a) {
    if (a->a_type == ATOM_SYM)
        return a->a_w.w_sym ? a->a_w.w_sym : gensym("");
    // A number is turned into its text, so the integer 5 names a parameter "5". The text is
    // allocated by atom_gettext and freed once the symbol is made.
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
    // Only the index can make a bank fail. Bad slot names are emptied one by one and the rest of
    // the bank is kept. Valid indices are 0 to 4095.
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
        } else if (object *r = param_hub_getnamedparameter(hub, s); !r) {
            object_post(poster ? poster : hub, "parameter '%s' not found", s->name);
            // The lookup may give the parameter record itself or the object that owns one, so both
            // are resolved before the type is read. Blob and file parameters cannot be automated
            // and lose their slot.
            s = empty_slot();
        } else if (param_object *p = param_object_is(r) ? reinterpret_cast<param_object *>(r)
                                                         : param_object_from_owner(r);
                   p && (p->type == PARAM_TYPE_BLOB || p->type == PARAM_TYPE_FILE)) {
            object_post(poster ? poster : hub, "parameter '%s' cannot be automated (nor in a bank)",
                        s->name);
            s = empty_slot();
        }
    }
    // A bank that passes was asked for by someone, so it is no longer a filler and a later newbank
    // at its index shifts it instead of replacing it.
    b.filler = false;
    return true;
}

// Adds a bank whose index no bank has: sorted in, gaps filled.
void append_and_sort(std::vector<param_bank> &banks, const param_bank &b) {
    // Restores the rule that a bank's index equals its position in the list, which the controller
    // functions rely on when they index by position.
    banks.push_back(b);
    std::sort(banks.begin(), banks.end(),
              [](const param_bank &l, const param_bank &r) { return l.index < r.index; });
    std::vector<param_bank> out;
    for (const param_bank &x : banks) {
        // Counts from the last index written, or from 0 at the start. With banks 0 and 1 and a new
        // bank 4, fillers 2 and 3 are written before bank 4.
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
    // Slots past the given names are empty, and names past the eighth are ignored. The names are
    // not checked here; that is left to verify.
    for (qlong i = 0; i < 8; i++)
        b.params[i] = names && i < count ? atom_as_symbol(names + i) : empty_slot();
    return b;
}


// The edits themselves; the callers say who hears of them.
qerr editbank_direct_impl(object *hub, object *poster, param_bank b) {
    std::vector<param_bank> *banks = banks_of(hub);
    // b is a copy because verify changes it, emptying slots and clearing the filler mark.
    if (!banks || !verify(hub, poster, b))
        return QERR_GENERIC;
    // Here a missing index is not an error: the bank is added and any gap filled. editbank_impl,
    // by contrast, refuses a missing bank before it gets this far.
    if (param_bank *at = find(*banks, b.index))
        *at = b;
    else
        append_and_sort(*banks, b);
    return QERR_NONE;
}

qerr newbank_impl(object *hub, object *poster, qlong index, symbol *name, qlong count,
                  atom *names, qlong *position) {
    std::vector<param_bank> *banks = banks_of(hub);
    if (!banks || !name || count < 0)
        return QERR_GENERIC;
    // A negative index means the end of the list: with three banks, 0 to 2, the new one gets index
    // 3.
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
        // The banks from here on move up by one before the insert, while pos is still valid. A new
        // bank 1 among 0, 1, 2 turns the old 1 and 2 into 2 and 3.
        for (auto it = pos; it != banks->end(); ++it)
            it->index++;
        banks->insert(pos, b);
    }
    if (position)
        *position = b.index; // list position and index agree
    return QERR_NONE;
}

qerr editbank_impl(object *hub, object *poster, qlong index, symbol *name, qlong count,
                   atom *names, qlong *position) {
    std::vector<param_bank> *banks = banks_of(hub);
    if (!banks || index < 0 || count < 0)
        return QERR_GENERIC;
    param_bank *at = find(*banks, index);
    if (!at) {
        object_post(poster ? poster : hub, "cannot edit missing bank %d", int(index));
        return QERR_GENERIC;
    }
    // Edits are made on a copy, so the stored bank stays as it was if the edit is refused.
    param_bank b = *at;
    // The name is always replaced: null or "-" clears it. Slots, however, keep their parameter
    // unless the atoms name them.
    b.name = !name || name == empty_slot() ? gensym("") : name;
    // The first atom decides the form. A symbol means a plain list of names from slot 0 on;
    // otherwise the atoms are read as pairs, so 2 Cutoff 5 Volume changes slots 2 and 5 only.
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
    // Set before the edit is known to succeed, so callers read it only on QERR_NONE.
    if (position)
        *position = index;
    return editbank_direct_impl(hub, poster, b);
}

qerr deletebank_impl(object *hub, object *poster, qlong index) {
    std::vector<param_bank> *banks = banks_of(hub);
    if (!banks || index < 0)
        return QERR_GENERIC;
    param_bank *at = find(*banks, index);
    if (!at) {
        // A missing bank 0 gets a message of its own; other indices are reported by number.
        if (index == 0)
            object_post(poster ? poster : hub, "cannot delete Best of Bank");
        else
            object_post(poster ? poster : hub, "cannot delete missing bank %d", int(index));
        return QERR_GENERIC;
    }
    // erase gives the bank after the deleted one, and from there each index drops by one. Deleting
    // 1 from 0, 1, 2, 3 turns 2 and 3 into 1 and 2. Fillers are shifted like other banks.
    auto pos = banks->erase(banks->begin() + (at - banks->data()));
    for (auto it = pos; it != banks->end(); ++it)
        it->index--;
    return QERR_NONE;
}

// "parameterbanks_state": the dictionary form as one object atom, which
// the caller frees; setting it replaces the list.
qerr state_get(object *hub, object *, qlong *argc, atom **argv) {
    if (!argc || !argv)
        return QERR_GENERIC;
    char allocated = 0;
    if (atom_alloc(argc, argv, &allocated) != QERR_NONE)
        return QERR_OUTOFMEM;
    // A hub that keeps no list gives an empty dictionary, so a reader still gets an object.
    dictionary *d = param_banks_todictionary(hub);
    if (!d)
        d = dictionary_new();
    atom_setobj(*argv, d);
    return QERR_NONE;
}

qerr state_set(object *hub, object *, qlong argc, atom *argv) {
    auto *d = static_cast<object *>(argc >= 1 && argv ? atom_getobj(argv) : nullptr);
    // The class is checked before the cast below. A hub without a list refuses the value.
    if (!d || object_classname(d) != gensym("dictionary") || !banks_of(hub))
        return QERR_GENERIC;
    param_banks_fromdictionary(hub, reinterpret_cast<dictionary *>(d));
    return QERR_NONE;
}

// Mapping indices 1-8 fill bank 0, 9-16 bank 1, and so on; index 0 puts
// a parameter in no bank. Bank 0 is made even when no index is set.
void from_mapping_indices(object *hub) {
    param_hub *x = hub_of(hub);
    linklist *list = x && x->cur ? x->cur->list : nullptr;
    if (!list)
        return;
    const qlong n = linklist_getsize(list);
    // The highest mapping index seen. Each pass reads the whole list, so it is already known after
    // the first pass and decides how many banks follow.
    qlong largest = 0;
    for (qlong base = 1;; base += 8) {
        atom slots[8];
        for (atom &a : slots)
            atom_setsym(&a, empty_slot());
        for (qlong i = 0; i < n; i++) {
            auto *r = static_cast<param_object *>(linklist_getindex(list, i));
            if (!r)
                continue;
            largest = std::max(largest, r->mapping_index);
            // A parameter with index 11 is met in the pass where base is 9 and goes to slot 2 of
            // bank 1. If two parameters share an index, the later one in the list wins.
            if (r->mapping_index >= base && r->mapping_index < base + 8 && r->longname)
                atom_setsym(slots + (r->mapping_index - base), r->longname);
        }
        if (newbank_impl(hub, nullptr, (base - 1) / 8, gensym(""), 8, slots, nullptr) == QERR_NONE)
            changed(hub);
        // Ends once no parameter lies in a later bank: with a highest index of 8, 8 < 9 stops
        // after bank 0, while 9 asks for one more pass. The second test stops after bank 4095, the
        // last index verify accepts.
        if (largest < base + 8 || base > kMaxBankIndex * 8)
            break;
    }
}

// Run by the qelem once a burst of edits is over. The device hears of it first, then the window
// takes fresh copies of the whole list, which also settles whatever it had shown in between.
void bankschanged_step(void *owner) {
    param_hub *x = hub_of(static_cast<object *>(owner));
    if (!x)
        return;
    if (x->plugdevice)
        object_method_typed(x->plugdevice, gensym("bankschanged"), 0, nullptr, nullptr);
    if (x->banks && x->bankwindow)
        object_method(x->bankwindow, gensym("addsomerows"), x->banks);
}

// Message methods return a pointer-sized value, so a result code travels inside the pointer and is
// not an address.
void *as_result(qlong r) { return reinterpret_cast<void *>(r); }

void *newbank_msg(object *hub, object *poster, qlong index, symbol *name, qlong count,
                  atom *names) {
    // The message forms queue the common refresh through changed, so the device is told. The
    // controller forms further down tell only the window, and do it directly.
    qerr err = newbank_impl(hub, poster, index, name, count, names, nullptr);
    if (err == QERR_NONE)
        changed(hub);
    return as_result(err);
}
void *editbank_msg(object *hub, object *poster, qlong index, symbol *name, qlong count,
                   atom *names) {
    qerr err = editbank_impl(hub, poster, index, name, count, names, nullptr);
    if (err == QERR_NONE)
        changed(hub);
    return as_result(err);
}
void *deletebank_msg(object *hub, object *poster, qlong index) {
    qerr err = deletebank_impl(hub, poster, index);
    if (err == QERR_NONE)
        changed(hub);
    // The answer covers only the sign of the index. A missing bank is posted by deletebank_impl,
    // yet the sender still gets QERR_NONE.
    return as_result(index < 0 ? QERR_GENERIC : QERR_NONE);
}
void *getbankparameters_msg(object *hub, qlong index, qlong count, int32_t *out) {
    return as_result(param_banks_getbankparameters(hub, index, count, out));
}
void *showbankswindow_msg(object *hub) {
    param_banks_showbankswindow(hub);
    return nullptr;
}
void *getbankcount_msg(object *hub) {
    return reinterpret_cast<void *>(param_banks_getbankcount(hub));
}
void *getbankname_msg(object *hub, qlong index) { return param_banks_getbankname(hub, index); }
void *getbankparamnames_msg(object *hub, qlong index, qlong count, atom *names) {
    return reinterpret_cast<void *>(qlong(param_banks_getbankparamnames(hub, index, count, names)));
}

} // namespace

std::vector<param_bank> *param_banks_getbanks(object *hub) {
    param_hub *x = hub_of(hub);
    if (!x)
        return nullptr;
    if (x->banks)
        return x->banks;
    // Without a running device in the host there is no list. Nothing is stored in that case, so a
    // later call tests again.
    if (!x->plugdevice || !param_plugdevice_is_Live(x->plugdevice))
        return nullptr;
    // Stored in the hub before it is filled, because the filling functions call banks_of
    // themselves: they must find this list and not start making another. The qelem is made early
    // too, so that their calls to changed take effect.
    x->banks = new std::vector<param_bank>();
    x->banks_changed = qelem_new(x, bankschanged_step);
    qelem_setowner(x->banks_changed, &x->ob);
    // Banks saved in the document win over the mapping indices, even if that dictionary turns out
    // to hold no usable bank.
    object *saved = nullptr;
    if (x->saved &&
        dictionary_getdictionary(x->saved, gensym("parameterbanks"), &saved) == QERR_NONE && saved)
        param_banks_fromdictionary(hub, reinterpret_cast<dictionary *>(saved));
    else
        from_mapping_indices(hub);
    return x->banks;
}

extern "C" {

void param_banks_addmethods(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(newbank_msg), "newbank", ATOM_CANT, 0);
    class_addmethod(c, as_method(editbank_msg), "editbank", ATOM_CANT, 0);
    class_addmethod(c, as_method(deletebank_msg), "deletebank", ATOM_CANT, 0);
    class_addmethod(c, as_method(getbankcount_msg), "getbankcount", ATOM_CANT, 0);
    class_addmethod(c, as_method(getbankname_msg), "getbankname", ATOM_CANT, 0);
    class_addmethod(c, as_method(getbankparamnames_msg), "getbankparamnames", ATOM_CANT, 0);
    class_addmethod(c, as_method(getbankparameters_msg), "getbankparameters", ATOM_CANT, 0);
    class_addmethod(c, as_method(showbankswindow_msg), "showbankswindow", ATOM_CANT, 0);
    class_addattr(c, attribute_new(gensym("parameterbanks_state"), gensym("atom"), 0,
                                   qor::as_method(state_get), qor::as_method(state_set)));
}

qlong param_banks_getbankcount(object *hub) {
    std::vector<param_bank> *banks = banks_of(hub);
    // The list is sorted, so the last index plus one is the count, fillers included.
    return banks && !banks->empty() ? banks->back().index + 1 : 0;
}

symbol *param_banks_getbankname(object *hub, qlong index) {
    std::vector<param_bank> *banks = banks_of(hub);
    // A negative index is read as bank 0. A bank that does not exist gives an empty name, never
    // null.
    param_bank *b = banks ? find(*banks, std::max<qlong>(index, 0)) : nullptr;
    return b ? b->name : gensym("");
}

qerr param_banks_getbankparamnames(object *hub, qlong index, qlong count, atom *names) {
    std::vector<param_bank> *banks = banks_of(hub);
    if (!banks || count < 0 || (count > 0 && !names))
        return QERR_BADARG;
    // All requested entries are set first, so those past the eighth slot, or of a missing bank,
    // read as "-".
    for (qlong i = 0; i < count; i++)
        atom_setsym(names + i, empty_slot());
    if (param_bank *b = find(*banks, std::max<qlong>(index, 0)))
        for (qlong i = 0; i < std::min<qlong>(count, 8); i++)
            atom_setsym(names + i, b->params[i]->name[0] ? b->params[i] : empty_slot());
    return QERR_NONE;
}

void param_banks_free(object *hub) {
    param_hub *x = hub_of(hub);
    if (!x)
        return;
    // The qelem goes before the list that its step reads. Both fields are then null, so a second
    // call does nothing.
    if (x->banks_changed)
        qelem_free(x->banks_changed);
    x->banks_changed = nullptr;
    delete x->banks;
    x->banks = nullptr;
}

void param_banks_clear(object *hub) {
    param_hub *x = hub_of(hub);
    // Reads the field and does not call banks_of, so clearing never builds a list just to empty
    // it. It sends no change notice either; param_banks_fromdictionary does that once it has
    // refilled the list.
    if (!x || !x->banks)
        return;
    x->banks->clear();
    if (x->bankwindow)
        object_method(x->bankwindow, gensym("clear"));
}

qerr param_banks_getbankparameters(object *hub, qlong index, qlong count, int32_t *out) {
    std::vector<param_bank> *banks = banks_of(hub);
    if (!banks || count < 0 || (count > 0 && !out))
        return QERR_GENERIC;
    // -1 stands for no parameter: in slots past the eighth, and throughout when the bank is
    // missing.
    for (qlong i = 0; i < count; i++)
        out[i] = -1;
    if (param_bank *b = find(*banks, std::max<qlong>(index, 0)))
        for (qlong i = 0; i < std::min<qlong>(count, 8); i++)
            out[i] = int32_t(param_hub_get_param_index(hub, b->params[i]));
    return QERR_NONE;
}

qerr param_banks_editbank_direct(object *hub, object *poster, const param_bank *record) {
    if (!record)
        return QERR_GENERIC;
    // The record is passed by value, so the caller's own record is left as it was when slots are
    // emptied.
    qerr err = editbank_direct_impl(hub, poster, *record);
    if (err == QERR_NONE)
        changed(hub);
    return err;
}

qerr param_banks_newbank_fromcontroller(object *hub, object *poster, qlong index, symbol *name,
                                        qlong count, atom *names) {
    // newbank_impl reports where the bank went, since the index asked for may have been negative.
    // Position and index agree, so it also finds the stored record, as verify left it.
    qlong position = 0;
    qerr err = newbank_impl(hub, poster, index, name, count, names, &position);
    if (err == QERR_NONE)
        tell_window(hub, "newbank", position, &(*banks_of(hub))[size_t(position)]);
    return err;
}

qerr param_banks_editbank_fromcontroller(object *hub, object *poster, qlong index, symbol *name,
                                         qlong count, atom *names) {
    qlong position = 0;
    qerr err = editbank_impl(hub, poster, index, name, count, names, &position);
    if (err == QERR_NONE)
        tell_window(hub, "editbank", position, &(*banks_of(hub))[size_t(position)]);
    return err;
}

qerr param_banks_deletebank_fromcontroller(object *hub, object *poster, qlong index) {
    qerr err = deletebank_impl(hub, poster, index);
    // For a delete the index given is also the row's position, and there is no record left to
    // send.
    if (err == QERR_NONE)
        tell_window(hub, "deletebank", index, nullptr);
    return err;
}

void param_banks_showbankswindow(object *hub) {
    param_hub *x = hub_of(hub);
    if (!x || !banks_of(hub))
        return;
    // A hub has one window at a time, and asking again brings up the existing one. A visible view
    // gets a deferred "vis"; a hidden one is made visible.
    if (x->bankwindow) {
        auto *view = static_cast<object *>(object_method(x->bankwindow, gensym("getpatcherview")));
        if (!view)
            return;
        if (object_attr_getlong(view, gensym("visible")))
            defer(view, show_deferred, nullptr, 0, nullptr);
        else
            object_attr_setlong(view, gensym("visible"), 1);
        return;
    }
    // The classes must be registered before the window can be made by name.
    param_banks_init();
    atom a;
    atom_setobj(&a, hub);
    x->bankwindow = static_cast<object *>(
        object_new_typed(gensym("nobox"), gensym("param_banks_window"), 1, &a));
    if (!x->bankwindow)
        return;
    object_attach_byptr_register(x, x->bankwindow, gensym("nobox"));
    // The list exists, as banks_of was tested above. The window copies each bank, so it keeps no
    // pointer into this vector, which may move its records as it grows.
    object_method(x->bankwindow, gensym("addsomerows"), x->banks);
}

dictionary *param_banks_todictionary(object *hub) {
    std::vector<param_bank> *banks = banks_of(hub);
    dictionary *d = banks ? dictionary_new() : nullptr;
    if (!d)
        return nullptr;
    // Fillers are written as well, but not their mark, so on reading back they become ordinary
    // banks.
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
        // The key is the bank's index as text, such as "12". The index is stored inside the entry
        // too, and that is the one param_banks_fromdictionary reads.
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
    // Emptied only once the keys are in hand, so a dictionary that cannot be read leaves the old
    // banks in place.
    param_banks_clear(hub);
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
        // The index may be taken by an earlier entry or by a filler, and both are replaced. If
        // bank 3 is read before bank 1, it brings fillers 0 to 2, and bank 1 then overwrites the
        // filler at 1.
        if (param_bank *at = find(*banks, index))
            *at = b;
        else
            append_and_sort(*banks, b);
    }
    dictionary_freekeys(d, nkeys, keys);
    // One notice for the whole list, sent even if each entry was skipped, because the old banks
    // are gone in any case.
    changed(hub);
}

} // extern "C"
