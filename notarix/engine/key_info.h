// Parsing of the song's "KEY" marker and the semitone steps from the song's tonic.
#ifndef NOTARIX_ENGINE_KEY_INFO_H
#define NOTARIX_ENGINE_KEY_INFO_H

#include <string>

struct KeyInfo;

namespace notarix {

// "KEY O:C M:A W:E": song key after "O" (or "="), male after "M", female after "W"; a name
// ending in "m" is minor. False when the text does not begin with "KEY".
bool ParseKeyMarker(const std::string& text, KeyInfo* keys);
// Shortest step from the tonic to the target pitch class; a tritone goes up when the target is above.
int GenderDelta(int tonic, int target);
// Fills maleDelta and femaleDelta from mode and the three key signatures.
void ComputeKeySteps(KeyInfo* keys);

}  // namespace notarix

#endif
