/*
 * Hands out the process-wide downloader, which the first call makes.
 */
#include "audio/sound_download.h"

SoundDownload* SoundDownload::getInstance() {
    static SoundDownload* s_instance = new SoundDownload;
    return s_instance;
}
