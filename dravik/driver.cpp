// The ASIO driver arrives with its own work item.
namespace dravik {
int Placeholder() { return 0; }
}
