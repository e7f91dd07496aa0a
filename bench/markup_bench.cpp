// The markup layout engine and the hypertext view: a whole pass over 2 KB
// of markup with 50 links into a component, against Expat parsing the
// same wrapped text with empty handlers; a relayout of a 500-piece text
// in a viewport, against one layout of the same attributed string.
#include "bench_ratio.h"
#include "bench_smoke.h"

#include "docs/markup/layout.h"
#include "docs/markup/markup_component.h"

#include "qor/object.h"
#include "qor/symbol.h"

#include <expat.h>

#include <cstdlib>
#include <string>

namespace {

using qor::bench::thread_seconds;

// Builds the text once and keeps it. Each of the 50 fragments has a bold word and a link with its
// own number, 2,790 characters in all.
const std::string &markup_text() {
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < 50; ++i)
            t += "Some words <b>bold</b> then <a href='open " + std::to_string(i) + "'>link</a>. ";
        return t;
    }();
    return text;
}

// Expat still calls these for the tags and text it meets, so the baseline includes the cost of the
// callbacks but no work inside them.
void empty_start(void *, const XML_Char *, const XML_Char **) {}
void empty_end(void *, const XML_Char *) {}
void empty_chars(void *, const XML_Char *, int) {}

// Creates and frees a parser for each call, as one_pass does with its layout, so setup counts on
// both sides.
void expat_alone(const std::string &wrapped) {
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetElementHandler(p, empty_start, empty_end);
    XML_SetCharacterDataHandler(p, empty_chars);
    // The final 1 says this buffer is the whole document, so an unclosed element is an error; any
    // error aborts rather than passing off a short parse as a fast one.
    if (XML_Parse(p, wrapped.data(), int(wrapped.size()), 1) != XML_STATUS_OK)
        std::abort();
    XML_ParserFree(p);
}

// Runs one layout from creation to release. The component, font and link style are set before
// parsing starts, and a result other than 1 aborts.
void one_pass(MarkupComponent &c, const std::string &text) {
    // Static, so the addresses handed to the layout stay valid after this call returns.
    static const jrgba black{0, 0, 0, 1}, blue{0, 0, 1, 1};
    _layout *x = layout_new();
    layout_setcomponent(x, &c);
    layout_setinitialfont(x, gensym("Arial"), 12, &black);
    layout_setlinkstyle(x, 0, 1, &blue);
    layout_initparsing(x, text.c_str(), nullptr);
    if (layout_parse(x) != 1)
        std::abort();
    object_free(x);
}

void BM_MarkupPass(benchmark::State &state) {
    const std::string &text = markup_text();
    // XML allows a single root element and no text outside it, so the fragments need a wrapper
    // before Expat accepts them.
    const std::string wrapped = "<foo>" + text + "</foo>";
    MarkupComponent c(nullptr, true);
    c.setSize(400, 300);
    one_pass(c, text); // fonts found once, as a running program has them
    // Proves before timing that the markup was really laid out: one link from each fragment must
    // have reached the component.
    if (c.getLayout()->getLinks().size() != 50)
        std::abort();
    const int passes = qor::bench::sized(200, 2);
    qor::bench::RatioTimer timer(state, passes, "pass", "expat");
    for (auto _ : state) {
        const double ours = thread_seconds([&] {
            for (int i = 0; i < passes; ++i)
                one_pass(c, text);
        });
        const double theirs = thread_seconds([&] {
            for (int i = 0; i < passes; ++i)
                expat_alone(wrapped);
        });
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_MarkupPass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qor::bench::sized(10, 1));

// Times a relayout of the view inside its viewport against laying out the same text directly.
void BM_HypertextRelayout(benchmark::State &state) {
    juce::Viewport viewport;
    viewport.setSize(400, 200);
    HypertextComponent view(&viewport);
    // False leaves ownership here, since view is a local variable.
    viewport.setViewedComponent(&view, false);
    const juce::Font plain("Arial", 13.0f, juce::Font::plain), bold = plain.boldened();
    // Colour alternates from piece to piece, so neighbours always differ in style: piece 0 is bold
    // blue, 1 plain black, 2 plain blue, 3 bold black.
    for (int i = 0; i < 500; ++i)
        view.appendText("piece" + juce::String(i), i % 3 ? plain : bold, i % 2 ? juce::Colours::black
                                                                                 : juce::Colours::blue);
    view.relayout(); // taller than the viewport: two layouts each time
    const int layouts = qor::bench::sized(20, 1);
    qor::bench::RatioTimer timer(state, layouts, "layout", "createLayout");
    for (auto _ : state) {
        const double ours = thread_seconds([&] {
            for (int i = 0; i < layouts; ++i)
                view.relayout();
        });
        // Declared outside the timed part, so creating and destroying the object is not counted.
        juce::TextLayout plainLayout;
        const double theirs = thread_seconds([&] {
            for (int i = 0; i < layouts; ++i)
                plainLayout.createLayout(view.getText(), 400.0f);
        });
        timer.add(ours, theirs);
    }
    // view is destroyed before viewport, being declared later, so it is detached while both still
    // exist.
    viewport.setViewedComponent(nullptr, false);
}
BENCHMARK(BM_HypertextRelayout)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qor::bench::sized(5, 1));

} // namespace
