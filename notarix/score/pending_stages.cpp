// Pipeline stages whose notation is not built yet: each leaves the note lines alone.
#include "score/base_track.h"

