/*
** projects/view/project_view_component.cpp
** The project view's tree: rebuilding its rows from the model's answers
** (the filter folded without white space, dependencies under their items
** in runs sorted by name, the chosen order), painting headers and items in
** the theme's colours, and handing clicks, keys, menus and drops back to
** the model. A row never keeps anything of the model but names.
*/
#include "projects/view/project_view_component.h"

#include "projects/project/project_view_model.h"

#include "graphics/lookandfeel/theme_colour.h"
#include "graphics/surface/image_surface.h"
#include "graphics/text/font_resolver.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/charset.h"
#include "qor/filekind.h"
#include "qor/help.h"
#include "qor/jdrag.h"
#include "qor/jgraphics.h"
#include "qor/jpopupmenu.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>

namespace {

using qor::projectview::ProjectViewBox;

// Turns the model's answers into rows and the user's gestures back into messages. regenerateTree
// deletes the rows under the hidden root and builds new ones: a header per category with something
// to show, items below it and, in view mode 0, dependencies below those. Rows hold a category
// pointer and a name symbol, and ask the model again when they paint. A rebuild deletes the rows,
// so menu handlers copy what they need before the menu opens, and drops ask for a later rebuild.
// Without a model the tree is empty.
void *as_arg(qlong v) { return reinterpret_cast<void *>(intptr_t(v)); }
qlong as_num(void *v) { return qlong(reinterpret_cast<intptr_t>(v)); }

// Lower case without white space: how both the filter and the names it
// is looked for in are compared.
std::string folded(const char *text) {
    // My Patch becomes mypatch, so the filter "y p", folded to yp, finds it. Null folds to an
    // empty text, which regenerateTree takes as no filter. The casts keep bytes above 127 from
    // reaching isspace and tolower as negative values, which would be undefined.
    std::string out;
    for (const char *p = text ? text : ""; *p; p++)
        if (!std::isspace(static_cast<unsigned char>(*p)))
            out += char(std::tolower(static_cast<unsigned char>(*p)));
    return out;
}

juce::Font system_font(float size, bool bold, bool italic) {
    return qor::resolved_font(systemfontsym(), size, bold, italic);
}

// The file kind's icon, made once per kind; the icon of "file" for a kind
// that has none.
const juce::Image &kind_icon(const char *kind) {
    static std::map<symbol *, juce::Image> icons;
    symbol *k = gensym(kind && kind[0] ? kind : "file");
    auto it = icons.find(k);
    if (it != icons.end())
        return it->second;
    // An image is stored even when neither surface exists, so a kind without an icon is looked up
    // once; paintItem tests isValid before drawing.
    t_jsurface *surface = filekind_nametoicon(k);
    if (!surface && k != gensym("file"))
        surface = filekind_nametoicon(gensym("file"));
    juce::Image image;
    if (surface) {
        image = jgraphics_image_from_surface(surface);
        jgraphics_surface_destroy(surface);
    }
    return icons.emplace(k, image).first->second;
}

void triangle(juce::Graphics &g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c,
              bool filled) {
    juce::Path p;
    p.addTriangle(a, b, c);
    g.setColour(juce::Colours::white);
    if (filled)
        g.fillPath(p);
    else
        g.strokePath(p, juce::PathStrokeType(1.0f));
}

void free_implicit(qlong count, atom *atoms) {
    // Both the pairs and the array are heap blocks. Rows made from a pair copy its category and
    // name, so the pairs can go once the runs are built.
    for (qlong i = 0; atoms && i < count; i++)
        if (void *pair = atom_getobj(atoms + i))
            sysmem_freeptr(pair);
    if (atoms)
        sysmem_freeptr(atoms);
}

} // namespace

// ---- the tree ----

ProjectViewTreeView::ProjectViewTreeView(ProjectViewComponent &owner) : owner_(owner) {
    // Rows set their own left margins and draw their own triangles, so the tree's indent and open
    // buttons are turned off. Open by default means that new rows show their children after a
    // rebuild.
    setIndentSize(0);
    setDefaultOpenness(true);
    setRootItemVisible(false);
    setMultiSelectEnabled(false);
    setOpenCloseButtonsVisible(false);
    setColour(kIndicatorColourId, juce::Colours::steelblue);
}

