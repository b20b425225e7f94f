// Process-wide engine values: they live outside the engine object and survive its end.
#ifndef NOTARIX_ENGINE_SETTINGS_H
#define NOTARIX_ENGINE_SETTINGS_H

#include <string>

#include "score/view_settings.h"

namespace notarix {

// The one set of process-wide values; the engine points its staff and lists at it.
ViewSettings& Settings();

// Puts every process-wide value back to its start value (for tests).
void ResetSettings();

// Longest face name kept, in bytes.
constexpr size_t kMaxFaceBytes = 259;

// Stores a face name cut to kMaxFaceBytes at a UTF-8 character boundary.
void StoreFaceName(std::string& slot, const std::string& face);

}  // namespace notarix

#endif
