// Score PDF printing; the entry points arrive with the PDF writer.
namespace quillon {
int Placeholder() { return 0; }
}
