// The buffered stream reading a 10 MB file one byte at a time with
// toolfile_getc, against getc on a stdio stream over the same file.
#include "bench_ratio.h"
#include "bench_smoke.h"

#include "qor/object.h"
#include "qor/path.h"
#include "qor/sysfile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using qor::bench::seconds;

const size_t kFileBytes = qor::bench::sized<size_t>(10 * 1000 * 1000, 100 * 1000);

// A folder with the file, made once and removed when the run ends.
struct BigFile {
    std::string folder, full;
    int16_t path = 0;
    BigFile() {
        char name[] = "/tmp/qor_toolfile_bench_XXXXXX";
        // mkdtemp writes the final name over the X's, so the template has to be a writable array.
        if (!mkdtemp(name))
            std::abort();
        folder = name;
        full = folder + "/big";
        std::string bytes(kFileBytes, 0);
        // As 31 is odd, any 256 consecutive bytes take every value once. Byte 8 is already 8 * 31
        // + 7 = 255, so a reader that confuses 0xFF with end of file stops early and fails the
        // count check.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 31 + 7);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before anything reads it.
        std::ofstream(full, std::ios::binary) << bytes;
        if (path_frompathname(folder.c_str(), &path, nullptr) != 0)
            std::abort();
    }
    ~BigFile() {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which would end the program
        // from a destructor.
        std::filesystem::remove_all(folder, ignored);
    }
};

const BigFile &big_file() {
    // Built on the first call, outside the timed spans, and destroyed at normal program exit.
    static const BigFile f;
    return f;
}

void BM_ToolfileGetc(benchmark::State &state) {
    const BigFile &f = big_file();
    qor::bench::RatioTimer timer(state, double(kFileBytes) / 1e6, "MB", "stdio");
    for (auto _ : state) {
        qlong sum = 0, n = 0;
        // Opening and closing are timed on both sides.
        double ours = seconds([&] {
            toolfile *t = toolfile_new("big", f.path, 0);
            for (qlong c; (c = toolfile_getc(t)) >= 0; ++n)
                sum += c;
            freeobject(t);
        });
        long theirs_sum = 0, m = 0;
        double theirs = seconds([&] {
            FILE *in = std::fopen(f.full.c_str(), "rb");
            for (int c; (c = getc(in)) != EOF; ++m)
                theirs_sum += c;
            std::fclose(in);
        });
        // Both readers must deliver every byte with equal sums, or the timing would compare
        // different work.
        if (n != qlong(kFileBytes) || m != long(kFileBytes) || sum != theirs_sum)
            std::abort();
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_ToolfileGetc)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qor::bench::sized(5, 1));

} // namespace
