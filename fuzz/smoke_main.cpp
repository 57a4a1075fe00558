// Replays the seed files of a fuzz target and then a fixed number of pseudo-random inputs
// derived from them, so that the normal test run catches a crash on the parsing paths
// without the cost of a real fuzzing session (scripts/fuzz does that).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Every file in the folder, as bytes.
std::vector<std::vector<uint8_t>> readSeeds(const char* folder) {
    std::vector<std::vector<uint8_t>> seeds;
    if (!std::filesystem::is_directory(folder)) return seeds;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        std::ifstream f(e.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    return seeds;
}

// One random edit: overwrite, insert or erase a byte, or cut the input short.
void mutate(std::vector<uint8_t>& buf, std::mt19937& rng) {
    switch (rng() % 4) {
    case 0:
        if (!buf.empty()) buf[rng() % buf.size()] = static_cast<uint8_t>(rng());
        break;
    case 1:
        buf.insert(buf.begin() + static_cast<long>(buf.empty() ? 0 : rng() % buf.size()),
                   static_cast<uint8_t>(rng()));
        break;
    case 2:
        if (!buf.empty()) buf.erase(buf.begin() + static_cast<long>(rng() % buf.size()));
        break;
    case 3:
        if (!buf.empty()) buf.resize(rng() % buf.size());
        break;
    }
}

} // namespace

int main(int argc, char** argv) {
    const long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    std::vector<std::vector<uint8_t>> seeds;
    if (argc > 2) seeds = readSeeds(argv[2]);
    for (const auto& s : seeds)
        LLVMFuzzerTestOneInput(s.data(), s.size());
    if (seeds.empty()) seeds.push_back({});

    std::mt19937 rng(12345);
    std::vector<uint8_t> buf;
    for (long i = 0; i < iterations; ++i) {
        buf = seeds[rng() % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < edits; ++k)
            mutate(buf, rng);
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::printf("smoke: %zu seeds, %ld random inputs, no crash\n", seeds.size(), iterations);
    return 0;
}
