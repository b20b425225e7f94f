// The whole print road as nxprint takes it: load, print layout, every print page and the PDF.
#ifndef TESTS_FUZZ_PRINT_PDF_ENTRY_H
#define TESTS_FUZZ_PRINT_PDF_ENTRY_H

#include <cstddef>
#include <cstdint>

// Starts the engine when none runs and prints the bytes as a song file to a PDF in a temporary
// file: the piano staves or every note track, in piano mode or not, as the input's size picks.
// Aborts on a broken contract (a printed song without a whole PDF); returns 0.
int FuzzPrintPdf(const uint8_t* data, size_t size);

#endif
