// The number conversions and record framing against their baselines from
// the standard library, run side by side; the end prints each one's time
// as a ratio to its baseline.
#include "crd2f01/numbers/number_read.hpp"
#include "crd2f01/numbers/number_write.hpp"
#include "crd2f01/records/record_framing.hpp"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace crd2f01;

// Realistic coordinate fields: D-exponent layout, 10 decimals, in 20
// columns, with a few other spellings mixed in.
std::vector<std::string> coordinate_fields(char letter)
{
    // The seed is fixed, so each run times the same fields, and the D and E tables hold the same
    // numbers in the same order.
    std::mt19937_64 rng(42);
    std::vector<std::string> fields;
    for (int i = 0; i < 4096; ++i) {
        // The remainder runs from 0 to 1999999, so v lies between about -1003.01 and 1003.01 and
        // both signs occur.
        const double v = (static_cast<double>(rng() % 2000000) - 1e6) / 997.0;
        char text[64];
        // One field in eight (i = 7, 15, 23 and so on, 512 of the 4096) has no exponent.
        if (i % 8 == 7) {
            std::snprintf(text, sizeof text, "%20.6f", v); // plain fixed spelling
        } else {
            std::snprintf(text, sizeof text, "%20.9E", v);
        }
        std::string field = text;
        // The fixed spelling has no E, so find() gives npos and the field stays as printed.
        if (const auto e = field.find('E'); e != std::string::npos) {
            field[e] = letter;
        }
        // Both formats pad to at least 20 characters, so the subtraction cannot go below zero; the
        // last 20 are kept.
        fields.push_back(field.substr(field.size() - 20));
    }
    return fields;
}

const std::vector<std::string>& d_fields()
{
    // Built at the first call and kept until the program ends, so the reference stays valid. The
    // benchmarks call this before their timed loops, which keeps the building out of the measured
    // time.
    static const auto fields = coordinate_fields('D');
    return fields;
}
const std::vector<std::string>& e_fields()
{
    static const auto fields = coordinate_fields('E'); // the same numbers, spelt for the C library
    return fields;
}

void exponent_field(benchmark::State& state)
{
    const auto& fields = d_fields();
    std::size_t i = 0;
    for (auto _ : state) {
        // 4095 is 4096 - 1, so the mask walks the whole table and wraps: index 4095 is followed by
        // 0. It must change with the table's size, which has to stay a power of two. DoNotOptimize
        // keeps the compiler from dropping a result that nothing uses.
        benchmark::DoNotOptimize(read_exponent_field(fields[i++ & 4095], 10));
    }
}
BENCHMARK(exponent_field);

void exponent_baseline_strtod(benchmark::State& state)
{
    const auto& fields = e_fields();
    std::size_t i = 0;
    for (auto _ : state) {
        // strtod skips the leading blanks itself and needs the terminating null, hence c_str(). It
        // does not take D as an exponent letter, so it is given the E table.
        benchmark::DoNotOptimize(std::strtod(fields[i++ & 4095].c_str(), nullptr));
    }
}
BENCHMARK(exponent_baseline_strtod);

