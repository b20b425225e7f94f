// The module's version record, empty until `winver stamp` fills it in after the link.
#include "platform/win/version_record.h"

extern "C" __attribute__((used, section(".winver"), visibility("hidden")))
const unsigned char winplat_version_record[winplat::kVersionRecordSize] = {'W', 'I', 'N', 'V', 'E', 'R', '1'};
