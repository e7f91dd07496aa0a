/*
** objects/dictionary/dictionary_view_component.cpp
** The rows of the dictionary viewer, made from the dictionary by the
** first stored atom of each key: numbers and symbols as values, nested
** dictionaries as branches, arrays as one value while they hold no object
** and as a branch of numbered rows once they do.
*/
#include "objects/dictionary/dictionary_view_component.h"

#include "objects/dictionary/branch_item.h"
#include "objects/dictionary/leaf_item.h"

#include "graphics/lookandfeel/system_font.h"

#include "qor/atomarray.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

namespace {

constexpr size_t kMaxStringBytes = 255;

// Null for a plain atom and for an object atom without an object. addDictionary leaves such a key
// out, while addElement shows "<empty>".
symbol *class_of(const atom &a) {
    return a.a_type == ATOM_OBJ && a.a_w.w_obj ? object_classname(a.a_w.w_obj) : nullptr;
}

// Symbols are unique for each name, so a class is recognised by comparing pointers.
struct Classes {
    symbol *dictionary = gensym("dictionary");
    symbol *atomarray = gensym("atomarray");
    symbol *string = gensym("string");
};

// Made on first use rather than at program load, when the symbol table might not be ready.
const Classes &classes() {
    static const Classes c;
    return c;
}

juce::Colour colour(const jrgba &c) {
    return juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), float(c.alpha));
}

// Goes from the row to its tree and on to the component around it. The result is null for a row
// that is in no tree, so callers need a fallback.
const qor::dictview::DictView *box_of(const juce::TreeViewItem &item) {
    juce::TreeView *tree = item.getOwnerView();
    auto *c = tree ? dynamic_cast<DictionaryViewComponent *>(tree->getParentComponent()) : nullptr;
    return c ? c->getBox() : nullptr;
}

atom symbol_atom(const char *text) {
    atom a;
    atom_setsym(&a, gensym(text));
    return a;
}

// A "string" element as the symbol of its first 255 bytes.
atom string_atom(object *s) {
    const char *text = string_getptr(reinterpret_cast<stringobj *>(s));
    char cut[kMaxStringBytes + 1] = "";
    if (text)
        std::strncat(cut, text, kMaxStringBytes);
    return symbol_atom(cut);
}

// A single object among the atoms is enough to turn an array from one value into a branch.
bool holds_objects(qlong count, const atom *atoms) {
    for (qlong i = 0; i < count; ++i)
        if (atoms[i].a_type == ATOM_OBJ)
            return true;
    return false;
}

} // namespace

DictionaryViewComponent::DictionaryViewComponent(qor::dictview::DictView *box)
    : box_(box), root_(std::make_unique<BranchItem>("root")) {
    addAndMakeVisible(tree_);
    // Rows place their own text and triangle by level_of, so an indent from the tree would shift
    // them twice.
    tree_.setIndentSize(0);
    tree_.setDefaultOpenness(true);
    tree_.setRootItem(root_.get());
    tree_.setRootItemVisible(false);
    tree_.setMultiSelectEnabled(false);
    // The component's own fill shows below the last row.
    tree_.setColour(juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
    root_->setOpen(true);
    regenerateTree();
}

// The tree doesn't own its root item, so it must let go of it before root_ is destroyed.
DictionaryViewComponent::~DictionaryViewComponent() { tree_.setRootItem(nullptr); }

// Throws away all rows and builds them again, so pointers to old rows are invalid afterwards.
// Without a box or a dictionary the tree is left empty.
void DictionaryViewComponent::regenerateTree() {
    ++rebuilds_;
    root_->clearSubItems();
    // The reference taken here keeps the dictionary alive while its rows are made, and the release
    // below gives it back.
    if (dictionary *d = box_ ? qor::dictview::retain_shown(box_) : nullptr) {
        addDictionary(*root_, d);
        object_release(d);
    }
    root_->treeHasChanged();
    if (juce::Viewport *v = tree_.getViewport())
        v->setViewPosition(0, 0);
}

void DictionaryViewComponent::paint(juce::Graphics &g) {
    if (box_)
        g.fillAll(colour(box_->bgcolor));
}

void DictionaryViewComponent::resized() { tree_.setBounds(getLocalBounds()); }

// Adds one row for each key in the dictionary's order and calls itself for nested dictionaries.
// addSubItem hands each new row to its parent, which deletes it.
void DictionaryViewComponent::addDictionary(BranchItem &under, dictionary *d) {
    qlong count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != QERR_NONE)
        return;
    for (qlong i = 0; i < count; ++i) {
        atom a;
        // A key can be gone by the time it is read; it is skipped and the others still get their
        // rows.
        if (dictionary_getatom(d, keys[i], &a) != QERR_NONE)
            continue;
        const juce::String key = juce::String::fromUTF8(keys[i]->name);
        switch (a.a_type) {
        case ATOM_LONG:
        case ATOM_FLOAT:
        case ATOM_SYM:
            under.addSubItem(new LeafItem(key, a));
            break;
        case ATOM_OBJ: {
            symbol *cls = class_of(a);
            if (!cls)
                break;
            if (cls == classes().dictionary) {
                auto *branch = new BranchItem(key);
                under.addSubItem(branch);
                addDictionary(*branch, reinterpret_cast<dictionary *>(a.a_w.w_obj));
            } else if (cls == classes().atomarray) {
                addArray(under, key, a);
            } else {
                // An unknown class gets a warning and no row, whereas inside an array addElement
                // shows its class name.
                object_warn(box_ ? &box_->b.b_ob : nullptr, "unknown dictionary element type %s", cls->name);
            }
            break;
        }
        default:
            break;
        }
    }
    // The key list belongs to this call, so every path out of the loop must lead here.
    dictionary_freekeys(d, count, keys);
}

