#include <cstdio>

// The driver installer arrives with its own work item.
int main() {
    std::puts("brannick: not built yet");
    return 0;
}
