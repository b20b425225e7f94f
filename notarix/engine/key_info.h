// Semitone steps from the song's tonic to the male and female keys.
#ifndef NOTARIX_ENGINE_KEY_INFO_H
#define NOTARIX_ENGINE_KEY_INFO_H

struct KeyInfo;

namespace notarix {

// Shortest step from the tonic to the target pitch class; a tritone goes up when the target is above.
int GenderDelta(int tonic, int target);
// Fills maleDelta and femaleDelta from mode and the three key signatures.
void ComputeKeySteps(KeyInfo* keys);

}  // namespace notarix

#endif