void ProjectViewTreeView::paint(juce::Graphics &g) {
    juce::TreeView::paint(g);
    if (owner_.root().getNumSubItems() > 0 || getHeight() < 21)
        return;
    g.setColour(qor::theme_colour("toolbar_enabled_off"));
    g.setFont(system_font(96.0f, true, false));
    g.drawText("+", getLocalBounds().withTrimmedLeft(4), juce::Justification::centred, false);
}

bool ProjectViewTreeView::keyPressed(const juce::KeyPress &key) {
    const int code = key.getKeyCode();
    const bool deleting = key == juce::KeyPress::deleteKey || key == juce::KeyPress::backspaceKey ||
                          code == 127 || code == 63272;
    if (deleting) {
        if (auto *item = dynamic_cast<ProjectItem *>(getSelectedItem(0))) {
            // Category and name are copied and the row deselected before the message, because
            // deleting can rebuild the tree and destroy the item. The key counts as handled even
            // without a model; with no item selected it goes on to the base class.
            void *category = item->category();
            symbol *name = item->name();
            item->setSelected(false, true);
            if (object *m = owner_.model())
                object_method(m, gensym("deleteitem"), category, name);
            return true;
        }
    }
    return juce::TreeView::keyPressed(key);
}

// ---- headers ----

ProjectCategoryHeaderItem::ProjectCategoryHeaderItem(ProjectViewComponent &component,
                                                     void *category, bool root)
    : component_(component), category_(category), root_(root) {}

bool ProjectCategoryHeaderItem::mightContainSubItems() { return root_ || getNumSubItems() > 0; }

juce::String ProjectCategoryHeaderItem::getUniqueName() const {
    return root_ ? "root" : juce::String::toHexString(juce::pointer_sized_int(category_));
}

symbol *ProjectCategoryHeaderItem::name_at(int index) {
    // The result is null past the last row, which is what a drop below that row sends to the model
    // as its position.
    if (index < 0 || index >= getNumSubItems())
        return nullptr;
    auto *item = dynamic_cast<ProjectItem *>(getSubItem(index));
    return item ? item->name() : nullptr;
}

void ProjectCategoryHeaderItem::paintItem(juce::Graphics &g, int width, int height) {
    g.fillAll(qor::theme_colour("inspector_header_background"));
    g.setColour(qor::theme_colour("inspector_headerline"));
    g.fillRect(0, 0, width, 1);
    const char *text = nullptr;
    if (object *m = component_.model())
        object_method(m, gensym("getcategoryheadername"), category_, &text);
    g.setColour(qor::theme_colour("qorwindow_posttext"));
    g.setFont(system_font(15.0f, true, false));
    g.drawText(juce::String::fromUTF8(text ? text : ""), 29, 0, std::max(0, width - 29), height,
               juce::Justification::centredLeft, true);
    // m is the middle of the row: at a height of 24 it is 12, so the open triangle spans 8 to 16
    // and points down.
    const float m = float(height) / 2.0f;
    if (isOpen())
        triangle(g, {9, m - 4}, {13.5f, m + 4}, {18, m - 4}, true);
    else
        triangle(g, {10, m - 4.5f}, {17, m}, {10, m + 4.5f}, true);
}

