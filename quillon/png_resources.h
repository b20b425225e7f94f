// The print images embedded in the library, by their resource number.
#ifndef QUILLON_PNG_RESOURCES_H
#define QUILLON_PNG_RESOURCES_H

#include <cstddef>

namespace quillon {

extern const unsigned char kLogoPng[];
extern const size_t kLogoPngSize;
extern const unsigned char kSaxOriginalPng[];
extern const size_t kSaxOriginalPngSize;
extern const unsigned char kSaxAltoPng[];
extern const size_t kSaxAltoPngSize;
extern const unsigned char kSaxTenorPng[];
extern const size_t kSaxTenorPngSize;
extern const unsigned char kWatermarkPng[];
extern const size_t kWatermarkPngSize;

enum PngResourceId {
    kPngLogo = 102,
    kPngSaxAlto = 103,
    kPngSaxOriginal = 104,
    kPngSaxTenor = 105,
    kPngWatermark = 106,
};

struct PngResource {
    int id;
    const char* fileName;  // in the images folder
    const unsigned char* bytes;
    const size_t* size;
};

constexpr int kPngResourceCount = 5;

// In the order the images folder receives them: the logo first, then the piano-mode extras.
constexpr PngResource kPngResources[kPngResourceCount] = {
    {kPngLogo, "logo.png", kLogoPng, &kLogoPngSize},
    {kPngSaxOriginal, "sax_original.png", kSaxOriginalPng, &kSaxOriginalPngSize},
    {kPngSaxAlto, "sax_alto.png", kSaxAltoPng, &kSaxAltoPngSize},
    {kPngSaxTenor, "sax_tenor.png", kSaxTenorPng, &kSaxTenorPngSize},
    {kPngWatermark, "watermark.png", kWatermarkPng, &kWatermarkPngSize},
};

// The resource of that number; null when there is none.
const PngResource* FindPngResource(int id);

}  // namespace quillon

#endif
