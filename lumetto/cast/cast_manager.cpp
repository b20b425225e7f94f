#include "cast/cast_manager.h"

int castMode = 0;

CastManager* CastManager::instance() {
    static CastManager* manager = new CastManager;
    return manager;
}

void CastManager::sendSimpleSetting(std::string name, int value) {
    sent_.emplace_back(std::move(name), std::to_string(value));
}
