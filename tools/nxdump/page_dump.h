// The page options of nxdump: a screen page's drawing records and play positions.
#ifndef TOOLS_NXDUMP_PAGE_DUMP_H
#define TOOLS_NXDUMP_PAGE_DUMP_H

#include <json/json.h>

class CKMidiStaff;

namespace nxdump {

// True when --page, --page-at, --part or --pos was given.
bool PageWanted();
// Draws the chosen page of the laid-out staff into root["page"] and root["pos"].
void DumpPage(CKMidiStaff& staff, bool print, Json::Value* root);

}  // namespace nxdump

#endif
