// The cast message reader as the fuzzer and the corpus replay drive it.
#ifndef TESTS_FUZZ_CAST_MESSAGE_ENTRY_H
#define TESTS_FUZZ_CAST_MESSAGE_ENTRY_H

#include <cstddef>
#include <cstdint>

// Reads the bytes as one message text (a datagram's) and as the frames of a connection; reads
// each message as its type says, checks the numbers' ranges and that writing the numbers back
// reads the same. Aborts on a broken invariant; returns 0.
int FuzzCastMessage(const uint8_t* data, size_t size);

#endif
