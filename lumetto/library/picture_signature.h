// The first bytes of the two picture formats the pages take: a picture is told by them alone,
// whatever its name or the type it is served as.
#ifndef LUMETTO_LIBRARY_PICTURE_SIGNATURE_H
#define LUMETTO_LIBRARY_PICTURE_SIGNATURE_H

inline constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
inline constexpr char kJpegSignature[] = "\xff\xd8\xff";

#endif
