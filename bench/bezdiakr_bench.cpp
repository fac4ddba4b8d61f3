// BEZDIAKR throughput on about 8 MB of lines of each kind of text, beside a plain copy of each
// line, glibc iconv to ASCII//TRANSLIT, and the literal (quadratic) scan.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <clocale>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_ratios.h"
#include "bezdiakr.h"
#include "support/literal_scan.h"

namespace {

// Measures BEZDIAKR's speed on generated text against a plain copy, iconv and the literal scan.
// During static initialization registerAll builds all the inputs once and registers a benchmark
// for each pairing of text and transform. Main then runs them, and the reporter stores each time
// under its benchmark name. After that printRatios looks the times up by name, so a name changed
// at registration must be changed there too. The benchmarks hold pointers into the shared inputs,
// which therefore must not move or change after registration.
constexpr std::size_t kInputBytes = 8u << 20;

const std::vector<std::string> kAscii = {
    "The quick brown fox jumps over the lazy dog.",
    "Invoice 2024/117 was paid on 12.03.2024.",
    "Please keep this record until the end of the year.",
    "Customer: John Smith, Main Street 12,",
    "Total amount due: 1 250.00 EUR including VAT.",
    "Delivery by courier, two parcels.",
};
const std::vector<std::string> kCzech = {
    "Příliš žluťoučký kůň úpěl ďábelské ódy.",
    "Faktura č. 2024/117 byla uhrazena dne 12. 3.",
    "Odběratel: Jiří Novák, Třída Míru 12, Brno.",
    "Dodání kurýrem, dvě zásilky, účtováno zvlášť.",
    "Celková částka k úhradě činí 1 250,00 Kč včetně DPH.",
    "Děkujeme za Vaši objednávku.",
};
// These sentences hold hard and soft signs (Съешь, объём), so they reach the removal rules as well
// as the one-letter and two-letter ones.
const std::vector<std::string> kRussian = {
    "Съешь же ещё этих мягких французских булок, да выпей чаю.",
    "Счёт № 2024/117 оплачен двенадцатого марта.",
    "Покупатель: Иван Петров, улица Мира, дом 12.",
    "Доставка курьером, две посылки, объём небольшой.",
    "Итого к оплате: 1 250,00 рублей с НДС.",
    "Благодарим вас за заказ и ждём снова.",
};

// Lines of 40 to 160 bytes made of whole sentences, about kInputBytes in all.
std::vector<std::string> prose(const std::vector<const std::vector<std::string>*>& languages) {
    // The fixed seed gives each call the same sequence, so successive runs of one build time
    // identical lines.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> length(40, 160);
    std::vector<std::string> lines;
    std::size_t total = 0;
    while (total < kInputBytes) {
        std::string line;
        // The target is a floor: whole sentences are added until it is reached, so no letter is
        // cut in half and a line may end longer than its target.
        const auto target = static_cast<std::size_t>(length(rng));
        while (line.size() < target) {
            // The language is drawn anew for each sentence, so a line of the mixed text can switch
            // between scripts.
            const auto& sentences = *languages[rng() % languages.size()];
            if (!line.empty()) line += ' ';
            line += sentences[rng() % sentences.size()];
        }
        // Counted before the move below, after which the line's size is unspecified.
        total += line.size();
        lines.push_back(std::move(line));
    }
    return lines;
}

// Lines of bytes biased towards lead bytes, stray continuation bytes and signs.
std::vector<std::string> malformed() {
    // Random joins matter here: C3 followed by A9 forms é by chance, and D0, ь, B0 forms a new
    // pair once the sign is removed. BEZDIAKR then puts D0 back in front of B0 and reads the two
    // as а, giving "a".
    static const std::string pieces[] = {"\xC3", "\xC4", "\xD0", "\xD1", "\xA9", "\x8A", "\xB0",
                                         "ь",    "ъ",    "č",    "ж",    "a",    " ",    "\xFF"};
    std::mt19937 rng(11);
    std::vector<std::string> lines;
    std::size_t total = 0;
    while (total < kInputBytes) {
        std::string line;
        const std::size_t target = 40 + rng() % 120;
        while (line.size() < target) line += pieces[rng() % std::size(pieces)];
        total += line.size();
        lines.push_back(std::move(line));
    }
    return lines;
}

// One line of nothing but removals, the worst case for a scan that restarts after each. A sign
// takes two bytes, so an odd `bytes` yields one byte less.
std::string softSigns(std::size_t bytes) {
    std::string line;
    line.reserve(bytes);
    while (line.size() + 2 <= bytes) line += "ь";
    return line;
}

std::size_t totalBytes(const std::vector<std::string>& lines) {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.size();
    return n;
}

// Runs `transform` on each line, a new string per line, as the program meets them.
template <std::string (*transform)(std::string)>
void runEachLine(benchmark::State& state, const std::vector<std::string>* lines) {
    // The by-value argument makes the copy part of the timed work, as is freeing the result;
    // runCopy pays both too, so the gap between them is the transliteration itself.
    for (auto _ : state) {
        for (const std::string& line : *lines) {
            std::string result = transform(line);
            benchmark::DoNotOptimize(result.data());
        }
    }
    // Throughput counts input bytes, so transforms that shorten the text stay comparable.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(*lines)));
}

// Returning the parameter moves it, so a call costs one copy, the one made for the argument.
std::string plainCopy(std::string line) { return line; }

constexpr auto runCopy = runEachLine<plainCopy>;
constexpr auto runBezdiakr = runEachLine<conversion::BEZDIAKR>;
constexpr auto runLiteral = runEachLine<testsupport::literalScan>;

void runIconv(benchmark::State& state, const std::vector<std::string>* lines) {
    iconv_t cd = iconv_open("ASCII//TRANSLIT", "UTF-8");
    // iconv_open reports failure as -1 cast to the handle type, not as null.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // The reporter ignores runs with an error, so secondsOf gives 0 and the ratios that need
        // this time are not printed.
        state.SkipWithError("iconv_open failed");
        return;
    }
    // Kept outside the loops so that its capacity is reused from line to line.
    std::string out;
    for (auto _ : state) {
        for (const std::string& line : *lines) {
            // Leaves room for letters that expand: a line of 60 bytes gets 256.
            out.resize(line.size() * 4 + 16);
            char* in = const_cast<char*>(line.data());
            std::size_t inLeft = line.size();
            char* o = out.data();
            std::size_t outLeft = out.size();
            // Puts the descriptor back in its initial state, so nothing carries over from the line
            // before.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            while (inLeft > 0) {
                // On failure iconv leaves `in` at the sequence it stopped on, so the loop can step
                // one byte and resume from there.
                if (iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<std::size_t>(-1)) break;
                ++in;  // skip what iconv cannot take, as a transliteration must go on
                --inLeft;
            }
            benchmark::DoNotOptimize(o);
        }
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes(*lines)));
}

