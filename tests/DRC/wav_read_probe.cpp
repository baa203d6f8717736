// Reads one WAV file within a small address-space limit and prints the number
// of audio bytes read; a read that asks for more memory than the limit allows
// ends the process abnormally.
//   wav_read_probe <file> <limit in MiB>
// Under AddressSanitizer, whose shadow memory needs far more address space,
// the caller sets ASAN_OPTIONS=max_allocation_size_mb=<limit> instead, and the
// probe refuses to run without it.
#include "WavFile.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 64;
#if defined(__SANITIZE_ADDRESS__)
#define OVU_PROBE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OVU_PROBE_UNDER_ASAN 1
#endif
#endif
#ifdef OVU_PROBE_UNDER_ASAN
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string wanted = std::string("max_allocation_size_mb=") + argv[2];
    if (!options || !std::strstr(options, wanted.c_str()))
        return 66;
#else
    const rlim_t limit = rlim_t(std::strtoul(argv[2], nullptr, 10)) << 20;
    const rlimit rl { limit, limit };
    if (setrlimit(RLIMIT_AS, &rl) != 0)
        return 65;
#endif
    std::unique_ptr<WavAudio> wav = WavRead(argv[1]);
    if (!wav)
        return 1;
    std::printf("%llu\n", static_cast<unsigned long long>(wav->size_byte));
    return 0;
}
