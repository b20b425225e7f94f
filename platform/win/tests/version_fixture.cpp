// A library that carries a version record and nothing else.
namespace version_fixture {
int Placeholder() { return 0; }
}
