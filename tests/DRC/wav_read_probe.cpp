// Reads one WAV file within a small address-space limit and prints the number
// of audio bytes read; a read that asks for more memory than the limit allows
// ends the process abnormally.
//   wav_read_probe <file> <limit in MiB>
#include "WavFile.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 64;
    const rlim_t limit = rlim_t(std::strtoul(argv[2], nullptr, 10)) << 20;
    const rlimit rl { limit, limit };
    if (setrlimit(RLIMIT_AS, &rl) != 0)
        return 65;
    std::unique_ptr<WavAudio> wav = WavRead(argv[1]);
    if (!wav)
        return 1;
    std::printf("%llu\n", static_cast<unsigned long long>(wav->size_byte));
    return 0;
}
