// Debug output: silent unless NOTARIX_DEBUG is set (1 = standard error, else a file to append to).
#ifndef NOTARIX_MIDI_DEBUG_TRACE_H
#define NOTARIX_MIDI_DEBUG_TRACE_H

void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// While a hook is set, every line (with its CR LF) goes to it instead of the sink.
using DebugTraceHook = void (*)(const char* line, void* user);
void SetDebugTraceHook(DebugTraceHook hook, void* user);

#endif
