#pragma once
// The dynamics code writes its few messages as plain lines on standard output.

// printf-style; flushed at once so the lines interleave with other output.
void DrcPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
