// Keeps dravik_core non-empty until the driver's sources land.
namespace dravik {
int CorePending() { return 0; }
}
