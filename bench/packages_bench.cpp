// Packages against the layers beneath them, in one run: the folders of a
// name in 300 enabled packages against copying 300 path ids into a list,
// and building the table over 300 package folders against reading their
// 300 "package-info.json" files alone; installing a large package archive
// against the toolkit's unpacking of it.
#include "files/files_entries.h"
#include "projects/archive/qorzlib.h"
#include "projects/packages/package_table.h"
#include "projects/projects_entries.h"

#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/fileformat.h"
#include "qor/linklist.h"
#include "qor/object.h"
#include "qor/packages.h"
#include "qor/path.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const int kPackages = qor::bench::sized(300, 30);

const std::string &bench_root() {
    static const std::string *const root = new std::string([] {
        char name[] = "/tmp/qor_packages_bench_XXXXXX";
        std::string r = mkdtemp(name) ? fs::canonical(name).string() : std::string("/tmp");
        std::atexit([] { fs::remove_all(bench_root()); });
        return r;
    }());
    return *root;
}

// A root of kPackages packages, each with its information and an
// "externals" folder; the root's id and the info folders' ids.
int16_t package_root(std::vector<int16_t> &folders) {
    static int16_t root = 0;
    static std::vector<int16_t> made;
    if (!root) {
        fileformat_init();
        const std::string top = bench_root() + "/packages";
        for (int i = 0; i < kPackages; i++) {
            const std::string name = "Package_" + std::to_string(i);
            fs::create_directories(top + "/" + name + "/externals");
            fs::create_directories(top + "/" + name + "/help");
            std::ofstream(top + "/" + name + "/package-info.json")
                << "{ \"name\" : \"" << name << "\", \"version\" : \"1.0." << i << "\", "
                << "\"os\" : { \"macintosh\" : { \"platform\" : [ \"x64\" ] } } }";
        }
        path_frompathname((top + "/").c_str(), &root, nullptr);
        for (int i = 0; i < kPackages; i++) {
            int16_t id = 0;
            path_getpath(root, ("Package_" + std::to_string(i)).c_str(), &id);
            made.push_back(id);
        }
        qor::packages::reset();
        qor::packages::use_roots(root, 0, 0);
        packages_path_build();
        // The last table built goes with the run, as the program's quit takes it.
        std::atexit([] { qor::packages::reset_table(); });
    }
    folders = made;
    return root;
}

void BM_PackageSubpathsVsListCopy(benchmark::State &state) {
    std::vector<int16_t> folders;
    package_root(folders);
    qor::bench::RatioTimer pair(state, kPackages, "folder", "list_copy");
    size_t found = 0;
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            linklist *l = packages_createsubpathlist("externals", 0);
            found = size_t(linklist_getsize(l));
            object_free(l);
        });
        const double theirs = qor::bench::seconds([&] {
            linklist *l = linklist_new();
            linklist_flags(l, LINKLIST_DATA);
            for (int16_t id : folders)
                linklist_append(l, reinterpret_cast<void *>(intptr_t(id)));
            benchmark::DoNotOptimize(linklist_getsize(l));
            object_free(l);
        });
        pair.add(ours, theirs);
    }
    if (found != size_t(kPackages))
        state.SkipWithError("not every package's folder was answered");
}
BENCHMARK(BM_PackageSubpathsVsListCopy)->UseManualTime();

void BM_PackageTableBuildVsInfoReads(benchmark::State &state) {
    std::vector<int16_t> folders;
    package_root(folders);
    qor::bench::RatioTimer pair(state, kPackages, "package", "info_reads");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([] { packages_path_build(); });
        const double theirs = qor::bench::seconds([&] {
            for (int16_t id : folders) {
                dictionary *d = nullptr;
                dictionary_read("package-info.json", id, &d);
                object_free(d);
            }
        });
        pair.add(ours, theirs);
    }
    if (qor::packages::table().size() < size_t(kPackages))
        state.SkipWithError("the table lost packages");
}
BENCHMARK(BM_PackageTableBuildVsInfoReads)->UseManualTime()->Unit(benchmark::kMillisecond);

// Installing a package archive of 2,000 files, 20 MB in all (made once per
// run), against the toolkit's own unpacking of it into a fresh folder.
const int kArchiveFiles = qor::bench::sized(2000, 50);

const std::string &big_archive() {
    static const std::string *const made = new std::string([] {
        const std::string source = bench_root() + "/source/Big";
        // Bytes that do not compress, so that the archive is 20 MB too.
        std::string block(10 * 1024, ' ');
        uint32_t seed = 12345;
        for (int i = 0; i < kArchiveFiles; i++) {
            const std::string folder = source + "/patchers/group_" + std::to_string(i / 100);
            fs::create_directories(folder);
            for (char &c : block)
                c = char((seed = seed * 1664525u + 1013904223u) >> 24);
            std::ofstream(folder + "/file_" + std::to_string(i) + ".bin", std::ios::binary) << block;
        }
        std::ofstream(source + "/package-info.json") << R"({"name": "Big", "version": "1.0.0"})";
        const std::string archive = bench_root() + "/big.qorpack";
        std::string why;
        qor::archive::build(source, archive, why);
        fs::remove_all(bench_root() + "/source");
        return archive;
    }());
    return *made;
}

void BM_PackageInstallVsUncompress(benchmark::State &state) {
    const std::string archive = big_archive();
    const std::string installation = bench_root() + "/Packages", plain = bench_root() + "/plain";
    fs::create_directories(installation);
    int16_t where = 0, folder = 0;
    path_frompathname((bench_root() + "/").c_str(), &where, nullptr);
    path_frompathname((installation + "/").c_str(), &folder, nullptr);
    qor::packages::reset();
    qor::packages::use_roots(0, 0, folder);
    packages_path_build();
    qor::bench::RatioTimer pair(state, kArchiveFiles, "file", "uncompress");
    qlong answer = 0;
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] { answer = packages_unpack("big.qorpack", where, 1, 0); });
        const double theirs = qor::bench::seconds([&] {
            juce::ZipFile zip{juce::File(juce::String::fromUTF8(archive.c_str()))};
            zip.uncompressTo(juce::File(juce::String::fromUTF8(plain.c_str())), true);
        });
        pair.add(ours, theirs);
        // Each round starts from nothing installed, as the first install does.
        fs::remove_all(installation + "/Big");
        fs::remove_all(plain);
        packages_path_build();
        if (answer != 0)
            break;
    }
    packages_enablepackage_internal("Big", -1, 0); // the package preferences as they were
    qor::packages::reset();
    if (answer != 0)
        state.SkipWithError("the package was not installed");
}
BENCHMARK(BM_PackageInstallVsUncompress)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
