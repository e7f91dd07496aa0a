/*
** docs/markup/description_view.cpp
** The completion list's description line: filled through the layout
** engine in the interface font and the toolbar's colours.
*/
#include "docs/markup/description_view.h"

#include "docs/markup/layout.h"
#include "docs/markup/markup_component.h"

#include "graphics/lookandfeel/system_font.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "qor/object.h"
#include "qor/symbol.h"

namespace {

constexpr int kDescriptionBorder = 5;
constexpr qlong kDescriptionFontSize = 11;

// Made once and kept for the process: every description shares it.
hashtab *description_elements() {
    static hashtab *table = [] {
        hashtab *t = hashtab_new(0);
        if (t)
            if (_markupelement *e = element_new(gensym("o"), gensym("object %s"), 1, 0, 0, 1, nullptr))
                hashtab_store(t, gensym("o"), e);
        return t;
    }();
    return table;
}

} // namespace

namespace qor {

juce::Component *description_view_new(object *link_target) {
    auto *view = new MarkupComponent(link_target, false);
    view->setBackgroundColor(theme_colour("toolbar_background_active"));
    view->setBorderSize(kDescriptionBorder);
    view->getLayout()->setJustification(juce::Justification::topLeft);
    return view;
}

void description_view_set_text(juce::Component *view, const char *text) {
    auto *markup = dynamic_cast<MarkupComponent *>(view);
    _layout *pass = markup ? layout_new() : nullptr;
    if (!pass)
        return;
    const jrgba text_colour = theme_jrgba("toolbar_enabled_off", {0, 0, 0, 1});
    const juce::Font font = system_font(float(kDescriptionFontSize), false);
    layout_setcomponent(pass, markup);
    layout_setinitialfont(pass, gensym(font.getTypefaceName().toRawUTF8()), kDescriptionFontSize, &text_colour);
    layout_setlinkstyle(pass, 0, 1, &text_colour);
    layout_initparsing(pass, text ? text : "", description_elements());
    layout_parse(pass); // what parsed before an error shows
    markup->resized();
    markup->repaint();
    object_free(pass);
}

} // namespace qor
