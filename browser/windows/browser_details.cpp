/*
** browser/windows/browser_details.cpp
** The details box: the markup read into runs once a change, drawn by every
** view of the box as one attributed text.
*/
#include "browser/windows/browser_details.h"
#include "browser/windows/patcherbrowser_boxes.h"

#include "boxes/base/box_from_dictionary.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/help.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Turns a small markup into styled runs and paints them inside a patcher box. The text is held
// once, in t_details, and each patcher view gets a DetailsComponent of its own that reads it
// through a pointer back to the box. The "text" attribute and "prepend2" both replace the symbol
// and then call repaint_all, and each paint parses the markup again through details_runs, so no
// view keeps a copy that could go stale.
constexpr qlong kBoxFlags = JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH;

class DetailsComponent;

// init and both writers of text store a symbol, the empty one where there is nothing to show,
// because paint reads text->name without a test.
struct t_details {
    jbox b;
    symbol *text;
    qor::browserwindow::ViewComponents<DetailsComponent> *views;
};

qorclass *g_class = nullptr;

symbol *sym(const char *text) { return gensym(text); }

class DetailsComponent : public juce::Component {
public:
    // Mouse clicks pass through the component and its children to whatever lies beneath.
    explicit DetailsComponent(t_details *owner) : owner_(owner) { setInterceptsMouseClicks(false, false); }

    void paint(juce::Graphics &g) override {
        juce::AttributedString s;
        s.setWordWrap(juce::AttributedString::byWord);
        const juce::Colour colour =
            qor::browserwindow::theme_colour("patcherbrowser_results_textcolor", juce::Colours::black);
        for (const auto &run : qor::browserwindow::details_runs(owner_->text->name)) {
            const juce::Font font(systemfontname(), 11.0f, run.bold ? juce::Font::bold : juce::Font::plain);
            // A run's break stands before its own text, so the newline has to be appended first.
            if (run.linebreak)
                s.append("\n", font, colour);
            s.append(juce::String::fromUTF8(run.text.c_str()), font, colour);
        }
        s.draw(g, getLocalBounds().toFloat().reduced(2, 1));
    }

private:
    t_details *owner_;
};

void repaint_all(t_details *x) {
    x->views->each([](DetailsComponent &c) { c.repaint(); });
}

void init(jbox *b) {
    auto *x = reinterpret_cast<t_details *>(b);
    x->text = sym("");
    x->views = new (std::nothrow) qor::browserwindow::ViewComponents<DetailsComponent>;
}

void *details_new(symbol *, qlong argc, atom *argv) {
    auto *x = reinterpret_cast<t_details *>(qor::box_from_dictionary(g_class, kBoxFlags, argc, argv, init));
    // init can't report a failed allocation, so it is caught here, before a view or a message uses
    // views.
    if (x && !x->views) {
        object_free(x);
        return nullptr;
    }
    return x;
}

// Also reached from details_new with views null, where delete does nothing. The components point
// back at the box, so their holder goes before jbox_free takes the box apart.
void details_free(t_details *x) {
    delete x->views;
    x->views = nullptr;
    jbox_free(&x->b);
}

void details_newpatcherview(t_details *x, object *view) {
    x->views->show(new (std::nothrow) DetailsComponent(x), &x->b.b_ob, view);
}

// Joins new text and old into a new symbol: "ab" sent to a box showing "cd" gives "abcd". To
// replace the text, clear the attribute first, as show_details does.
void details_prepend2(t_details *x, symbol *text) {
    if (!text)
        return;
    x->text = sym((std::string(text->name) + x->text->name).c_str());
    repaint_all(x);
}

// Anything but a symbol, an empty argument list included, clears the text.
qerr text_set(t_details *x, object *, qlong argc, atom *argv) {
    x->text = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : sym("");
    repaint_all(x);
    return QERR_NONE;
}

void make_class() {
    qorclass *c = qor::browserwindow::view_box_class("browserdetails", qor::as_method(details_new),
                                                     qor::as_method(details_free), sizeof(t_details),
                                                     qor::as_method(details_newpatcherview), "0 0 200 60");
    if (!c)
        return;
    class_addmethod(c, qor::as_method(details_prepend2), "prepend2", ATOM_DEFSYM, 0);
    class_addattr(c, attr_offset_new(sym("text"), sym("symbol"), 0, nullptr, qor::as_method(text_set),
                                     qlong(offsetof(t_details, text))));
    class_register(sym("box"), c);
    g_class = c;
}

// The entity at `p` (after its "&"), and how many bytes it took.
const char *entity(const char *p, size_t *used) {
    // Names are kept without the "&", which the caller has already matched, but with the ";", so
    // "amp" without it stays plain text.
    static const struct {
        const char *name, *stands;
    } known[] = {{"amp;", "&"}, {"lt;", "<"}, {"gt;", ">"}, {"quot;", "\""}, {"#39;", "'"}};
    for (const auto &e : known)
        if (std::strncmp(p, e.name, std::strlen(e.name)) == 0) {
            *used = std::strlen(e.name);
            return e.stands;
        }
    *used = 0;
    // An unknown entity yields the "&" alone with used at 0, so the caller goes on with the
    // letters after it and "&copy;" appears as written.
    return "&";
}

} // namespace

extern "C" void browserdetails_initclass(void) {
    static std::once_flag once;
    std::call_once(once, make_class);
}

namespace qor::browserwindow {

// One pass over the bytes. "<b>Hi</b> you<br />Bye" gives {"Hi", bold}, {" you", plain} and
// {"Bye", plain, break before}. A null markup gives no runs.
std::vector<DetailsRun> details_runs(const char *markup) {
    std::vector<DetailsRun> runs;
    bool bold = false, pending_break = false;
    std::string text;
    auto flush = [&] {
        // A pending break is pushed even without text, so two "<br />" in a row keep their blank
        // line.
        if (!text.empty() || pending_break)
            runs.push_back({text, bold, pending_break});
        text.clear();
        pending_break = false;
    };
    for (const char *p = markup ? markup : ""; *p;) {
        if (*p == '<') {
            const char *end = std::strchr(p, '>');
            if (!end) { // a lone "<" is text
                text += *p++;
                continue;
            }
            std::string tag(p + 1, end);
            // With blanks removed, "<br />" and "<br/>" both compare as "br/".
            tag.erase(std::remove(tag.begin(), tag.end(), ' '), tag.end());
            p = end + 1;
            if (tag == "b" || tag == "/b") {
                // The text so far belongs to the old weight, so it is flushed before bold changes.
                flush();
                bold = tag == "b";
            } else if (tag == "br/" || tag == "br") {
                flush();
                pending_break = true;
            }
            continue;
        }
        if (*p == '&') {
            size_t used = 0;
            text += entity(p + 1, &used);
            // Skips the "&" and the name, 4 bytes for "&lt;". The "<" goes straight into text and
            // is not read as a tag.
            p += 1 + used;
            continue;
        }
        text += *p++;
    }
    flush();
    return runs;
}

} // namespace qor::browserwindow