void ProjectCategoryHeaderItem::itemClicked(const juce::MouseEvent &e) {
    object *m = component_.model();
    if (!m)
        return;
    void *category = category_;
    if (e.mods.isPopupMenu()) {
        qlong count = 0;
        symbol **entries = nullptr;
        object_method(m, gensym("getheadercontextualmenu"), category, &count, &entries);
        if (!entries)
            return;
        // The tree or the whole component may be rebuilt or deleted while the menu is up. alive
        // becomes null if the component goes, and the model is fetched again since it may have
        // changed; this row must not be touched after popup.
        juce::Component::SafePointer<ProjectViewComponent> alive(&component_);
        const int chosen = component_.popup(entries, count, e);
        sysmem_freeptr(entries);
        if (alive && chosen != -1)
            if (object *model = alive->model())
                object_method(model, gensym("headercontextualmenuresult"), category,
                              as_arg(chosen));
        return;
    }
    // A click in the left 24 pixels, where the triangle is, opens or closes the row, and the model
    // hears of the click in either case.
    if (e.x < 24)
        setOpen(!isOpen());
    object_method(m, gensym("headeritemclicked"), category);
}

void ProjectCategoryHeaderItem::itemSelectionChanged(bool selected) {
    if (selected)
        if (object *m = component_.model())
            object_method(m, gensym("headeritemselected"), category_);
}

juce::var ProjectCategoryHeaderItem::getDragSourceDescription() {
    ProjectViewBox *box = component_.box();
    object *m = component_.model();
    if (!box || !m || root_)
        return {};
    symbol *name = nullptr;
    symbol *role = nullptr;
    // A header has no item name of its own, so its first item's name goes along with the category.
    // A zero result returns an empty value, which the tree takes as not draggable.
    if (!as_num(object_method(m, gensym("getdragdescription"), category_, name_at(0), &name,
                              &role)))
        return {};
    // The box is the drag's source, so role and name are written to it before the drag is made.
    // The drag then travels as text, which drag_of turns back into an object.
    object_attr_setsym(box, gensym("dragrole"), role ? role : gensym(""));
    object_method(box, gensym("setname"), name ? name : gensym(""));
    _jdrag *drag = jdrag_new();
    jdrag_addsource(drag, &box->b.b_ob, nullptr);
    return juce::String(jdrag_tostring(drag));
}

bool ProjectCategoryHeaderItem::isInterestedInFileDrag(const juce::StringArray &files) {
    // The hidden root accepts files without asking the model; filesDropped then sends no category
    // and no name.
    if (root_)
        return true;
    object *m = component_.model();
    if (!m)
        return false;
    // The vector owns the atoms and must stay alive during the call, since the model gets a bare
    // pointer and a count.
    std::vector<atom> names = ProjectViewComponent::file_atoms(files);
    return as_num(object_method(m, gensym("candropfiles"), category_, name_at(0),
                                as_arg(qlong(names.size())), names.data())) != 0;
}

void ProjectCategoryHeaderItem::filesDropped(const juce::StringArray &files, int insertIndex) {
    object *m = component_.model();
    if (!m)
        return;
    std::vector<atom> names = ProjectViewComponent::file_atoms(files);
    void *category = root_ ? nullptr : category_;
    symbol *name = root_ ? nullptr : name_at(insertIndex);
    // The rebuild is put off because it would delete this row while its own callback is running.
    if (as_num(object_method(m, gensym("dropfiles"), category, name, as_arg(qlong(names.size())),
                             names.data())))
        component_.regenerateLater();
}

bool ProjectCategoryHeaderItem::isInterestedInDragSource(
    const juce::DragAndDropTarget::SourceDetails &source) {
    object *m = component_.model();
    _jdrag *drag = ProjectViewComponent::drag_of(source);
    if (root_ || !m || !drag)
        return false;
    return as_num(object_method(m, gensym("item_acceptsdrag"), category_, name_at(0), drag)) != 0;
}

void ProjectCategoryHeaderItem::itemDropped(const juce::DragAndDropTarget::SourceDetails &source,
                                            int insertIndex) {
    object *m = component_.model();
    _jdrag *drag = ProjectViewComponent::drag_of(source);
    if (root_ || !m || !drag)
        return;
    if (as_num(object_method(m, gensym("item_dragdrop"), category_, name_at(insertIndex), drag)))
        component_.regenerateLater();
}

// ---- items ----

