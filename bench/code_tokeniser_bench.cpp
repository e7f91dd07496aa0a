// The JavaScript tokeniser over a megabyte of script against the
// toolkit's C++ tokeniser over the same text, token after token from the
// first character to the last, as an editor reads a document it shows.
#include "docs/editor/js_code_tokeniser.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

namespace {

juce::String script(int bytes) {
    const juce::String piece =
        "function draw(box, width, height) {\n"
        "\tvar x = width * 0.5, y = height - 1; // the middle\n"
        "\tif (x >= 10 && y != 0x1F) { post(\"at \" + x + ', ' + y); }\n"
        "\tfor (var i = 0; i < 16; i++) { total += values[i] / 2.5e3; }\n"
        "\t/* a block comment */ return this.outlet(0, x, y);\n"
        "}\n";
    juce::String text;
    text.preallocateBytes(size_t(bytes) + size_t(piece.length()));
    while (text.length() < bytes)
        text += piece;
    return text;
}

// The toolkit's reader stands still on the empty line after a last line
// break, so the walk ends at the last character rather than at EOF.
int read_all(juce::CodeTokeniser &tokeniser, const juce::CodeDocument &doc) {
    juce::CodeDocument::Iterator it(doc);
    const int end = doc.getNumCharacters();
    int count = 0;
    while (!it.isEOF() && it.getPosition() < end) {
        benchmark::DoNotOptimize(tokeniser.readNextToken(it));
        ++count;
    }
    return count;
}

void BM_JSTokeniserVsCPlusPlus(benchmark::State &state) {
    juce::CodeDocument doc;
    doc.replaceAllContent(script(int(qor::bench::sized(1 << 20, 1 << 12))));
    JSCodeTokeniser ours;
    juce::CPlusPlusCodeTokeniser theirs;
    qor::bench::RatioTimer pair(state, double(doc.getNumCharacters()), "char", "cplusplus");
    for (auto _ : state) {
        const double a = qor::bench::seconds([&] { read_all(ours, doc); });
        const double b = qor::bench::seconds([&] { read_all(theirs, doc); });
        pair.add(a, b);
    }
}
BENCHMARK(BM_JSTokeniserVsCPlusPlus)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
