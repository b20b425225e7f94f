// The casting side the staff settings talk to. Until casting exists the manager only keeps
// what it was asked to send.
#ifndef LUMETTO_CAST_CAST_MANAGER_H
#define LUMETTO_CAST_CAST_MANAGER_H

#include <string>
#include <utility>
#include <vector>

// 0 no casting, 1 this device is the cast host, 2 a cast client.
extern int castMode;

class CastManager {
public:
    static CastManager* instance();

    // Queues a SimpleSetting message (name, value as "%d") for the connected clients.
    void sendSimpleSetting(std::string name, int value);
    // Queues an OpenMidi message (song number, title and composer as UTF-8) for the clients.
    void sendOpenMidi(int songNo, std::string title, std::string composer);

    // Every message queued so far: name and value text.
    const std::vector<std::pair<std::string, std::string>>& sentSettings() const { return sent_; }
    void clearSentSettings() { sent_.clear(); }

private:
    CastManager() = default;
    std::vector<std::pair<std::string, std::string>> sent_;
};

#endif