ProjectItem::ProjectItem(ProjectViewComponent &component, void *category, symbol *name)
    : component_(component), category_(category), name_(name) {
    // Lowered once here, as sorting compares keys many times. Unlike folded, it keeps white space.
    // The name must not be null; regenerateTree skips null names before it makes a row.
    key_ = juce::String::fromUTF8(name->name).toLowerCase().toStdString();
}

int ProjectItem::getItemHeight() const {
    return juce::roundToInt(qor::projectview::item_height());
}

juce::String ProjectItem::getUniqueName() const { return juce::String::fromUTF8(name_->name); }

// The row is drawn from a fresh getitemincategory answer, and left blank if the model gives none.
// The flag bits act as follows: 1 bold, 2 full strength, 4 upright, 8 error colour, 16 warning
// colour, which wins over 8, and 32 a red frame. Flags 0 give dim italic text, flags 6 plain text
// at full strength, and flags 24 the warning colour.
void ProjectItem::paintItem(juce::Graphics &g, int width, int height) {
    object *m = component_.model();
    if (!m)
        return;
    const char *text = nullptr;
    const char *kind = nullptr;
    qlong flags = 0;
    if (!object_method(m, gensym("getitemincategory"), category_, name_, &text, &kind, &flags))
        return;
    if (isSelected()) {
        juce::Colour c = qor::theme_colour("inspector_selectedrow");
        if (!getOwnerView()->hasKeyboardFocus(true))
            c = c.withMultipliedAlpha(0.5f);
        g.fillAll(c);
    } else {
        g.fillAll(qor::theme_colour(getRowNumberInTree() % 2 == 0 ? "inspector_background"
                                                                   : "refbar_stripe2"));
    }
    const char mode = component_.viewmode();
    const bool explicit_ = (flags & 2) != 0;
    // The layer needs its end call below, so nothing between the two may return early.
    if (!explicit_)
        g.beginTransparencyLayer(0.6f);
    const juce::Image &icon = kind_icon(kind);
    // In mode 0 a row without flag 2 starts 10 pixels further right: icon at 36 and text at 58,
    // against 26 and 48.
    if (icon.isValid())
        g.drawImageAt(icon, mode == 1 || explicit_ ? 26 : 36, 4);
    const char *colour = (flags & 16)  ? "qorwindow_warningtext"
                         : (flags & 8) ? "qorwindow_errortext"
                                       : "qorwindow_posttext";
    g.setColour(qor::theme_colour(colour));
    g.setFont(system_font(13.0f, (flags & 1) != 0, (flags & 4) == 0));
    const int x = !explicit_ && mode == 0 ? 58 : 48;
    g.drawText(juce::String::fromUTF8(text ? text : name_->name), x, 0, std::max(0, width - x),
               height, juce::Justification::centredLeft, true);
    if (flags & 32) {
        g.setColour(juce::Colours::darkred);
        g.drawRect(0, 0, width, height, 2);
    }
    if (mode == 0 && getNumSubItems() > 0) {
        const float mid = float(height) / 2.0f;
        if (isOpen())
            triangle(g, {10.5f, mid - 2}, {13.5f, mid + 2}, {16.5f, mid - 2}, false);
        else
            triangle(g, {11, mid - 2.5f}, {16, mid}, {11, mid + 2.5f}, false);
    }
    if (!explicit_)
        g.endTransparencyLayer();
}

void ProjectItem::itemClicked(const juce::MouseEvent &e) {
    component_.tree().repaint();
    object *m = component_.model();
    if (!m)
        return;
    // Copied because the row may be gone by the time the menu closes.
    void *category = category_;
    symbol *name = name_;
    if (e.mods.isPopupMenu()) {
        qlong count = 0;
        symbol **entries = nullptr;
        object_method(m, gensym("getcontextualmenu"), category, name, &count, &entries);
        if (!entries)
            return;
        juce::Component::SafePointer<ProjectViewComponent> alive(&component_);
        const int chosen = component_.popup(entries, count, e);
        sysmem_freeptr(entries);
        if (alive && chosen != -1)
            if (object *model = alive->model())
                object_method(model, gensym("contextualmenuresult"), category, name,
                              as_arg(chosen));
        return;
    }
    if (e.x < 24)
        setOpen(!isOpen());
    object_method(m, gensym("categoryitemclicked"), category, name);
}

