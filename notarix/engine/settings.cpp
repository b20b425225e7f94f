// Engine: the process-wide engine values that outlive the engine object, and their reset.
#include "engine/settings.h"

namespace notarix {

ViewSettings& Settings() {
    static ViewSettings settings;
    return settings;
}

void ResetSettings() { Settings() = ViewSettings(); }

void StoreFaceName(std::string& slot, const std::string& face) {
    size_t end = face.size() < kMaxFaceBytes ? face.size() : kMaxFaceBytes;
    if (end < face.size()) {
        // Step back over continuation bytes so no character is split.
        while (end > 0 && (static_cast<unsigned char>(face[end]) & 0xC0) == 0x80) --end;
    }
    slot.assign(face, 0, end);
}

}  // namespace notarix
