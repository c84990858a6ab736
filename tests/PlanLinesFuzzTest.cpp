// Seeded fuzzing of the GPX and GeoJSON readers of planned lines: byte mutations of files the program
// wrote, and their structure with wrong types, huge numbers, deep nesting and long strings. Every input
// must either give lines (each of two finite points, no more than the limit) or be refused with a
// message; none may crash. LOVREMINA_FUZZ_SEED picks the seed (else the clock); LOVREMINA_FUZZ_INPUTS
// the number of inputs (20,000 unless set: GDAL opens each as a file).

#include "JsonMutations.h"
#include "OgrExchange.h"

#include "support/FuzzSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::vector<TExchangeLine> RandomLines(std::mt19937_64& random, std::size_t count, bool degrees) {
    std::uniform_real_distribution<double> x(degrees ? 38.0 : 400000.0, degrees ? 40.0 : 420000.0);
    std::uniform_real_distribution<double> y(degrees ? 55.0 : 6200000.0, degrees ? 57.0 : 6220000.0);
    std::vector<TExchangeLine> lines;
    for (std::size_t i = 0; i < count; ++i) {
        lines.push_back({std::int32_t(i * 2 + 1),
                         "Галс " + std::to_string(i * 2 + 1),
                         {{x(random), y(random)}, {x(random), y(random)}}});
    }
    return lines;
}

std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream all;
    all << file.rdbuf();
    return all.str();
}

} // namespace

TEST(PlanLinesFuzz, EveryInputGivesLinesOrIsRefusedWithAMessage) {
    const std::uint64_t seed = FuzzSeed();
    const long inputs = FuzzInputs(20000);
    std::mt19937_64 random(seed);

    char folder[] = "/tmp/lovremina-lines-fuzz-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::vector<std::string> seeds;
    for (const std::size_t count : {1, 3, 12}) {
        for (const TVectorFormat format : {TVectorFormat::Gpx, TVectorFormat::GeoJson}) {
            const bool gpx = format == TVectorFormat::Gpx;
            const std::string path =
                std::string(folder) + "/seed" + std::to_string(seeds.size()) + (gpx ? ".gpx" : ".geojson");
            const std::vector<TExchangeLine> lines = RandomLines(random, count, gpx);
            ASSERT_EQ(WritePlannedLines(path, format, lines, gpx ? "EPSG:4326" : "EPSG:32637"), "");
            seeds.push_back(FileBytes(path));
            std::remove(path.c_str());
            // What was written reads back, line for line.
            const TLinesReading back = ReadPlannedLinesFromBytes(seeds.back(), "EPSG:32637");
            ASSERT_EQ(back.problem, "") << "seed " << seed;
            ASSERT_EQ(back.lines.size(), count);
            EXPECT_EQ(back.degrees, gpx);
            EXPECT_EQ(back.lines.back().number, lines.back().number);
            EXPECT_NEAR(back.lines.back().points[1].x, lines.back().points[1].x, gpx ? 1e-9 : 1e-6);
        }
    }
    rmdir(folder);

    long read = 0;
    long refused = 0;
    for (long i = 0; i < inputs; ++i) {
        const std::string input = Mutated(random, seeds);
        const TLinesReading reading = ReadPlannedLinesFromBytes(input, i % 2 == 0 ? "EPSG:32637" : "");
        if (reading.problem.empty()) {
            ++read;
            ASSERT_FALSE(reading.lines.empty()) << "seed " << seed << ", input " << i;
            ASSERT_LE(reading.lines.size(), kLinesLimit) << "seed " << seed << ", input " << i;
            for (const TExchangeLine& line : reading.lines) {
                ASSERT_EQ(line.points.size(), 2U) << "seed " << seed << ", input " << i;
                for (const TExchangePoint& p : line.points) {
                    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y))
                        << "seed " << seed << ", input " << i;
                }
            }
        } else {
            ++refused;
            ASSERT_TRUE(reading.lines.empty()) << "seed " << seed << ", input " << i;
        }
    }
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
    std::printf(
        "fuzz plan lines (GPX, GeoJSON): %ld inputs (%ld read, %ld refused with a message), seed %llu: no "
        "crash, none without an answer\n",
        inputs, read, refused, static_cast<unsigned long long>(seed));
}
