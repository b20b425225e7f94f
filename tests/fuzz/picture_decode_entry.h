// The pictures' header reader and decoders as the fuzzer and the corpus replay drive them.
#ifndef TESTS_FUZZ_PICTURE_DECODE_ENTRY_H
#define TESTS_FUZZ_PICTURE_DECODE_ENTRY_H

#include <cstddef>
#include <cstdint>

// Reads the bytes' header whole and as they arrive in chunks of changing sizes (the two reads
// must agree), then decodes an accepted picture at a cover's size and whole, turned upright by
// its orientation; the picture made must have the size asked. Aborts on a broken invariant;
// returns 0.
int FuzzPictureDecode(const uint8_t* data, size_t size);

#endif
