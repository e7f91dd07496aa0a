/*
** windows/toolbars/toolbar_simple_items.cpp
** The small controls of the toolbar: the window title, the calendar
** button and the "caption" object that shows a caption bubble over any
** rectangle of a window.
*/
#include "windows/toolbars/toolbar_simple_items.h"

#include "windows/toolbars/patcher_toolbar_item_component.h"
#include "windows/toolbars/toolbar_caption_component.h"
#include "windows/toolbars/toolbar_hooks.h"

#include "graphics/lookandfeel/system_font.h"
#include "qor/calendargrid.h"

#include "core/classes/class_record.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/systime.h"

#include <ctime>

namespace qor {

namespace {
// Draws the window title and a miniature month in the toolbar, and puts caption bubbles over
// rectangles of a window. Both toolbar components ask for the active view whenever they paint, so
// the title object watches its patcher only to learn when a repaint is due. The calendar reaches
// its window through the table of hooks, testing each entry before calling it. The caption object
// is no toolbar item: its show method builds a bubble and hands it to a container that is created
// and deleted with the object.
constinit ToolbarHooks hooks{};
} // namespace

// Callers get the table itself and not a copy, so a hook filled in through this reference is seen
// at the next paint or click. Constant initialisation makes it usable even from other static
// initialisers.
ToolbarHooks &toolbar_hooks() { return hooks; }

} // namespace qor

