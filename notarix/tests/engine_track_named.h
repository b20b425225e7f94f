// The index of the loaded song's track with a name, for tests that choose tracks by name.
#ifndef NOTARIX_TESTS_ENGINE_TRACK_NAMED_H
#define NOTARIX_TESTS_ENGINE_TRACK_NAMED_H

#include <gtest/gtest.h>

#include <string>

#include "engine/notarix_engine.h"
#include "score/score_track.h"

inline int EngineTrackNamed(const std::string& name) {
    const auto& tracks = notarix::Engine()->Staff()->tracks;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i] && tracks[i]->name && *tracks[i]->name == name) return static_cast<int>(i);
    ADD_FAILURE() << "no track " << name;
    return 0;
}

#endif
