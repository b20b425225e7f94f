// Placeholder until the ASIO driver is built.
namespace dravik {
int Placeholder() { return 0; }
}
