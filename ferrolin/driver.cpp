// The ASIO driver arrives with its own work item.
namespace ferrolin {
int Placeholder() { return 0; }
}