namespace {

symbol *sym(const char *s) { return gensym(s); }

// ---- the window title ----

struct t_toolbartitle {
    // Stays first, because the pointer from toolbaritem_alloc is cast to this struct.
    t_toolbaritemobject common;
    // The attached patcher, or null if there was no view when the component was made.
    object *patcher;
};

class ToolbarTitleComponent : public ToolbarControlComponent {
public:
    using ToolbarControlComponent::ToolbarControlComponent;
    // The title is read from the view at each paint and kept nowhere, so a repaint is enough to
    // show a new one.
    void paint(juce::Graphics &g) override {
        object *view = getActivePatcherview();
        symbol *title = view ? object_attr_getsym(view, sym("title")) : nullptr;
        if (!title || !title->name[0])
            return;
        juce::Colour on, off;
        getEnabledColors(on, off);
        g.setColour(view && object_method(view, sym("hasfocus")) ? on : off);
        toolbar_title_paint(g, juce::String::fromUTF8(title->name), getWidth(), getHeight());
    }
    // The empty override keeps the base class from handling the press, so a click on the title
    // does nothing.
    void mouseDown(const juce::MouseEvent &) override {}
};

qorclass *s_title = nullptr;

void *title_new(PatcherToolbarItemComponent *button, _jcontrol *control) {
    auto *x = reinterpret_cast<t_toolbartitle *>(qor::toolbaritem_alloc(s_title, button, control));
    if (x)
        x->patcher = nullptr;
    return x;
}

void title_free(t_toolbartitle *x) {
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
}

void *title_createcomponent(t_toolbartitle *x, juce::Component **out) {
    auto *c = new ToolbarTitleComponent(x->common.button, &x->common.ob, x->common.control);
    qor::toolbaritem_deliver(&x->common, c, out);
    object *view = x->common.button->getActivePatcherview();
    // The assignment also covers the case without a view: the patcher becomes null, and title_free
    // then has nothing to detach.
    if ((x->patcher = view ? patcherview_get_patcher(view) : nullptr) != nullptr)
        object_attach_byptr(x, x->patcher);
    return nullptr;
}

// The component test matters because a notification may come while there is nothing to repaint.
void *title_notify(t_toolbartitle *x, symbol *, symbol *msg, void *sender, void *data) {
    if (msg == sym("attr_modified") && sender == x->patcher && data &&
        object_method(data, sym("getname")) == sym("title") && x->common.component)
        x->common.component->repaint();
    return nullptr;
}

// ---- the calendar button ----

class ToolbarCalendarComponent : public ToolbarControlComponent {
public:
    using ToolbarControlComponent::ToolbarControlComponent;
    void paint(juce::Graphics &g) override {
        const std::time_t now = std::time(nullptr);
        std::tm today{};
        localtime_r(&now, &today);
        object *view = getActivePatcherview();
        const qor::ToolbarHooks &h = qor::toolbar_hooks();
        juce::Colour on, off;
        getEnabledColors(on, off);
        // The bright colour stands for a calendar window showing for this view; a null hook or
        // view counts as not showing.
        const juce::Colour dot = h.calendarwindow_isshowing && view && h.calendarwindow_isshowing(view) ? on : off;
        // Today's dot begins as the ordinary colour at 0.8 opacity. The hook can replace it with
        // one of two theme colours, but it is asked only while the toolbar is active.
        juce::Colour special = dot.withAlpha(0.8f);
        const int kind = isToolbarActive() && h.calendar_todayisspecial ? h.calendar_todayisspecial() : 0;
        if (kind == 1)
            special = qor::toolbar_theme_colour("lesson_step_circle");
        else if (kind == 2)
            special = qor::toolbar_theme_colour("calendar_success");
        // The tm fields count years from 1900 and months from 0, so March 2024 arrives as 124 and
        // 2 and is passed on as 2024 and 3.
        for (const CalendarDot &d : toolbar_calendar_dots(today.tm_year + 1900, today.tm_mon + 1,
                                                          sysdateformat_getfirstweekday() == 2, getWidth(),
                                                          getHeight())) {
            g.setColour(d.day == today.tm_mday ? special : dot);
            g.fillRect(d.x, d.y, 2, 3);
        }
    }
    void mouseDown(const juce::MouseEvent &e) override {
        if (checkEditClick(e) || e.mods.isAltDown())
            return;
        // The press goes through the item object and comes back in calendar_clicked. The repaint
        // follows it so that the dots can take the colour of a window that has just opened.
        object_method(getItemObject(), sym("clicked"));
        repaint();
    }
};

qorclass *s_calendar = nullptr;

void *calendar_new(PatcherToolbarItemComponent *button, _jcontrol *control) {
    return qor::toolbaritem_alloc(s_calendar, button, control);
}

void *calendar_createcomponent(t_toolbaritemobject *x, juce::Component **out) {
    auto *c = new ToolbarCalendarComponent(x->button, &x->ob, x->control);
    return qor::toolbaritem_deliver(x, c, out);
}

void *calendar_clicked(t_toolbaritemobject *x) {
    object *view = x->button->getActivePatcherview();
    if (view && qor::toolbar_hooks().calendarwindow_show)
        qor::toolbar_hooks().calendarwindow_show(view);
    return nullptr;
}

// ---- the caption object ----

struct t_caption {
    object ob;
    // Owned: made in caption_new and deleted in caption_free.
    ToolbarCaptionContainer *container;
};

qorclass *s_caption = nullptr;

void *caption_new() {
    auto *x = static_cast<t_caption *>(object_alloc(s_caption));
    if (x)
        x->container = new ToolbarCaptionContainer();
    return x;
}

void caption_free(t_caption *x) { delete x->container; }

// Without a rectangle or text nothing happens, and a caption already showing is left alone. Null
// colours fall back to theme colours, and without a window the bounds are an empty rectangle at 0,
// 0.
void *caption_show(t_caption *x, object *window, qrect *rect, const char *text, jrgba *textcolor, jrgba *background,
                   qlong placement, qlong flag) {
    if (!rect || !text)
        return nullptr;
    auto colour = [](jrgba *c, const char *fallback) {
        if (!c)
            return qor::toolbar_theme_colour(fallback);
        return juce::Colour::fromFloatRGBA(float(c->red), float(c->green), float(c->blue), float(c->alpha));
    };
    qrect windowrect{0, 0, 0, 0};
    if (window)
        object_attr_get_rect(window, sym("windowrect"), &windowrect);
    // The casts drop fractions, so 10.7 becomes 10.
    const juce::Rectangle<int> item(int(rect->x), int(rect->y), int(rect->width), int(rect->height));
    const juce::Rectangle<int> bounds(int(windowrect.x), int(windowrect.y), int(windowrect.width),
                                      int(windowrect.height));
    // Placements 0 to 3 pass through; others, such as -1 or 4, become 0.
    auto *caption = new ToolbarCaptionComponent(x->container, juce::String::fromUTF8(text), item,
                                                placement >= 0 && placement < 4 ? int(placement) : 0, bounds,
                                                colour(textcolor, "toolbar_enabled_off"),
                                                colour(background, "toolbar_background_active"), flag != 0);
    // The container gets the caption before it is shown, since caption_hide has only the container
    // to reach it by.
    x->container->setCaption(caption);
    caption->show(true);
    return nullptr;
}

void *caption_hide(t_caption *x) {
    x->container->hideCaption();
    return nullptr;
}

} // namespace

