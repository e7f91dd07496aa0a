// The web-view box's hot paths against plain work on the same data, side
// by side in each iteration ("ratio" is ours over the plain one's):
// a 1,024-part "qormessage:" text split and made atoms, against a plain
// std::string_view split into std::strings; and 10,000 title reports
// framed, sent through a socket pair and read back as messages, against
// the same bytes written and read raw.
#include "objects/web/jweb_program_url.h"
#include "platform/webview/webview_protocol.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string program_text() {
    std::string text;
    for (int i = 0; i < 1024; i++) {
        if (i)
            text += "/";
        text += i % 3 == 0 ? "name" + std::to_string(i) : i % 3 == 1 ? std::to_string(i) : std::to_string(i) + ".5";
    }
    return text;
}

std::vector<std::string> plain_split(std::string_view text) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t slash = text.find('/', at);
        const size_t end = slash == std::string_view::npos ? text.size() : slash;
        parts.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

void BM_ProgramUrlParts(benchmark::State &state) {
    const std::string text = program_text();
    qor::bench::RatioTimer timer(state, 1024, "part", "string_view_split");
    for (auto _ : state) {
        std::vector<atom> atoms;
        std::vector<std::string> plain;
        const double ours = qor::bench::seconds([&] { atoms = jweb_parts_atoms(text); });
        const double theirs = qor::bench::seconds([&] { plain = plain_split(text); });
        benchmark::DoNotOptimize(atoms.data());
        benchmark::DoNotOptimize(plain.data());
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_ProgramUrlParts)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Writes all of `bytes` to `fd`.
void write_all(int fd, const char *bytes, size_t size) {
    size_t at = 0;
    while (at < size) {
        const ssize_t n = ::write(fd, bytes + at, size - at);
        if (n <= 0)
            return;
        at += size_t(n);
    }
}

// `write` is handed one end of a socket pair on a thread of its own, as the
// helper writes, while `read` is handed the other until it says the stream
// ended.
template <class Write, class Read> void through_pair(Write write, Read read) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return;
    std::thread writer([&] {
        write(pair[0]);
        ::close(pair[0]);
    });
    while (read(pair[1])) {
    }
    writer.join();
    ::close(pair[1]);
}

void BM_TitleReports(benchmark::State &state) {
    const int reports = qor::bench::sized(10000, 500);
    qor::bench::RatioTimer timer(state, reports, "report", "raw_bytes");
    // The page's titles as the helper has them; the raw side sends the
    // frames' bytes ready-made and reads them in plain blocking reads.
    std::vector<qor::platform::WebviewMessage> titles_sent(static_cast<size_t>(reports));
    std::string raw;
    for (int i = 0; i < reports; i++) {
        titles_sent[size_t(i)].kind = qor::platform::WebviewKind::title;
        titles_sent[size_t(i)].text = "A page title of ordinary length, number " + std::to_string(i);
        qor::platform::webview_encode(titles_sent[size_t(i)], raw);
    }
    // Both ends keep their buffers from one stream to the next, as the
    // helper and the client do.
    std::string framed;
    qor::platform::WebviewReader reader;
    // The helper frames what it reports and writes as it goes, a batch at
    // a time.
    constexpr size_t kBatch = 1024;
    for (auto _ : state) {
        size_t titles = 0, bytes = 0;
        const double ours = qor::bench::seconds([&] {
            qor::platform::WebviewFrame m;
            through_pair(
                [&](int fd) {
                    for (size_t at = 0; at < titles_sent.size(); at += kBatch) {
                        framed.clear();
                        for (size_t i = at; i < std::min(at + kBatch, titles_sent.size()); i++)
                            qor::platform::webview_encode(titles_sent[i], framed);
                        write_all(fd, framed.data(), framed.size());
                    }
                },
                // As the client does once the socket is readable: take all
                // it holds.
                [&](int fd) {
                    const ssize_t n = reader.fill(fd);
                    while (reader.next(m))
                        titles += m.text.size() > 0;
                    return n != 0 && (n > 0 || errno == EAGAIN || errno == EINTR);
                });
        });
        const double theirs = qor::bench::seconds([&] {
            through_pair([&](int fd) { write_all(fd, raw.data(), raw.size()); },
                         [&](int fd) {
                             char buffer[65536];
                             const ssize_t n = ::read(fd, buffer, sizeof buffer);
                             bytes += n > 0 ? size_t(n) : 0;
                             return n > 0;
                         });
        });
        benchmark::DoNotOptimize(titles);
        benchmark::DoNotOptimize(bytes);
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_TitleReports)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
