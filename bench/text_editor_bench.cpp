// The text editor object's two costs that grow with the text: "settext"
// of 5 MB against the toolkit document's own replace, undo clear and
// save point; and find next over 10 MB to a match near the end against
// the toolkit string's case-free search over the same text.
#include "docs/editor/vov.h"
#include "docs/editor/vov_record.h"
#include "windows/frame/bars/find_component.h"
#include "windows/wind/jwind.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "qor/atom.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string lines(size_t bytes) {
    const std::string line = "\tpost(\"the value is \" + value); // a line of script\n";
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    return text;
}

t_vov *hidden_editor() {
    jwind_initclass();
    vov_initclass();
    return reinterpret_cast<t_vov *>(vov_new(nullptr, 1));
}

void BM_SetTextVsDocumentReplace(benchmark::State &state) {
    const std::string text = lines(qor::bench::sized<size_t>(5 << 20, 1 << 14));
    t_vov *x = hidden_editor();
    juce::CodeDocument doc;
    qor::bench::RatioTimer pair(state, double(text.size()), "byte", "replace");
    // Both documents hold the text already, so each replace frees as much
    // as it makes; the baseline goes first, then ours, on a warm allocator.
    object_method(x, gensym("settext"), text.c_str(), gensym("utf-8"));
    doc.replaceAllContent(juce::String::fromUTF8(text.c_str(), int(text.size())));
    for (auto _ : state) {
        const double theirs = qor::bench::seconds([&] {
            doc.replaceAllContent(juce::String::fromUTF8(text.c_str(), int(text.size())));
            doc.clearUndoHistory();
            doc.setSavePoint();
        });
        const double ours = qor::bench::seconds(
            [&] { object_method(x, gensym("settext"), text.c_str(), gensym("utf-8")); });
        pair.add(ours, theirs);
    }
    object_free(x);
}
BENCHMARK(BM_SetTextVsDocumentReplace)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FindNextVsIndexOfIgnoreCase(benchmark::State &state) {
    std::string text = lines(qor::bench::sized<size_t>(10 << 20, 1 << 14));
    text += "The Needle\n";
    t_vov *x = hidden_editor();
    object_method(x, gensym("settext"), text.c_str(), gensym("utf-8"));
    x->v_frame->getFindBar().setFindText("needle");
    const juce::String haystack = juce::String::fromUTF8(text.c_str(), int(text.size()));
    VovCodeEditorComponent &editor = x->v_frame->getTextEditor().getCodeEditor();
    qor::bench::RatioTimer pair(state, double(text.size()), "byte", "indexOfIgnoreCase");
    for (auto _ : state) {
        editor.moveCaretTo(juce::CodeDocument::Position(editor.getDocument(), 0), false);
        const double ours = qor::bench::seconds([&] {
            atom a, rv;
            atom_setlong(&a, 0);
            object_method_typed(x, gensym("findnext"), 1, &a, &rv);
        });
        const double theirs =
            qor::bench::seconds([&] { benchmark::DoNotOptimize(haystack.indexOfIgnoreCase(0, "needle")); });
        pair.add(ours, theirs);
    }
    object_free(x);
}
BENCHMARK(BM_FindNextVsIndexOfIgnoreCase)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