void ProjectItem::itemDoubleClicked(const juce::MouseEvent &) {
    if (object *m = component_.model())
        object_method(m, gensym("categoryitemdoubleclicked"), category_, name_);
}

void ProjectItem::itemSelectionChanged(bool selected) {
    if (object *m = component_.model()) {
        // A deselection sends nulls in place of a category and a name, whereas a deselected header
        // sends nothing.
        if (selected)
            object_method(m, gensym("categoryitemselected"), category_, name_);
        else
            object_method(m, gensym("categoryitemselected"), nullptr, nullptr);
    }
}

juce::String ProjectItem::getTooltip() {
    const char *text = nullptr;
    if (object *m = component_.model())
        object_method(m, gensym("getitempathname"), category_, name_, &text);
    return juce::String::fromUTF8(text ? text : "");
}

juce::var ProjectItem::getDragSourceDescription() {
    ProjectViewBox *box = component_.box();
    object *m = component_.model();
    if (!box || !m)
        return {};
    symbol *name = nullptr;
    symbol *role = nullptr;
    // The same exchange as for a header, but with this row's own name.
    if (!as_num(object_method(m, gensym("getdragdescription"), category_, name_, &name, &role)))
        return {};
    object_attr_setsym(box, gensym("dragrole"), role ? role : gensym(""));
    object_method(box, gensym("setname"), name ? name : gensym(""));
    _jdrag *drag = jdrag_new();
    jdrag_addsource(drag, &box->b.b_ob, nullptr);
    return juce::String(jdrag_tostring(drag));
}

int ProjectItemComparator::compareElements(juce::TreeViewItem *a, juce::TreeViewItem *b) const {
    auto *x = dynamic_cast<ProjectItem *>(a);
    auto *y = dynamic_cast<ProjectItem *>(b);
    if (!x || !y)
        return 0;
    const int c = x->key().compare(y->key());
    // compare may return a value of any size, so it is reduced to its sign before the direction is
    // applied: beta against alpha gives 1, and -1 when the direction is -1.
    return direction * (c < 0 ? -1 : c > 0 ? 1 : 0);
}

// ---- the component ----

ProjectViewComponent::ProjectViewComponent(ProjectViewBox *box, object *view)
    : box_(box), view_(view), tree_(*this),
      root_(std::make_unique<ProjectCategoryHeaderItem>(*this, nullptr, true)) {
    addAndMakeVisible(tree_);
    // The tree does not own its root item; root_ does, and must outlive the tree's use of it.
    tree_.setRootItem(root_.get());
    tree_.addMouseListener(&empty_area_, true);
    regenerateTree();
}

ProjectViewComponent::~ProjectViewComponent() {
    // Cancelled first so that no delayed rebuild runs on a half-destroyed component. The tree then
    // lets go of the root before root_ deletes it.
    cancelPendingUpdate();
    tree_.removeMouseListener(&empty_area_);
    tree_.setRootItem(nullptr);
    // A newer view's component may have replaced the pointer, and that one must stay.
    if (box_ && box_->component == this)
        box_->component = nullptr;
}

void ProjectViewComponent::resized() { tree_.setBounds(getLocalBounds()); }

object *ProjectViewComponent::model() const {
    return box_ ? qor::projectview::model_of(box_) : nullptr;
}

char ProjectViewComponent::viewmode() const {
    object *m = model();
    return m ? char(object_attr_getchar(m, gensym("viewmode"))) : 1;
}

