// What the cast host has sent to its clients, as (setting name, value) pairs; an OpenMidi as
// ("OpenMidi", "number<TAB>title<TAB>composer").
#ifndef LUMETTO_TESTS_CAST_SENT_LOG_H
#define LUMETTO_TESTS_CAST_SENT_LOG_H

#include <string>
#include <utility>
#include <vector>

#include "cast/cast_manager.h"
#include "cast/cast_message.h"

// Records outgoing cast messages: the first call sets a tap on the shared CastManager, and each
// text the tap then gets is decoded and appended to one static list. Call it before the traffic of
// interest, as nothing sent earlier is captured.
inline std::vector<std::pair<std::string, std::string>>& castSent() {
    static std::vector<std::pair<std::string, std::string>> sent;
    static const bool tapped = [] {
        CastManager::instance()->setSentTap([](const std::string& text) {
            Json::Value body;
            const std::string type = parseCastMessage(text, &body);
            if (type == castmsg::kSimpleSetting) {
                // A body the reader cannot turn into a setting leaves no entry at all.
                if (auto setting = readSimpleSetting(body)) sent.push_back(*setting);
            } else if (type == castmsg::kOpenMidi) {
                if (auto open = readOpenMidi(body))
                    sent.emplace_back("OpenMidi", std::to_string(open->songNo) + "\t" + open->title + "\t" + open->composer);
            } else {
                sent.emplace_back(type.substr(castmsg::kPrefix.size()), text);
            }
        });
        return true;
    }();
    (void)tapped;
    return sent;
}

#endif
