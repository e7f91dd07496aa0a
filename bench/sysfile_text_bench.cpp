// Reading a 10 MB text file with its line breaks made line feeds (text
// flag 0x1: breaks converted, the encoding guessed, a byte-order mark
// removed) against a plain read of the same file into new memory.
#include "qor/path.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const qlong kSize = qor::bench::sized<qlong>(10 * 1024 * 1024, 100 * 1024);

// Patcher-like JSON lines, some ending in CR LF, with a little non-ASCII
// text, until the file holds 10 MB.
const std::string &bench_folder() {
    static const std::string *const folder = new std::string([] {
        char name[] = "/tmp/qor_text_bench_XXXXXX";
        std::string made = mkdtemp(name) ? fs::canonical(name).string() : std::string("/tmp");
        std::ofstream out(made + "/patch.txt", std::ios::binary);
        qlong written = 0;
        for (int i = 0; written < kSize; ++i) {
            std::string line = "\t\t\t\t\t\"box\" : { \"id\" : \"obj-" + std::to_string(i) +
                               "\", \"maxclass\" : \"newobj\", \"text\" : \"caf\xC3\xA9 " +
                               std::to_string(i * 7) + "\" },";
            line += i % 5 ? "\n" : "\r\n";
            if (written + qlong(line.size()) > kSize)
                line.resize(size_t(kSize - written));
            out << line;
            written += qlong(line.size());
        }
        std::atexit([] { fs::remove_all(bench_folder()); });
        return made;
    }());
    return *folder;
}

handle read_plain(int16_t path) {
    filehandle fh = nullptr;
    path_opensysfile("patch.txt", path, &fh, PATH_READ_PERM);
    qlong size = 0;
    sysfile_geteof(fh, &size);
    handle h = sysmem_newhandle(size);
    sysfile_read(fh, &size, *h);
    sysfile_close(fh);
    return h;
}

handle read_text(int16_t path) {
    filehandle fh = nullptr;
    path_opensysfile("patch.txt", path, &fh, PATH_READ_PERM);
    handle h = sysmem_newhandle(0);
    sysfile_readtextfile(fh, h, 0, SYSFILE_TEXT_LINEFEEDS);
    sysfile_close(fh);
    return h;
}

void BM_ReadTextFileVsPlainRead(benchmark::State &state) {
    int16_t path = 0;
    path_frompathname(bench_folder().c_str(), &path, nullptr);
    sysmem_freehandle(read_plain(path)); // in the page cache for both
    qor::bench::RatioTimer pair(state, double(kSize) / 1e6, "MB", "plain_read");
    for (auto _ : state) {
        handle text = nullptr, plain = nullptr;
        double ours = qor::bench::seconds([&] { text = read_text(path); });
        double theirs = qor::bench::seconds([&] { plain = read_plain(path); });
        benchmark::DoNotOptimize(*text);
        benchmark::DoNotOptimize(*plain);
        sysmem_freehandle(text);
        sysmem_freehandle(plain);
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_ReadTextFileVsPlainRead)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
