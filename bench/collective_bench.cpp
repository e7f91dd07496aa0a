// Collectives against the plain work beneath them, in one run: a file
// search by name in a collective of 20,000 entries against a look-up of
// the folded name in a std::unordered_map, and storing a 64 MB file with
// xpcoll_addfilehandle against copying it with a sysfile_read and
// sysfile_write loop of the same buffer size.
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_writer.h"

#include "qor/object.h"
#include "qor/path.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qor::bench::seconds;

const int kEntries = qor::bench::sized(20000, 200);
const qlong kBigFile = qor::bench::sized<qlong>(64 << 20, 1 << 20);
constexpr qlong kSpool = 1 << 16; // the writer's own buffer

// The folder is made on the first call. The string is allocated and not freed because the exit
// handler is registered while it is being built: a plain static string would be destroyed before
// that handler runs and reads it.
const std::string &bench_root() {
    static const std::string *const root = new std::string([] {
        char name[] = "/tmp/qor_collective_bench_XXXXXX";
        std::string r = mkdtemp(name) ? fs::canonical(name).string() : std::string("/tmp");
        std::atexit([] { fs::remove_all(bench_root()); });
        return r;
    }());
    return *root;
}

int16_t root_path() {
    int16_t path = 0;
    path_frompathname((bench_root() + "/").c_str(), &path, nullptr);
    return path;
}

std::string entry_name(int i) { return "Sound File " + std::to_string(i) + ".WAV"; }

// tolower is undefined for negative values, which a plain char can hold, hence the cast to
// unsigned char first.
std::string folded(std::string s) {
    for (char &c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A collective of that many small entries, written and opened once.
object *big_collective() {
    static object *open = [] {
        const int16_t path = root_path();
        object *w = nullptr;
        if (xpcoll_beginwrite("many.wqf", path, &w) != 0)
            std::abort();
        // One four-byte handle serves all the entries, so they differ by name alone and the
        // collective stays small however many there are.
        handle h = sysmem_newhandle(4);
        std::memcpy(*h, "RIFF", 4);
        for (int i = 0; i < kEntries; i++)
            xpcoll_addhandle(w, h, entry_name(i).c_str(), FOURCC('W', 'A', 'V', 'E'), 0, 0, 0, 0);
        sysmem_freehandle(h);
        // The writer is finished and freed before the same file is opened for reading below.
        xpcoll_endwrite(w);
        object_free(w);
        object *c = xpcoll_open("many.wqf", path, FOURCC('w', 'q', '@', 'c'), 0, 0, 0, nullptr);
        if (!c)
            std::abort();
        // This reference is not given back: the collective stays open for the life of the process,
        // and when the library calls the benchmark function again to settle its iteration count,
        // the same one is searched.
        xpcoll_reference(c);
        return c;
    }();
    return open;
}

void BM_CollectiveFileSearch(benchmark::State &state) {
    object *c = big_collective();
    const int16_t vol = xpcoll_getvol(c);
    std::unordered_map<std::string, int> names;
    for (int i = 0; i < kEntries; i++)
        names.emplace(folded(entry_name(i)), i);
    // Asked in the letter case the user typed; every tenth name is absent.
    std::vector<std::string> asked;
    // Multiples of ten ask for a missing name, so 900 of the 1,000 should be found. The factor 19
    // scatters the rest: i = 1 asks for entry 19 and i = 999 for 18,981, still below 20,000. With
    // 200 entries the remainder wraps, so i = 11 asks for 209 % 200 = 9.
    for (int i = 0; i < 1000; i++)
        asked.push_back(i % 10 ? "sound file " + std::to_string(i * 19 % kEntries) + ".wav"
                               : "missing " + std::to_string(i) + ".wav");
    qor::bench::RatioTimer pair(state, double(asked.size()), "search", "unordered_map");
    for (auto _ : state) {
        int found = 0;
        const double ours = seconds([&] {
            for (const std::string &name : asked) {
                int16_t path = 0;
                uint32_t type = 0;
                // The comparison binds tighter than +=, so this adds one for each call that
                // returns 0.
                found += xpcoll_filesearch(name.c_str(), vol, &path, &type, nullptr, 0, nullptr) == 0;
            }
        });
        int theirs_found = 0;
        // Folding is timed with the look-up, because the collective's search is also handed the
        // name as typed and has to match it whatever its case.
        const double theirs = seconds([&] {
            for (const std::string &name : asked)
                theirs_found += names.count(folded(name)) ? 1 : 0;
        });
        // Equal counts show that both sides found as many names, so a search that fails early
        // cannot pass for a fast one.
        if (found != theirs_found)
            state.SkipWithError("the searches disagree");
        benchmark::DoNotOptimize(found);
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_CollectiveFileSearch)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CollectiveAddFileHandle(benchmark::State &state) {
    const int16_t path = root_path();
    {
        // The enclosing braces close the stream, so the whole file is written out before it is
        // opened for reading. The full size takes 64 blocks of 1 MB.
        std::ofstream out(bench_root() + "/big.bin", std::ios::binary);
        std::string block(1 << 20, 'q');
        for (qlong done = 0; done < kBigFile; done += qlong(block.size()))
            out.write(block.data(), std::streamsize(block.size()));
    }
    qor::bench::RatioTimer pair(state, double(kBigFile) / (1 << 20), "MB", "read_write_loop");
    std::vector<char> buffer(kSpool);
    // Each into a new file, taking turns at going first, so that neither
    // pays alone for the other's pages being written back.
    auto store = [&](filehandle src) {
        object *w = nullptr;
        xpcoll_beginwrite("stored.wqf", path, &w);
        // Only the storing is timed; beginning and ending the collective stay outside, as creating
        // and closing the file do in copy. store reads from wherever src stands and does not
        // rewind it.
        const double t = seconds([&] {
            if (!xpcoll_addfilehandle(w, "big.bin", src, FOURCC('B', 'I', 'N', 'A'), 0, 0))
                state.SkipWithError("the file was not stored");
        });
        xpcoll_endwrite(w);
        object_free(w);
        return t;
    };
    auto copy = [&](filehandle src) {
        // Rewinds for itself, so it can follow store, which may have left src at its end.
        sysfile_setpos(src, SYSFILE_FROMSTART, 0);
        path_deletefile("copied.bin", path);
        filehandle dst = nullptr;
        path_createsysfile("copied.bin", path, 0, &dst);
        const double t = seconds([&] {
            for (;;) {
                // n carries the wanted size in and the size actually read out, so it must be set
                // again on each turn. A short last block then writes just the bytes it holds, and
                // a read of nothing ends the loop.
                qlong n = kSpool;
                if (sysfile_read(src, &n, buffer.data()) != 0 || n <= 0)
                    break;
                sysfile_write(dst, &n, buffer.data());
            }
        });
        sysfile_close(dst);
        return t;
    };
    bool ours_first = true;
    for (auto _ : state) {
        filehandle src = nullptr;
        path_opensysfile("big.bin", path, &src, PATH_READ_PERM);
        double ours = 0, theirs = 0;
        if (ours_first) {
            ours = store(src);
            theirs = copy(src);
        } else {
            theirs = copy(src);
            // copy has just read src to its end, and store would find nothing there without this.
            sysfile_setpos(src, SYSFILE_FROMSTART, 0);
            ours = store(src);
        }
        ours_first = !ours_first;
        sysfile_close(src);
        pair.add(ours, theirs);
    }
}
// Both iteration counts, 6 and 2, are even, so each side goes first equally often.
BENCHMARK(BM_CollectiveAddFileHandle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qor::bench::sized(6, 2));

} // namespace
