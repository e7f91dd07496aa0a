/*
** docs/markup/markup_views.cpp
** The markup box in its views: a component for each new view, forgotten
** when its view goes (so no later change writes into a deleted one), the
** layout pass over every component, and what a clicked link does.
*/
#include "docs/markup/markup.h"

#include "docs/markup/layout.h"
#include "docs/markup/markup_component.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>

namespace {

using qor::as_method;

// One pass into one component; answers whether the text parsed, and on
// an error its line, the parser's text and the wrapped text.
bool pass_into(_markup *x, MarkupComponent *c, qlong &line, juce::String &error, juce::String &wrapped) {
    _layout *pass = layout_new();
    // With no pass to run the answer is still true, so markup_layout reports no parse error.
    if (!pass)
        return true;
    layout_setcomponent(pass, c);
    layout_setbgcolor(pass, &x->bgcolor);
    layout_setjustification(pass, x->justification);
    symbol *face = jbox_get_fontname(&x->b.b_ob);
    layout_setinitialfont(pass, face ? face : gensym(""), qlong(jbox_get_fontsize(&x->b.b_ob)), &x->textcolor);
    layout_setlinkstyle(pass, x->linkbold, x->linkunderline, &x->linkcolor);
    layout_initparsing(pass, x->text, x->elements);
    const bool parsed = layout_parse(pass) == 1;
    // Runs after a failed parse too. When the bounds have not changed, MarkupComponent::resized
    // calls relayout(), so new content is arranged without a size change.
    c->resized();
    if (!parsed) {
        line = layout_errorline(pass);
        error = layout_errorstring(pass);
        wrapped = juce::String::fromUTF8(layout_wrappedtext(pass));
    }
    object_free(pass);
    return parsed;
}

void newpatcherview(_markup *x, object *view) {
    auto *c = new MarkupComponent(&x->b.b_ob, x->noviewport == 0);
    c->setVisible(true);
    c->setBorderSize(x->border);
    qor::markup_setjustification(x, x->justification);
    // Recorded before the layout call below, because markup_layout reaches components through
    // x->views alone and would skip this one.
    x->views->push_back({view, c});
    object_method(view, gensym("setcontainedcomponent"), x, c);
    if (x->text)
        qor::markup_layout(x, c);
}

void freepatcherview(_markup *x, object *view) {
    x->views->erase(std::remove_if(x->views->begin(), x->views->end(),
                                   [view](const MarkupView &v) { return v.view == view; }),
                    x->views->end());
}

// Showing or hiding a view changes nothing here: its record stays, so markup_layout keeps laying
// out a hidden view.
void nothing(_markup *, object *) {}

void action(_markup *x, const char *target) { qor::markup_action(x, target); }

void evaluate_href(const char *target) {
    qlong ac = 0;
    atom *av = nullptr;
    if (atom_setparse(&ac, &av, target) != QERR_NONE)
        return;
    // The first two atoms are ignored; the third is message text, parsed a second time. If it is
    // the symbol "set 5", the inner parse gives n = 2 and those two atoms are evaluated.
    if (ac >= 3 && atom_gettype(av + 2) == ATOM_SYM) {
        qlong n = 0;
        atom *message = nullptr;
        if (atom_setparse(&n, &message, atom_getsym(av + 2)->name) == QERR_NONE && n > 0) {
            if (atombuf *ab = atombuf_new(n, message)) {
                atombuf_eval(ab, 0, nullptr, nullptr);
                atombuf_free(ab);
            }
        }
        if (message)
            sysmem_freeptr(message);
    }
    if (av)
        sysmem_freeptr(av);
}

// Needs ac of at least 1, since av is read at once; markup_action checks that before calling.
void send_atoms(_markup *x, qlong ac, atom *av) {
    if (atom_gettype(av) == ATOM_SEMI) {
        // After a semicolon come receiver, message and arguments. For "; foo set 5", ac is 4, so
        // foo's object gets "set" with 4 - 3 = 1 argument. An unbound receiver ends the send here,
        // without trying the listener or outlet.
        symbol *name = ac >= 3 && atom_gettype(av + 1) == ATOM_SYM ? atom_getsym(av + 1) : nullptr;
        if (name && name->thing && atom_gettype(av + 2) == ATOM_SYM)
            object_method_typed(name->thing, atom_getsym(av + 2), ac - 3, av + 3, nullptr);
        return;
    }
    // A listener replaces the outlet even when it has no message set; the link is then dropped.
    if (x->listener) {
        if (x->listenermessage)
            object_method(x->listener, x->listenermessage, reinterpret_cast<void *>(ac), av);
        return;
    }
    outlet_atoms(x->out, ac, av);
}

} // namespace

namespace qor {

void markup_layout(_markup *x, MarkupComponent *only) {
    if (x->views->empty() || !x->text)
        return;
    // Counts calls, not components: one call over three views adds 1.
    ++x->passes;
    bool reported = false;
    for (const MarkupView &v : *x->views) {
        if (only && v.component != only)
            continue;
        qlong line = 0;
        juce::String error, wrapped;
        // pass_into stands left of || so that it still runs for the remaining views after the
        // first report; swapped, those views would not be laid out.
        if (pass_into(x, v.component, line, error, wrapped) || reported)
            continue;
        // One report for the text, however many views show it.
        reported = true;
        object_error(&x->b.b_ob, "parsing error at line %d: %s", int(line), error.toRawUTF8());
        post("text: %s", wrapped.toRawUTF8());
    }
    jbox_redraw(&x->b);
}

void markup_setjustification(_markup *x, qlong value) {
    x->justification = int32_t(value);
    // The field keeps the caller's value while the views get JUCE flags: 1 becomes 36, 2 stays 2,
    // anything else becomes 1, so 5 is stored as 5 but shown with flags 1.
    const juce::Justification j(value == 1 ? 36 : value == 2 ? 2 : 1);
    for (const MarkupView &v : *x->views)
        v.component->getLayout()->setJustification(j);
}

// A link without a target (an "a" without "href") does nothing.
void markup_action(_markup *x, const char *target) {
    if (!target || !*target)
        return;
    if (x->evaluatehref) {
        evaluate_href(target);
        return;
    }
    // Reached only with evaluatehref off. The target stays whole: "foo 1 2" leaves the outlet as
    // one symbol without arguments. A listener gets a C string here, but a count and atoms from
    // send_atoms, under the same message.
    if (x->preservehref) {
        if (x->listener) {
            if (x->listenermessage)
                object_method(x->listener, x->listenermessage, const_cast<char *>(target));
        } else {
            outlet_anything(x->out, gensym(target), 0, nullptr);
        }
        return;
    }
    qlong ac = 0;
    atom *av = nullptr;
    if (atom_setparse(&ac, &av, target) != QERR_NONE)
        return;
    if (ac > 0)
        send_atoms(x, ac, av);
    if (av)
        sysmem_freeptr(av);
}

void markup_addviewmethods(qorclass *c) {
    class_addmethod(c, as_method(newpatcherview), "newpatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(freepatcherview), "freepatcherview", ATOM_CANT, 0);
    class_addmethod(c, as_method(nothing), "patcherview_vis", ATOM_CANT, 0);
    class_addmethod(c, as_method(nothing), "patcherview_invis", ATOM_CANT, 0);
    class_addmethod(c, as_method(action), "action", ATOM_CANT, 0);
}

} // namespace qor