void toolbar_title_paint(juce::Graphics &g, const juce::String &text, int width, int height) {
    const juce::Font bold = qor::system_font(16.0f, true);
    juce::Font light = qor::system_font(16.0f, false);
    light.setTypefaceStyle("Light");
    // "Big Patch demo" has its last space at index 9, so the head is "Big Patch " and the rest
    // "demo". Without a space the whole text is the head and the rest stays empty.
    const int space = text.lastIndexOfChar(' ');
    const juce::String head = space >= 0 ? text.substring(0, space + 1) : text;
    const juce::String rest = space >= 0 ? text.substring(space + 1) : juce::String();
    g.setFont(bold);
    g.drawText(head, 4, 0, width - 4, height, juce::Justification::centredLeft, true);
    // Measured in the bold font the head is drawn with, and including its trailing space, which
    // leaves the gap before the light part.
    const int w = juce::roundToInt(bold.getStringWidthFloat(head));
    // In a width of 200 the rest is drawn only if the head measures less than 191 pixels;
    // otherwise it is left out.
    if (w + 4 < width - 5 && rest.isNotEmpty() && rest != text) {
        g.setFont(light);
        g.drawText(rest, w + 4, 0, width - (w + 4), height, juce::Justification::centredLeft, true);
    }
}

std::vector<CalendarDot> toolbar_calendar_dots(int year, int month, bool mondayFirst, int width, int height) {
    std::vector<CalendarDot> dots;
    qlong first = 0, days = 0;
    // If the month can't be worked out the list is empty, and the calendar button paints no dots.
    if (calendargrid_firstdayofmonth(year, month, &first, nullptr, &days) != QERR_NONE)
        return dots;
    // The weekday counts from Sunday as 0 and is moved to a week from Monday: Wednesday goes from
    // 3 to 2, and Sunday wraps from 0 to 6.
    if (mondayFirst)
        first = first - 1 < 0 ? 6 : first - 1;
    int day = 1;
    // Only the first row starts at the month's first weekday. Six rows are enough, as 6 empty
    // places and 31 days fill 37 of 42. Columns are 3 pixels apart and rows 4, which leaves one
    // pixel between the 2 by 3 dots: in a 40 by 40 button, row 1 and weekday 3 give x = 19 and y =
    // 15.
    for (int row = 0; row < 6 && day <= days; row++)
        for (int wd = row == 0 ? first : 0; wd < 7 && day <= days; wd++, day++)
            dots.push_back({width / 2 - 10 + 3 * wd, height / 2 + 4 * row - 9, day});
    return dots;
}

namespace qor {

void toolbar_simple_items_initclasses() {
    // The title class stands for the whole group: once it is set, none of the classes is
    // registered again.
    if (s_title)
        return;
    s_title = toolbaritem_class("toolbartitle", as_method(title_new), as_method(title_free),
                                sizeof(t_toolbartitle));
    class_addmethod(s_title, as_method(title_createcomponent), "createcomponent", ATOM_CANT, 0);
    class_addmethod(s_title, as_method(title_notify), "notify", ATOM_CANT, 0);
    s_calendar = toolbaritem_class("toolbarcalendar", as_method(calendar_new), nullptr, sizeof(t_toolbaritemobject));
    class_addmethod(s_calendar, as_method(calendar_createcomponent), "createcomponent", ATOM_CANT, 0);
    class_addmethod(s_calendar, as_method(calendar_clicked), "clicked", ATOM_CANT, 0);
    // Registered only where no other "caption" class is.
    if (!class_findbyname(gensym("nobox"), gensym("caption"))) {
        s_caption = class_new("caption", as_method(caption_new), as_method(caption_free), sizeof(t_caption),
                              nullptr, 0);
        class_addmethod(s_caption, as_method(caption_show), "show", ATOM_CANT, 0);
        class_addmethod(s_caption, as_method(caption_hide), "hide", ATOM_CANT, 0);
        class_register(gensym("nobox"), s_caption);
    }
}

} // namespace qor
