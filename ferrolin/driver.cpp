// Placeholder until the ASIO driver is built.
namespace ferrolin {
int Placeholder() { return 0; }
}
