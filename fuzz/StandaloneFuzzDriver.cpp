// Runs a libFuzzer-style target without libFuzzer: first every file of the
// regression corpus given on the command line (files or folders), then a number
// of pseudo-random inputs from a fixed seed, so a ctest run is repeatable.
// Inputs are random chunks mixed with mutated corpus entries. Under
// -DOVU_SANITIZE=ON the target runs with AddressSanitizer and UBSan.
//
//   fuzz_x [--runs N] [--seed S] [--max-len L] [corpus...]

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void CollectCorpus(const std::filesystem::path& path, std::vector<std::vector<uint8_t>>& corpus)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        for (const auto& entry : fs::recursive_directory_iterator(path, ec)) {
            if (entry.is_regular_file())
                corpus.push_back(ReadFile(entry.path()));
        }
    } else if (fs::is_regular_file(path, ec)) {
        corpus.push_back(ReadFile(path));
    }
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long runs = 20000;
    unsigned long seed = 1;
    size_t maxLen = 4096;
    std::vector<std::vector<uint8_t>> corpus;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--max-len") && i + 1 < argc)
            maxLen = std::strtoul(argv[++i], nullptr, 10);
        else
            CollectCorpus(argv[i], corpus);
    }

    for (const auto& input : corpus)
        LLVMFuzzerTestOneInput(input.data(), input.size());

    std::mt19937_64 rng(seed);
    std::vector<uint8_t> input;
    for (unsigned long run = 0; run < runs; ++run) {
        if (!corpus.empty() && rng() % 2 == 0) {
            // Mutate a corpus entry: flip, insert, erase or truncate a few bytes.
            input = corpus[rng() % corpus.size()];
            const int edits = 1 + int(rng() % 8);
            for (int e = 0; e < edits; ++e) {
                const size_t pos = input.empty() ? 0 : rng() % input.size();
                switch (rng() % 4) {
                case 0:
                    if (!input.empty())
                        input[pos] ^= uint8_t(1u << (rng() % 8));
                    break;
                case 1:
                    input.insert(input.begin() + long(pos), uint8_t(rng()));
                    break;
                case 2:
                    if (!input.empty())
                        input.erase(input.begin() + long(pos));
                    break;
                default:
                    input.resize(pos);
                    break;
                }
            }
        } else {
            input.resize(rng() % (maxLen + 1));
            for (auto& byte : input)
                byte = uint8_t(rng());
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu corpus inputs and %lu generated inputs ran without a crash\n", corpus.size(), runs);
    return 0;
}
