// Printer: the print images embedded in the library, by resource number.
#include "quillon/png_resources.h"

namespace quillon {

const PngResource* FindPngResource(int id) {
    for (const PngResource& resource : kPngResources)
        if (resource.id == id) return &resource;
    return nullptr;
}

}  // namespace quillon
