// Stands in for the other vendor's driver files that the installer carries; nothing here runs.
namespace dummy_driver {
int Placeholder() { return 0; }
}