// An array of plain atoms becomes one leaf. If it holds an object, three elements under "key"
// become "key (3)" with rows 1 to 3, and inner arrays come back here through addElement.
void DictionaryViewComponent::addArray(BranchItem &under, const juce::String &label, const atom &array) {
    qlong count = 0;
    atom *atoms = nullptr;
    // A copy: another thread may change the array while the rows are made.
    if (atomarray_copyatoms(reinterpret_cast<atomarray *>(array.a_w.w_obj), &count, &atoms) != QERR_NONE)
        return;
    if (!holds_objects(count, atoms)) {
        under.addSubItem(new LeafItem(label, array));
    } else {
        auto *branch = new BranchItem(label + " (" + juce::String(count) + ")");
        under.addSubItem(branch);
        for (qlong i = 0; i < count; ++i)
            addElement(*branch, juce::String(i + 1), atoms[i]);
    }
    // The copied atoms are ours to free; the objects they point to are not released here.
    if (atoms)
        sysmem_freeptr(atoms);
}

// One row for one array element. Atoms that are neither numbers, symbols nor objects get none, so
// a branch may show fewer rows than its count.
void DictionaryViewComponent::addElement(BranchItem &under, const juce::String &label, const atom &element) {
    if (element.a_type == ATOM_LONG || element.a_type == ATOM_FLOAT || element.a_type == ATOM_SYM) {
        under.addSubItem(new LeafItem(label, element));
        return;
    }
    if (element.a_type != ATOM_OBJ)
        return;
    symbol *cls = class_of(element);
    if (!cls) {
        under.addSubItem(new LeafItem(label, symbol_atom("<empty>")));
    } else if (cls == classes().dictionary) {
        auto *branch = new BranchItem(label);
        under.addSubItem(branch);
        addDictionary(*branch, reinterpret_cast<dictionary *>(element.a_w.w_obj));
    } else if (cls == classes().atomarray) {
        addArray(under, label, element);
    } else if (cls == classes().string) {
        under.addSubItem(new LeafItem(label, string_atom(element.a_w.w_obj)));
    } else {
        under.addSubItem(new LeafItem(label, symbol_atom(("<" + std::string(cls->name) + ">").c_str())));
    }
}

namespace qor::dictview {

// Counts the parents: the hidden root is 0, a top row 1 and a row inside a branch 2. BranchItem
// places its label at 24 * level + 6, so at 30 for a top row.
int level_of(const juce::TreeViewItem &item) {
    int level = 0;
    for (const juce::TreeViewItem *p = item.getParentItem(); p; p = p->getParentItem())
        ++level;
    return level;
}

void paint_row_background(const juce::TreeViewItem &item, juce::Graphics &g, int width, int height) {
    const DictView *box = box_of(item);
    if (!box)
        return;
    // The stripes follow the row's place in the tree, so they shift when a branch above opens or
    // closes.
    const bool odd = item.getRowNumberInTree() % 2 != 0;
    g.setColour(colour(odd ? box->bgcolor : box->stripecolor));
    g.fillRect(0, 0, width, height);
}

juce::Colour text_colour_of(const juce::TreeViewItem &item) {
    const DictView *box = box_of(item);
    // Black stands in while the row has no box to take its colour from.
    return box ? colour(box->textcolor) : juce::Colours::black;
}

juce::Font row_font(bool bold) { return qor::system_font(13.0f, bold); }

} // namespace qor::dictview
