#include <cstdio>

// Placeholder until the Qt application shell is built.
int main() {
    std::puts("lumetto: the application shell is not built yet");
    return 0;
}
