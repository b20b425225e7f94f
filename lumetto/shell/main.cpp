#include <cstdio>

// The Qt application shell arrives with its own work item.
int main() {
    std::puts("lumetto: the application shell is not built yet");
    return 0;
}