void exponent_baseline_from_chars(benchmark::State& state)
{
    const auto& fields = e_fields();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& f = fields[i++ & 4095];
        // from_chars does not skip blanks, so the first other character is looked for here, inside
        // the timed loop, as part of the cost of reading a padded field.
        const char* begin = f.data() + f.find_first_not_of(' ');
        double v = 0;
        std::from_chars(begin, f.data() + f.size(), v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(exponent_baseline_from_chars);

const std::vector<double>& values()
{
    static const auto v = [] {
        std::mt19937_64 rng(7);
        std::vector<double> out;
        for (int i = 0; i < 4096; ++i) {
            // The quotient lies within about 2006.02 either way, and the factor from bohr to
            // angstrom brings it within about 1061.54.
            out.push_back((static_cast<double>(rng() % 4000000) - 2e6) / 997.0 * 0.529177188873291015625);
        }
        return out;
    }();
    return v;
}

void fixed_field(benchmark::State& state)
{
    const auto& v = values();
    // Ten characters match the width of "%10.5f" in the snprintf baseline; the array is not used
    // as a C string here.
    char field[10];
    std::size_t i = 0;
    for (auto _ : state) {
        write_fixed_field(v[i++ & 4095], 5, field);
        benchmark::DoNotOptimize(field);
    }
}
BENCHMARK(fixed_field);

void fixed_baseline_snprintf(benchmark::State& state)
{
    const auto& v = values();
    char field[32];
    std::size_t i = 0;
    for (auto _ : state) {
        // Ten is only a minimum width: a value such as -1061.53899 takes eleven characters and the
        // null, for which the larger array has room.
        std::snprintf(field, sizeof field, "%10.5f", v[i++ & 4095]);
        benchmark::DoNotOptimize(field);
    }
}
BENCHMARK(fixed_baseline_snprintf);

void fixed_baseline_to_chars(benchmark::State& state)
{
    const auto& v = values();
    char field[32];
    std::size_t i = 0;
    for (auto _ : state) {
        // to_chars writes neither padding nor a terminating null, so this baseline does less than
        // filling a ten-column field. Its returned end pointer and error code are what is kept
        // alive.
        benchmark::DoNotOptimize(
            std::to_chars(field, field + sizeof field, v[i++ & 4095], std::chars_format::fixed, 5));
    }
}
BENCHMARK(fixed_baseline_to_chars);

// A 999-atom source held in memory, served in 16384-byte blocks.
const std::string& source_text()
{
    static const std::string text = [] {
        std::string s;
        const auto& fields = d_fields();
        for (int i = 0; i < 999; ++i) {
            // Each record is 3 x 20 + 5 characters and a line end, 66 bytes, so the text has 999 x
            // 66 = 65934 bytes: more than four blocks of 16384 (65536), so the reading has to
            // refill its buffer.
            s += fields[i % 4096] + fields[(i + 1) % 4096] + fields[(i + 2) % 4096] + "    1\n";
        }
        return s;
    }();
    return text;
}

void framing(benchmark::State& state)
{
    const std::string& text = source_text();
    // Both buffers are allocated once, outside the timed loop; the block size equals that of the
    // line-end baseline, so the two stay comparable.
    std::vector<char> buffer(16384);
    std::vector<char> record(RECORD_LENGTH);
    for (auto _ : state) {
        // A new view and a new reader in each iteration start again at the first byte of the text.
        os::ByteView source(text);
        ReadAhead read_ahead(source, buffer);
        // The empty body is intended: next_record() does the work, each record replaces the one
        // before it, and the first outcome other than a record ends the pass.
        while (read_ahead.next_record(record).outcome == ReadAhead::Outcome::record) {
        }
        benchmark::DoNotOptimize(record.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(framing);

// The floor: the same blocks copied in, and only the line ends found.
void framing_baseline_line_ends(benchmark::State& state)
{
    const std::string& text = source_text();
    std::vector<char> buffer(16384);
    for (auto _ : state) {
        os::ByteView source(text);
        std::size_t lines = 0;
        for (;;) {
            const auto block = source.read(buffer);
            // A count of zero is the end of the source.
            if (block.count == 0) {
                break;
            }
            const char* p = buffer.data();
            const char* end = p + block.count;
            // The search goes on one past each line end. When that was the block's last byte, p
            // equals end, memchr gets length 0 and returns null. A line that spans two blocks
            // counts once, in the block that holds its '\n'.
            while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) !=
                   nullptr) {
                ++lines;
                ++p;
            }
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(framing_baseline_line_ends);

// Keeps each run's time so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The median of the repetitions when there are several.
        for (const Run& run : runs) {
            // The bare function name, without the suffixes of a full run name, is what Finalize()
            // looks up.
            const std::string name = run.run_name.function_name;
            // Of the aggregates only the median is kept; the mean and the deviations are passed
            // over. Once a name has its median, a single repetition no longer replaces it. Without
            // aggregates, the last repetition reported stands.
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    times_[name] = run.GetAdjustedRealTime();
                    medians_[name] = true;
                }
            } else if (!medians_[name]) {
                times_[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nratios of time to the baseline (below 1: faster than the baseline)\n");
        // The goals are only printed beside the ratios; nothing compares them or changes the exit
        // status.
        ratio("exponent_field", "exponent_baseline_strtod", "<= 1.0");
        ratio("exponent_field", "exponent_baseline_from_chars", "");
        ratio("fixed_field", "fixed_baseline_snprintf", "<= 0.5");
        ratio("fixed_field", "fixed_baseline_to_chars", "");
        ratio("framing", "framing_baseline_line_ends", "<= 2.0 (at least half the speed)");
    }

private:
    void ratio(const std::string& name, const std::string& baseline, const char* goal)
    {
        // A benchmark that a filter left out has no time, and its ratios are skipped. count() is
        // tested first because operator[] would add an entry. Times of 80 and 100 print 0.800.
        if (times_.count(name) && times_.count(baseline) && times_[baseline] > 0) {
            std::printf("  %-16s / %-30s %6.3f  %s\n", name.c_str(), baseline.c_str(),
                        times_[name] / times_[baseline], goal);
        }
    }
    std::map<std::string, double> times_;
    std::map<std::string, bool> medians_;
};

} // namespace

int main(int argc, char** argv)
{
    // Five repetitions by default, so that each ratio is one of medians.
    std::vector<char*> args(argv, argv + argc);
    // Writable arrays, because the argument list holds char* and not const char*; they live in
    // main, so the pointers stay valid throughout the run.
    char repetitions[] = "--benchmark_repetitions=5";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    // Any argument of the caller's turns off both defaults, so a lone filter runs without the five
    // repetitions.
    if (argc == 1) {
        args.push_back(repetitions);
        args.push_back(aggregates);
    }
    argc = static_cast<int>(args.size());
    // Taken after the last push_back, which may have moved the vector's storage.
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
