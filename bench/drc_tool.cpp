// The dynamics pass as one process per run, for bench/run-all.sh, which times
// it next to a comparable sox chain on the same file:
//
//   drc_tool IN.wav OUT.wav [TYPE]    reads IN, runs the pass with parameter
//                                     set TYPE (default 2, the RX55's), writes OUT
//
// Exit status 0 when OUT was written.

#include "DrcChain.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: drc_tool IN.wav OUT.wav [TYPE]\n");
        return 2;
    }
    DrcControl control;
    control.type = argc == 4 ? std::atoi(argv[3]) : 2;
    return DrcProcessFile(argv[1], argv[2], control) ? 0 : 1;
}
