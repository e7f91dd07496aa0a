/*
** windows/frame/view_frame_services.cpp
** The frame's services to the patcher views: the tab component measured
** for a view's rectangle, the rectangle saved with a patcher, click
** screens; the command model's lookup and pop-up menus.
*/
#include "windows/frame/view_frame_services.h"

#include "windows/frame/patcher_frame_component.h"
#include "windows/frame/tabs/patcher_tabbed_component.h"

#include "windows/menus/command_lookup.h"
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_popup.h"
#include "windows/menus/jmenu_record.h"

#include "patcherview/view/view_hooks.h"

#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

namespace {

// The cast yields null for a null component and for one of another class alike, so the services
// built on it turn into a no-op or an empty answer when a view does not sit in a patcher frame.
PatcherFrameComponent *as_frame(juce::Component *c) {
    return dynamic_cast<PatcherFrameComponent *>(c);
}

// The item of a command on any of the frame's toolbars, and the toolbar's
// position.
PatcherToolbarItemComponent *toolbar_item(juce::Component *c, symbol *command, long *position) {
    auto *f = as_frame(c);
    // The frame is tested in the loop condition, so a null one makes no pass. Positions 0 to 3 are
    // tried in order, and the first toolbar holding the command wins.
    for (int i = 0; f && i < 4; i++)
        if (PatcherToolbarComponent *t = f->getPatcherToolbarComponent(i))
            if (PatcherToolbarItemComponent *item = t->getToolbarItemComponent(command)) {
                // Written only on a hit: after a null answer the caller's variable still has its
                // old value. Null is allowed for callers that want just the item.
                if (position)
                    *position = t->getPosition();
                return item;
            }
    return nullptr;
}

// Null covers both a component that is no frame and a frame that returns no find bar, so the hooks
// below need a single test.
FindComponent *find_bar(juce::Component *c) {
    auto *f = as_frame(c);
    return f ? f->getFindBar() : nullptr;
}

// The UTF-8 pointer belongs to the string and would not outlive it, so the text is copied into
// sysmem memory that passes to the caller. The size includes the terminator: "abc" takes 4 bytes,
// and an empty text still gives a 1-byte string. Null means the allocation failed.
char *copy_text(const juce::String &text) {
    const char *utf8 = text.toRawUTF8();
    const size_t n = std::strlen(utf8) + 1;
    auto *copy = static_cast<char *>(sysmem_newptr(qlong(n)));
    if (copy)
        std::memcpy(copy, utf8, n);
    return copy;
}

// The lambdas capture nothing: each call finds the frame again from the component it is given, so
// the table holds no pointer to a window that may have closed.
void install_find_bar(qor::ViewHooks &h) {
    h.frame_find_visible = [](juce::Component *c) {
        auto *f = as_frame(c);
        return f && f->isFindVisible();
    };
    h.frame_set_find_visible = [](juce::Component *c, bool visible, bool selectall) {
        if (auto *f = as_frame(c))
            f->setFindVisible(visible, selectall);
    };
    h.frame_set_find_master = [](juce::Component *c, object *master) {
        if (FindComponent *bar = find_bar(c))
            bar->setFindMaster(master);
    };
    h.frame_find_text = [](juce::Component *c) -> char * {
        FindComponent *bar = find_bar(c);
        return bar ? copy_text(bar->getFindText()) : nullptr;
    };
    h.frame_set_find_text = [](juce::Component *c, const char *text) {
        if (FindComponent *bar = find_bar(c))
            bar->setFindText(juce::String::fromUTF8(text));
    };
    // 0 stands both for no flags set and for no find bar; a caller cannot tell the two apart.
    h.frame_find_flags = [](juce::Component *c) -> unsigned long {
        FindComponent *bar = find_bar(c);
        return bar ? static_cast<unsigned long>(bar->getFindFlags()) : 0;
    };
    h.frame_set_find_flags = [](juce::Component *c, unsigned long flags) {
        if (FindComponent *bar = find_bar(c))
            bar->setFindFlags(flags);
    };
    h.frame_set_find_result = [](juce::Component *c, int which, const char *text) {
        if (FindComponent *bar = find_bar(c)) {
            const juce::String s = juce::String::fromUTF8(text);
            // Only 1 selects the first result text; any other number, 0 included, goes to the
            // second.
            which == 1 ? bar->setFindResult1Text(s) : bar->setFindResult2Text(s);
        }
    };
    h.frame_set_find_enablement = [](juce::Component *c, bool on) {
        if (FindComponent *bar = find_bar(c))
            bar->setFindEnablement(on);
    };
}

} // namespace

