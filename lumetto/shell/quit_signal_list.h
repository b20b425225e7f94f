// The signals that quit the program as closing its window does.
#ifndef LUMETTO_SHELL_QUIT_SIGNAL_LIST_H
#define LUMETTO_SHELL_QUIT_SIGNAL_LIST_H

#include <csignal>

inline constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

#endif