void ProjectViewComponent::regenerateTree() {
    object *m = model();
    const std::string filter = folded(box_ && box_->filtertext ? box_->filtertext->name : "");
    // The selected row is about to be deleted, so the model is told to remember it first, and is
    // asked to bring it back once the new rows exist.
    if (m)
        if (auto *selected = dynamic_cast<ProjectItem *>(tree_.getSelectedItem(0)))
            object_method(m, gensym("regenerate_cacheselection"), selected->category(),
                          selected->name());
    root_->clearSubItems();
    const qlong categories = m ? as_num(object_method(m, gensym("getnumcategories"))) : 0;
    const char mode = viewmode();
    // Mode 0 asks for explicit items and nests dependencies below them; other modes show one flat
    // list from the model.
    symbol *ask = gensym(mode ? "getitemsforcategory" : "getexplicititemsforcategory");
    for (qlong i = 0; i < categories; i++) {
        const qlong sortmode = object_attr_getlong(m, gensym("sortmode"));
        void *category = object_method(m, gensym("getcategoryreference"), as_arg(i));
        qlong count = 0;
        atom *atoms = nullptr;
        if (as_num(object_method(m, ask, category, &count, &atoms)) != 0 || count <= 0) {
            if (atoms)
                sysmem_freeptr(atoms);
            continue;
        }
        std::vector<ProjectItem *> kept;
        for (qlong k = 0; k < count; k++) {
            symbol *name = atom_getsym(atoms + k);
            if (!name)
                continue;
            auto *item = new ProjectItem(*this, category, name);
            if (mode == 0) {
                qlong n = 0;
                atom *pairs = nullptr;
                if (as_num(object_method(m, gensym("getimplicititemsforcategoryitem"), category,
                                         name, &n, &pairs)) == 0) {
                    // Each run of one category, sorted by name, after the last.
                    std::vector<ProjectItem *> run;
                    void *run_category = nullptr;
                    ProjectItemComparator ascending;
                    // The runs keep the order in which their categories appear. Pairs z and b of
                    // category A followed by a of category B come out as b, z, a. A flush of an
                    // empty run adds nothing.
                    auto flush = [&] {
                        std::stable_sort(run.begin(), run.end(), [&](auto *a, auto *b) {
                            return ascending.before(a, b);
                        });
                        for (ProjectItem *sub : run)
                            item->addSubItem(sub);
                        run.clear();
                    };
                    for (qlong j = 0; j < n; j++) {
                        auto *pair = static_cast<qor::project::ImplicitItem *>(atom_getobj(pairs + j));
                        if (!pair || !pair->name)
                            continue;
                        // Dependencies are filtered one by one, even when their parent's own name
                        // matches.
                        if (!filter.empty() && folded(pair->name->name).find(filter) == std::string::npos)
                            continue;
                        if (pair->category != run_category)
                            flush();
                        run_category = pair->category;
                        run.push_back(new ProjectItem(*this, pair->category, pair->name));
                    }
                    // No change of category follows the last run, so it is added here.
                    flush();
                }
                free_implicit(n, pairs);
            }
            // An item whose own name fails still stays if a dependency passed: with the filter
            // kick, an item Drums keeps its place above its dependency Kick. A rejected item is
            // deleted.
            const bool keep = filter.empty() ||
                              folded(name->name).find(filter) != std::string::npos ||
                              (mode == 0 && item->getNumSubItems() > 0);
            if (keep)
                kept.push_back(item);
            else
                delete item;
        }
        sysmem_freeptr(atoms);
        if (kept.empty())
            continue;
        // Mode 1 sorts upwards and 2 downwards; other values keep the model's order. Rows with
        // equal keys stay in the order given.
        if (sortmode == 1 || sortmode == 2) {
            ProjectItemComparator order{sortmode == 1 ? 1 : -1};
            std::stable_sort(kept.begin(), kept.end(), [&](auto *a, auto *b) {
                return order.before(a, b);
            });
        }
        // Made after the filter, so a category with no rows left gets no header. Parents own their
        // sub-items once these are added.
        auto *header = new ProjectCategoryHeaderItem(*this, category, false);
        for (ProjectItem *item : kept)
            header->addSubItem(item);
        root_->addSubItem(header);
    }
    if (m)
        object_method(m, gensym("regenerate_restoreselection"));
    root_->treeHasChanged();
    tree_.repaint();
}

