// Exported entry points of the driver library; filled in as the COM server is built.
namespace dravik {
int EntryPointsPending() { return 0; }
}
