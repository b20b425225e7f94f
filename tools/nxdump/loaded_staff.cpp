/*
 * Builds the score of the loaded stream once and hands the same staff to each later caller. The
 * attempt is marked before it starts, so a failed or impossible load is not repeated: later calls
 * return null at once, while ctx.loadError keeps the reason of a load that failed.
 */
#include <memory>

#include "engine/settings.h"
#include "layout/midi_staff.h"
#include "midi/load_problem.h"
#include "midi/midi_stream_ex.h"
#include "tools/nxdump/nxdump.h"

namespace nxdump {

std::string LoadFailure(const DumpContext& ctx, const CKMidiStaff& staff) {
    return "cannot load " + ctx.file + ": " +
           LoadProblemText(FailedBuildProblem(staff.loadProblem, ctx.stream->ReadDamage().track));
}

CKMidiStaff* LoadedStaff(DumpContext& ctx, const std::function<void(CKMidiStaff&)>& prepare) {
    if (ctx.staffTried) return ctx.staff.get();
    ctx.staffTried = true;
    if (!ctx.stream) return nullptr;
    auto staff = std::make_shared<CKMidiStaff>();
    staff->UseViewSettings(&notarix::Settings());
    staff->Initialize(1u);
    staff->buildCopiesOnLoad = true;  // the dumps read every track
    if (prepare) prepare(*staff);
    if (staff->LoadMidiStream(ctx.stream.get()) == 0) {
        ctx.loadError = LoadFailure(ctx, *staff);
        return nullptr;
    }
    ctx.staff = staff;
    return ctx.staff.get();
}

}  // namespace nxdump
