#include "cast/cast_manager.h"

int castMode = 0;

CastManager* CastManager::instance() {
    static CastManager* manager = new CastManager;
    return manager;
}

void CastManager::sendSimpleSetting(std::string name, int value) {
    sent_.emplace_back(std::move(name), std::to_string(value));
}

void CastManager::sendOpenMidi(int songNo, std::string title, std::string composer) {
    sent_.emplace_back("OpenMidi", std::to_string(songNo) + "\t" + title + "\t" + composer);
}
