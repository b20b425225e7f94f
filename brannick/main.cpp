#include <cstdio>

// Placeholder until the driver installer is built.
int main() {
    std::puts("brannick: not built yet");
    return 0;
}
