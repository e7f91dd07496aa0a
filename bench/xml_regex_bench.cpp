// The XML reader filling a tree from a 5 MB document, against Expat
// parsing it with empty handlers; the regular-expression object answering
// 10,000 short texts as atoms, against direct pcre_exec calls.
#include "bench_ratio.h"
#include "bench_smoke.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/object.h"
#include "qor/qorpcre.h"
#include "qor/symbol.h"
#include "qor/xmltree.h"

#include <expat.h>
#include <pcre.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using qor::bench::seconds;

// Times two library paths against the plain C library doing comparable work in the same iteration.
// Each benchmark takes its input from a function-local static that is built on first use and then
// shared, so building it falls outside the timed sections. The library's side runs first, the
// plain side follows through expat_alone or pcre_alone, and both wall times go to a RatioTimer.
// The XML benchmark also adds up thread processor time for a second ratio. A failed parse or
// execute aborts the run, so no time is reported for work that was not done.
const std::string &xml_document() {
    static const std::string text = [] {
        const size_t bytes = qor::bench::sized<size_t>(5 * 1000 * 1000, 50 * 1000);
        std::string t = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<history>\n";
        // The size is tested before each entry, so the text ends with a whole entry and runs
        // slightly past the target.
        for (int i = 0; t.size() < bytes; i++) {
            t += "\t<entry id=\"" + std::to_string(i) + "\" visited=\"1 2.5 3\">\n";
            t += "\t\t<title>Page number " + std::to_string(i) + " &amp; more</title>\n";
            t += "\t\t<url>https://example.org/" + std::to_string(i) + "</url>\n\t</entry>\n";
        }
        return t + "</history>\n";
    }();
    return text;
}

// The thread's processor time, kernel time included: on a loaded machine
// the wall clock counts other processes too, this does not.
template <class F> double cpu_seconds(F &&f) {
    timespec a{}, b{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    f();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    // The nanosecond difference may be negative and still add up: from 1.9 s to 2.1 s gives 1 -
    // 0.8 = 0.2.
    return double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9;
}

void empty_start(void *, const XML_Char *, const XML_Char **) {}
void empty_end(void *, const XML_Char *) {}
void empty_chars(void *, const XML_Char *, int) {}

double expat_alone(const std::string &text, double *cpu = nullptr) {
    // A parser takes one document, so each call makes its own; creating and freeing it stay
    // outside the timing.
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetElementHandler(p, empty_start, empty_end);
    XML_SetCharacterDataHandler(p, empty_chars);
    double used = 0;
    double t = seconds([&] {
        used = cpu_seconds([&] {
            if (XML_Parse(p, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK)
                std::abort();
        });
    });
    XML_ParserFree(p);
    if (cpu)
        *cpu = used;
    return t;
}

void BM_XmlReadDocument(benchmark::State &state) {
    const std::string &text = xml_document();
    qor::bench::RatioTimer timer(state, static_cast<double>(text.size()) / 1e6, "MB", "expat");
    double ours_cpu = 0, expat_cpu = 0;
    for (auto _ : state) {
        xmltree_document *d = xmltree_document_new();
        qerr r = 0;
        double used = 0, theirs_used = 0;
        double ours = seconds([&] {
            used = cpu_seconds([&] {
                r = xmltree_document_read_frombuffer(d, text.data(),
                                                     static_cast<qlong>(text.size()));
            });
        });
        if (r != 0)
            std::abort();
        // Freed after the clock stops, so the ratio covers building the tree but not tearing it
        // down.
        object_free(d);
        timer.add(ours, expat_alone(text, &theirs_used));
        ours_cpu += used;
        expat_cpu += theirs_used;
    }
    // Ratio of the sums over all iterations, left out when the clock registered no time for Expat.
    if (expat_cpu > 0)
        state.counters["cpu_ratio"] = ours_cpu / expat_cpu;
}
BENCHMARK(BM_XmlReadDocument)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qor::bench::sized(3, 1));

const std::vector<std::string> &short_texts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        // The three remainders repeat together every 3,200 texts, so a full run of 10,000 holds
        // 3,200 distinct strings and keeps asking gensym for the same symbols.
        for (int i = 0, n = qor::bench::sized(10000, 200); i < n; i++)
            t.push_back("note " + std::to_string(i % 128) + " velocity " + std::to_string(i % 100) +
                        " channel " + std::to_string(i % 16));
        return t;
    }();
    return texts;
}

// The same global loop by hand, the matches made into atoms as well.
double pcre_alone(const std::vector<std::string> &texts) {
    const char *error = nullptr;
    int offset = 0;
    pcre *re = pcre_compile("([a-z]+) (\\d+)", PCRE_UTF8, &error, &offset, nullptr);
    pcre_extra *extra = pcre_study(re, 0, &error);
    double t = seconds([&] {
        for (const std::string &s : texts) {
            atomarray *results = atomarray_new(0, nullptr);
            // PCRE returns offset pairs in the first two thirds, here room for 10, and uses the
            // rest as workspace; this pattern needs 3 pairs.
            int v[30];
            int start = 0;
            const int length = static_cast<int>(s.size());
            // For "note 5 velocity 5 channel 5" the matches end at 6, 17 and 27, each giving the
            // whole match and two groups, so 9 atoms; the search from 27 finds nothing and ends
            // the loop.
            while (start <= length) {
                int rc = pcre_exec(re, extra, s.c_str(), length, start, 0, v, 30);
                if (rc < 0)
                    break;
                for (int g = 0; g < rc; g++) {
                    atom a;
                    atom_setsym(&a, gensym(s.substr(static_cast<size_t>(v[2 * g]),
                                                    static_cast<size_t>(v[2 * g + 1] - v[2 * g]))
                                               .c_str()));
                    atomarray_appendatom(results, &a);
                }
                // An empty match would leave start where it was and loop forever, so it steps one
                // further.
                start = v[1] > v[0] ? v[1] : v[1] + 1;
            }
            object_free(results);
        }
    });
    pcre_free_study(extra);
    pcre_free(re);
    return t;
}

void BM_QorpcreExecuteShortTexts(benchmark::State &state) {
    const std::vector<std::string> &texts = short_texts();
    object *x = qorpcre_new("([a-z]+) (\\d+)", nullptr);
    qor::bench::RatioTimer timer(state, static_cast<double>(texts.size()), "text", "pcre_exec");
    for (auto _ : state) {
        double ours = seconds([&] {
            for (const std::string &s : texts) {
                atomarray *results = nullptr;
                if (qorpcre_execute(x, s.c_str(), &results, nullptr) != 0)
                    std::abort();
                // Freed inside the timing because pcre_alone also frees its array there.
                object_free(results);
            }
        });
        timer.add(ours, pcre_alone(texts));
    }
    object_free(x);
}
BENCHMARK(BM_QorpcreExecuteShortTexts)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qor::bench::sized(5, 1));

} // namespace
