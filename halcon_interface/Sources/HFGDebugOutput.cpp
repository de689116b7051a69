#include "HFGDebugOutput.h"

#include <unistd.h>

#include <cstring>

void HFGDebugOutput(const char* text) {
    // One write, so that texts of several threads do not interleave.
    const size_t length = std::strlen(text);
    size_t written = 0;
    while (written < length) {
        const ssize_t n = write(STDERR_FILENO, text + written, length - written);
        if (n <= 0) {
            return;
        }
        written += static_cast<size_t>(n);
    }
}