// Each text is about 8 MB and the whole set about 49 MB. The sign inputs are vectors of one line,
// so the same runEachLine serves them.
struct Inputs {
    std::vector<std::string> ascii = prose({&kAscii});
    std::vector<std::string> czech = prose({&kCzech});
    std::vector<std::string> russian = prose({&kRussian});
    std::vector<std::string> mix = prose({&kAscii, &kCzech, &kRussian});
    std::vector<std::string> bad = malformed();
    std::vector<std::string> signs = {softSigns(kInputBytes)};
    std::vector<std::string> signs64k = {softSigns(64u << 10)};
    std::vector<std::string> signs256k = {softSigns(256u << 10)};
    std::vector<std::string> signs1m = {softSigns(1u << 20)};
};

// Built on the first call, which comes from registerAll; the sentence lists must stay defined
// above `registered`, since they are initialized in that order.
const Inputs& inputs() {
    static const Inputs all;
    return all;
}

int registerAll() {
    // glibc chooses its transliterations by LC_CTYPE, so this has to happen before runIconv
    // converts anything.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const Inputs& in = inputs();
    const std::pair<const char*, const std::vector<std::string>*> texts[] = {
        {"ascii", &in.ascii}, {"czech", &in.czech},   {"russian", &in.russian},
        {"mix", &in.mix},     {"malformed", &in.bad},
    };
    for (const auto& [name, lines] : texts) {
        const std::string n = name;
        benchmark::RegisterBenchmark(("copy/" + n).c_str(), runCopy, lines);
        benchmark::RegisterBenchmark(("bezdiakr/" + n).c_str(), runBezdiakr, lines);
        benchmark::RegisterBenchmark(("iconv/" + n).c_str(), runIconv, lines);
    }
    // At the full 8 MB only BEZDIAKR runs; the literal scan gets the three smaller sizes, as its
    // time grows with the square of the length.
    benchmark::RegisterBenchmark("bezdiakr/softsigns", runBezdiakr, &in.signs);
    const std::pair<const char*, const std::vector<std::string>*> growth[] = {
        {"64K", &in.signs64k}, {"256K", &in.signs256k}, {"1M", &in.signs1m}};
    for (const auto& [size, lines] : growth) {
        benchmark::RegisterBenchmark((std::string("bezdiakr/softsigns/") + size).c_str(),
                                     runBezdiakr, lines);
        // A fixed count of one stops the library from repeating a slow scan, and it adds
        // "/iterations:1" to the name, which the lookups in printRatios must carry.
        benchmark::RegisterBenchmark((std::string("literal/softsigns/") + size).c_str(), runLiteral,
                                     lines)
            ->Iterations(1);
    }
    return 0;
}
// Exists for its initializer, which registers the benchmarks before main starts.
const int registered = registerAll();

