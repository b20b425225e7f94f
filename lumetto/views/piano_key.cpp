/*
 * Links keys and holders in both directions: a holder lists its keys, a key lists its holders, and
 * only the last release brings the key up.
 */
#include "views/piano_key.h"

#include "views/piano.h"

void PianoKey::press(PianoKeyHolder* holder, int velocity) {
    holders_.append(holder);
    owner_->update();
    if (velocity == kLocalVelocity) owner_->sendKeyNote(keyNo_, 0);
}

void PianoKey::release(PianoKeyHolder* holder, int velocity) {
    if (!holders_.removeOne(holder) || !holders_.isEmpty()) return;
    owner_->update();
    if (velocity == kLocalVelocity) owner_->sendKeyNote(keyNo_, 1);
}

void PianoKeyHolder::press(PianoKey* key, int velocity) {
    // One entry per key keeps presses and releases paired.
    if (keys_.contains(key)) return;
    key->press(this, velocity);
    keys_.append(key);
}

void PianoKeyHolder::releaseAll(int velocity) {
    for (PianoKey* key : keys_) key->release(this, velocity);
    keys_.clear();
}