void install_view_frame_services(qor::ViewHooks &h) {
    h.frame_tab_component = [](juce::Component *c) {
        auto *f = as_frame(c);
        return f ? f->getTabComponent() : nullptr;
    };
    // The rectangle is adjusted in place and stays as it was when there is no frame.
    h.frame_adjust_rect_for_save = [](juce::Component *c, qrect *r) {
        if (auto *f = as_frame(c))
            f->adjustPatcherRectForSave(r);
    };
    h.frame_add_click_screen = [](juce::Component *c, object *owner, long l, long t, long r,
                                  long b) {
        // The hook takes left, top, right, bottom, while BorderSize wants top, left, bottom,
        // right. So 1, 2, 3, 4 becomes BorderSize(2, 1, 4, 3): gaps from the edges, not
        // coordinates.
        if (auto *f = as_frame(c))
            f->addClickScreen(owner, juce::BorderSize<int>(int(t), int(l), int(b), int(r)));
    };
    h.frame_remove_click_screen = [](juce::Component *c) {
        if (auto *f = as_frame(c))
            f->removeClickScreen();
    };
    h.frame_set_toolbar_mode = [](juce::Component *c, int mode, bool animate) {
        // The number is cast without a range check, so it must be a value of PatcherToolbarMode.
        if (auto *f = as_frame(c))
            f->setToolbarMode(PatcherToolbarComponent::PatcherToolbarMode(mode), animate);
    };
    h.frame_toolbar_changed = [](juce::Component *c) {
        if (auto *f = as_frame(c))
            f->toolbarChanged();
    };
    h.frame_toolbar = [](juce::Component *c, int position) -> juce::Component * {
        auto *f = as_frame(c);
        return f ? f->getPatcherToolbarComponent(position) : nullptr;
    };
    // This hook and the next take the toolbar itself, as frame_toolbar returns it, not the frame;
    // another component counts as not pinned.
    h.toolbar_is_pinned = [](juce::Component *t) {
        auto *toolbar = dynamic_cast<PatcherToolbarComponent *>(t);
        return toolbar && toolbar->isPinned();
    };
    h.toolbar_lock_dynamic = [](juce::Component *t, bool lock) {
        if (auto *toolbar = dynamic_cast<PatcherToolbarComponent *>(t))
            toolbar->lockDynamicToolbar(lock);
    };
    h.frame_toolbar_item = [](juce::Component *c, symbol *command, long *position) {
        return static_cast<juce::Component *>(toolbar_item(c, command, position));
    };
    // A control item (the search bar) keeps the object that made it.
    h.frame_toolbar_item_object = [](juce::Component *c, symbol *command) -> object * {
        PatcherToolbarItemComponent *item = toolbar_item(c, command, nullptr);
        return item ? item->getControlObject() : nullptr;
    };
    h.jcommand_lookup = jcommand_lookup;
    h.jmenu_lookup = jmenu_lookup;
    h.jmenu_popup = [](object *menu, object *window, long x, long y, symbol *checked) {
        jmenu_popup(reinterpret_cast<t_jmenu *>(menu), window, x, y, checked);
    };
    install_find_bar(h);
    h.frame_show_tab = [](juce::Component *c, object *view) {
        auto *f = as_frame(c);
        // The frame's tab component need not be a tabbed one, hence the second cast. When it fails
        // the index becomes -1, so the test below also keeps the null pointer from being used.
        auto *tabs = f ? dynamic_cast<PatcherTabbedComponent *>(f->getTabComponent()) : nullptr;
        const int index = tabs ? tabs->getIndexForPatcherview(view) : -1;
        if (index < 0)
            return false;
        tabs->setCurrentTabIndex(index, true);
        return true;
    };
    h.command_caption = [](object *command) {
        symbol *caption = command ? reinterpret_cast<t_jcommand *>(command)->c_caption : nullptr;
        // A null command and an unset caption both answer the empty symbol, so null is not passed
        // on to the view.
        return caption ? caption : gensym("");
    };
    h.command_setcaption = [](object *command, symbol *caption) {
        if (command)
            reinterpret_cast<t_jcommand *>(command)->c_caption = caption ? caption : gensym("");
    };
}