void printRatios() {
    using benchratios::printRatio;
    // A target of 10 asks for at least a tenfold gain: 50 ms against 4 ms prints 12.50x and is
    // met.
    printRatio("Czech: iconv time / BEZDIAKR time", "iconv/czech", "bezdiakr/czech", 10);
    printRatio("Russian: iconv time / BEZDIAKR time", "iconv/russian", "bezdiakr/russian", 10);
    printRatio("Mix: iconv time / BEZDIAKR time", "iconv/mix", "bezdiakr/mix", 10);
    // With a copy time of 4 ms, BEZDIAKR may take up to 5 ms and still reach 0.8.
    printRatio("ASCII: copy time / BEZDIAKR time (its share of copy speed)", "copy/ascii",
               "bezdiakr/ascii", 0.8);
    // Here lower is better: the ratio may be at most 1.5, which shows that removals keep the scan
    // linear.
    printRatio("8 MB soft signs time / 8 MB Russian prose time", "bezdiakr/softsigns",
               "bezdiakr/russian", 1.5, false);
    const double t64 = benchratios::secondsOf("literal/softsigns/64K/iterations:1");
    const double t256 = benchratios::secondsOf("literal/softsigns/256K/iterations:1");
    const double t1m = benchratios::secondsOf("literal/softsigns/1M/iterations:1");
    // Guards the divisions below and drops the growth table when a filter left one of the sizes
    // out.
    if (t64 > 0 && t256 > 0 && t1m > 0) {
        std::printf("  literal scan on soft signs, x4 input a step (linear 4x, quadratic 16x):\n");
        std::printf("    64K %.3f s, 256K %.3f s (%.1fx), 1M %.3f s (%.1fx)\n", t64, t256,
                    t256 / t64, t1m, t1m / t256);
        std::printf("    BEZDIAKR on the same 1M line: %.2fx faster than the literal scan\n",
                    t1m / benchratios::secondsOf("bezdiakr/softsigns/1M"));
    }
}
// The list lives in a function-local static, so it exists whichever file's initializer adds to it
// first.
const benchratios::RegisterPrinter printer(printRatios);

}  // namespace
