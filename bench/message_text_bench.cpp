// Message text: 1 MB of generated message text lexed into atoms, and the
// atoms written back as message text, each in MB/s (1 MB rather than 10
// keeps the sanitizer smoke run of every benchmark short; the speeds do
// not depend on the size). Every iteration times
// the lexer (or writer) and a plain tokeniser built on strtoll and strtod
// (or a plain printf writer) over the same data side by side; "ratio" is
// our time over the plain one's.
#include "core/text/atom_parse.h"
#include "core/text/atom_text.h"
#include "qor/symbol.h"

#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const size_t kTextBytes = qor::bench::sized<size_t>(1024 * 1024, 16 * 1024);

template <class F> double seconds(F &&f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Messages as patches hold them: selectors and names from a small
// vocabulary, integers, floats, quoted texts, arguments and separators.
// Each token comes with the blank after it and the kind it was drawn as.
struct Piece {
    unsigned kind;
    std::string text;
};

const std::vector<Piece> &message_pieces() {
    static const std::vector<Piece> pieces = [] {
        static const char *const words[] = {"set",    "bang",  "int",  "float", "list",
                                            "append", "clear", "pack", "route", "metro",
                                            "line",   "send",  "dict", "gain~", "freq"};
        std::vector<Piece> out;
        size_t bytes = 0;
        unsigned state = 12345;
        auto next = [&state] { return state = state * 1103515245u + 12345u; };
        char piece[64];
        while (bytes < kTextBytes) {
            unsigned r = next() >> 8;
            std::string t;
            switch (r % 10) {
            case 0:
            case 1:
            case 2:
                t += words[(r >> 4) % 15];
                break;
            case 3:
            case 4:
                std::snprintf(piece, sizeof piece, "%d", static_cast<int>((r >> 4) % 100000) - 500);
                t += piece;
                break;
            case 5:
            case 6:
                std::snprintf(piece, sizeof piece, "%.3f", ((r >> 4) % 1000000) / 997.0);
                t += piece;
                break;
            case 7:
                t += (r >> 4) % 2 ? "\"two words\"" : "$1";
                break;
            case 8:
                t += ";";
                break;
            default:
                t += (r >> 4) % 2 ? "," : "0x1F";
                break;
            }
            t += (r >> 12) % 16 ? " " : "\n";
            bytes += t.size();
            out.push_back({r % 10, std::move(t)});
        }
        return out;
    }();
    return pieces;
}

std::string joined(const std::vector<Piece> &pieces) {
    std::string t;
    t.reserve(kTextBytes + 64);
    for (const Piece &p : pieces)
        t += p.text;
    return t;
}

const std::string &message_text() {
    static const std::string text = joined(message_pieces());
    return text;
}

// The same tokens, each kind in one run: what the lexer does when the
// processor can foresee the next token's kind.
const std::string &message_text_grouped() {
    static const std::string text = [] {
        std::vector<Piece> pieces = message_pieces();
        std::stable_sort(pieces.begin(), pieces.end(),
                         [](const Piece &a, const Piece &b) { return a.kind < b.kind; });
        return joined(pieces);
    }();
    return text;
}

void lex_all(const std::string &text, std::vector<atom> &out, char *token) {
    out.clear();
    size_t pos = 0;
    atom a;
    while (qor::lex_atom(text.data(), text.size(), pos, a, 0, token, ATOMTEXT_TOKEN_SIZE))
        out.push_back(a);
}

inline bool plain_separator(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == ';' || c == ',';
}

// The comparison: tokens cut at blanks and separators, then read with
// strtoll, else strtod, else interned as symbols. No quotes, escapes or
// arguments.
void plain_tokenise(const std::string &text, std::vector<atom> &out, char *token) {
    out.clear();
    const char *p = text.data(), *end = p + text.size();
    atom a;
    while (p < end) {
        if (*p == ';' || *p == ',') {
            a.a_type = *p == ';' ? ATOM_SEMI : ATOM_COMMA;
            a.a_w.w_long = 0;
            out.push_back(a);
            ++p;
            continue;
        }
        if (plain_separator(*p)) {
            ++p;
            continue;
        }
        const char *start = p;
        while (p < end && !plain_separator(*p))
            ++p;
        size_t n = static_cast<size_t>(p - start);
        std::memcpy(token, start, n);
        token[n] = 0;
        char *stop;
        long long l = std::strtoll(token, &stop, 10);
        if (stop == token + n) {
            atom_setlong(&a, l);
        } else {
            double d = std::strtod(token, &stop);
            if (stop == token + n)
                atom_setfloat(&a, d);
            else
                atom_setsym(&a, gensym(token));
        }
        out.push_back(a);
    }
}

void write_all(const std::vector<atom> &atoms, std::string &out, char *piece) {
    out.clear();
    for (const atom &a : atoms) {
        switch (a.a_type) {
        case ATOM_LONG:
            std::snprintf(piece, 32, "%lld", static_cast<long long>(a.a_w.w_long));
            break;
        case ATOM_FLOAT:
            qor::float_written(a.a_w.w_float, piece, 400);
            break;
        case ATOM_SYM:
            qor::symbol_written(a.a_w.w_sym->name, 0, piece, ATOMTEXT_WRITE_MAX + 3);
            break;
        case ATOM_DOLLAR:
            std::snprintf(piece, 32, "$%lld", static_cast<long long>(a.a_w.w_long));
            break;
        case ATOM_DOLLSYM:
            qor::dollsym_written(a.a_w.w_sym->name, 0, piece, ATOMTEXT_WRITE_MAX + 3);
            break;
        default:
            piece[0] = a.a_type == ATOM_SEMI ? ';' : ',';
            piece[1] = 0;
            break;
        }
        out += piece;
        out += ' ';
    }
}

// The comparison: printf forms with no escaping, quoting or tidying.
void plain_write(const std::vector<atom> &atoms, std::string &out, char *piece) {
    out.clear();
    for (const atom &a : atoms) {
        switch (a.a_type) {
        case ATOM_LONG:
            std::snprintf(piece, 32, "%lld", static_cast<long long>(a.a_w.w_long));
            break;
        case ATOM_FLOAT:
            std::snprintf(piece, 400, "%f", a.a_w.w_float);
            break;
        case ATOM_SYM:
        case ATOM_DOLLSYM:
            std::snprintf(piece, ATOMTEXT_WRITE_MAX + 3, "%s", a.a_w.w_sym->name);
            break;
        default:
            std::snprintf(piece, 32, "%c", a.a_type == ATOM_SEMI ? ';' : ',');
            break;
        }
        out += piece;
        out += ' ';
    }
}

// Reports our time to the framework, and both speeds and their ratio.
class Pair {
public:
    explicit Pair(benchmark::State &s) : state(s) {}
    void add(double mine, double plain, size_t bytes_mine, size_t bytes_plain) {
        ours += mine;
        theirs += plain;
        our_bytes += static_cast<double>(bytes_mine);
        their_bytes += static_cast<double>(bytes_plain);
        state.SetIterationTime(mine);
    }
    ~Pair() {
        if (ours == 0 || theirs == 0)
            return;
        state.counters["MB_per_s"] = our_bytes / ours / 1e6;
        state.counters["plain_MB_per_s"] = their_bytes / theirs / 1e6;
        state.counters["ratio"] = ours / theirs;
    }
    Pair(const Pair &) = delete;
    Pair &operator=(const Pair &) = delete;

private:
    benchmark::State &state;
    double ours = 0, theirs = 0, our_bytes = 0, their_bytes = 0;
};

void BM_MessageTextLex(benchmark::State &state) {
    const std::string &text = message_text();
    std::vector<char> token(ATOMTEXT_TOKEN_SIZE);
    std::vector<atom> atoms, plain;
    atoms.reserve(text.size() / 3);
    plain.reserve(text.size() / 3);
    Pair pair(state);
    for (auto _ : state) {
        double mine = seconds([&] { lex_all(text, atoms, token.data()); });
        double other = seconds([&] { plain_tokenise(text, plain, token.data()); });
        benchmark::DoNotOptimize(atoms.data());
        benchmark::DoNotOptimize(plain.data());
        pair.add(mine, other, text.size(), text.size());
    }
    state.counters["atoms"] = static_cast<double>(atoms.size());
}
BENCHMARK(BM_MessageTextLex)->UseManualTime()->Unit(benchmark::kMillisecond);

// The lexer over the mixed text against the lexer over the same tokens
// grouped by kind; "ratio" is mixed time over grouped time, the cost of
// tokens of unforeseeable kinds.
void BM_MessageTextLexMixedOverGrouped(benchmark::State &state) {
    const std::string &mixed = message_text();
    const std::string &grouped = message_text_grouped();
    std::vector<char> token(ATOMTEXT_TOKEN_SIZE);
    std::vector<atom> atoms, other;
    atoms.reserve(mixed.size() / 3);
    other.reserve(mixed.size() / 3);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        double mine = seconds([&] { lex_all(mixed, atoms, token.data()); });
        double sorted = seconds([&] { lex_all(grouped, other, token.data()); });
        benchmark::DoNotOptimize(atoms.data());
        benchmark::DoNotOptimize(other.data());
        state.SetIterationTime(mine);
        ours += mine;
        theirs += sorted;
    }
    if (ours > 0 && theirs > 0) {
        double n = static_cast<double>(state.iterations()) * static_cast<double>(atoms.size());
        state.counters["mixed_ns_per_atom"] = ours * 1e9 / n;
        state.counters["grouped_ns_per_atom"] = theirs * 1e9 / n;
        state.counters["grouped_MB_per_s"] =
            static_cast<double>(state.iterations()) * static_cast<double>(grouped.size()) / theirs / 1e6;
        state.counters["ratio"] = ours / theirs;
    }
}
BENCHMARK(BM_MessageTextLexMixedOverGrouped)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MessageTextWrite(benchmark::State &state) {
    const std::string &text = message_text();
    std::vector<char> token(ATOMTEXT_TOKEN_SIZE), piece(ATOMTEXT_WRITE_MAX + 3);
    std::vector<atom> atoms;
    lex_all(text, atoms, token.data());
    std::string out, plain;
    out.reserve(text.size() * 2);
    plain.reserve(text.size() * 2);
    Pair pair(state);
    for (auto _ : state) {
        double mine = seconds([&] { write_all(atoms, out, piece.data()); });
        double other = seconds([&] { plain_write(atoms, plain, piece.data()); });
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(plain.data());
        pair.add(mine, other, out.size(), plain.size());
    }
}
BENCHMARK(BM_MessageTextWrite)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