juce::Point<int> ProjectViewComponent::screen_point(const juce::MouseEvent &e) const {
    // The click is converted through the box's rectangle and the view's canvas mapping, which
    // needs both pointers; if either step fails, the event's own screen position serves.
    if (view_ && box_) {
        qrect r{};
        if (jbox_get_rect_for_view(&box_->b.b_ob, view_, &r) == QERR_NONE) {
            const juce::Point<float> local = e.getEventRelativeTo(const_cast<ProjectViewComponent *>(this)).position;
            double sx = 0, sy = 0;
            if (patcherview_canvas_to_screen(view_, r.x + local.x, r.y + local.y, &sx, &sy) ==
                QERR_NONE)
                return {juce::roundToInt(sx), juce::roundToInt(sy)};
        }
    }
    return e.getScreenPosition();
}

int ProjectViewComponent::popup(symbol **entries, qlong count, const juce::MouseEvent &e) {
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu)
        return -1;
    // Item numbers start at 1 because a result of 0 means nothing chosen; the result is shifted
    // back to the entry's index. Separators use up a number: of Open, - and Rename, the last is
    // item 3 and returns 2. A leading bracket is stripped and turned into a flag of 1 where the
    // other items have 0.
    for (qlong i = 0; i < count; i++) {
        const char *text = entries[i] ? entries[i]->name : "";
        if (std::string(text) == "-")
            jpopupmenu_addseparator(menu);
        else if (text[0] == '(')
            jpopupmenu_additem(menu, int(i + 1), text + 1, nullptr, 0, 1, nullptr);
        else
            jpopupmenu_additem(menu, int(i + 1), text, nullptr, 0, 0, nullptr);
    }
    const juce::Point<int> at = screen_point(e);
    const int chosen = jpopupmenu_popup(menu, qpt{double(at.x), double(at.y)}, 0);
    jpopupmenu_destroy(menu);
    return chosen > 0 ? chosen - 1 : -1;
}

void ProjectViewComponent::popup_add_menu(const juce::MouseEvent &e) {
    object *menu = jmenu_lookup(gensym("addprojectitem"));
    if (!menu || !view_)
        return;
    const juce::Point<int> at = screen_point(e);
    object_method(view_, gensym("popupmenu"), menu, as_arg(at.x), as_arg(at.y));
}

void ProjectViewComponent::EmptyArea::mouseDown(const juce::MouseEvent &e) {
    if (!e.mods.isPopupMenu())
        return;
    // The listener also hears events from the tree's children, in their coordinates, so the
    // position is converted before the lookup. Over a row nothing happens here, since rows open
    // their own menus.
    const juce::MouseEvent in_tree = e.getEventRelativeTo(&owner.tree());
    if (!owner.tree().getItemAt(juce::roundToInt(in_tree.position.y)))
        owner.popup_add_menu(e);
}

_jdrag *ProjectViewComponent::drag_of(const juce::DragAndDropTarget::SourceDetails &source) {
    // A drag may carry a description that is not text; it gives null, which the callers treat as a
    // refusal.
    if (!source.description.isString())
        return nullptr;
    return jdrag_fromstring(source.description.toString().toRawUTF8());
}

std::vector<atom> ProjectViewComponent::file_atoms(const juce::StringArray &files) {
    std::vector<atom> out;
    for (const juce::String &file : files) {
        const char *text = file.toRawUTF8();
        symbol *s = gensym(text);
        const bool ascii = std::all_of(text, text + std::strlen(text),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        // ASCII names skip the conversion. If it fails, the symbol of the original text stays, so
        // there is still one atom per file, in the same order.
        if (!ascii) {
            char *composed = nullptr;
            qlong size = 0;
            if (qorstring_conform(text, qlong(std::strlen(text)), &composed, &size) && composed) {
                s = gensym(composed);
                sysmem_freeptr(composed);
            }
        }
        atom a;
        atom_setsym(&a, s);
        out.push_back(a);
    }
    return out;
}
