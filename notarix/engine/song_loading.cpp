// Loading a song file, a read stream or a host event list into the engine: stream, staff, keys,
// channels, chord lines.
#include <filesystem>
#include <string>

#include "engine/host_event_list.h"
#include "engine/notarix_engine.h"
#include "engine/relayout.h"
#include "midi/midi_archive.h"
#include "midi/midi_file_stream.h"
#include "midi/midi_stream_ex.h"
#include "midi/midi_track.h"
#include "midi/text_encoding.h"
#include "platform/core/file_path.h"
#include "platform/core/file_replace.h"
#include "score/score_track.h"

namespace {

// "Song" of ".../Song.mid"; the whole name when it has no extension.
std::string FileTitle(const char16_t* path) {
    return std::filesystem::path(Utf16ToUtf8String(path)).stem().string();
}

template <typename Pred>
int CountTracks(const CMidiStream* stream, Pred pred) {
    int n = 0;
    for (const CMidiTrack* t = stream->Tracks().FirstTrack(); t != nullptr; t = t->nextTrack) {
        if (pred(*t)) ++n;
    }
    return n;
}

}  // namespace

// The result tells just whether the file opened; trouble while reading goes to the load problem
// and loadDamage_. FreeStream runs in both cases, so a failed open gives up the earlier stream
// too.
bool CNotarix::ReplaceStreamFromFile(const char16_t* path, int loadMode) {
    auto* file = new MidiFileStream();
    const bool opened = file->Open(path, MidiFileStream::kBinaryRead);
    FreeStream();
    loadDamage_ = {};
    if (opened) {
        stream_ = std::make_unique<CMidiStreamEx>();
        // Local to this block so that the archive is gone before the file it reads from is deleted
        // below.
        MidiArchive archive(file, 1, false);
        stream_->Load(&archive, loadMode);
        SetLoadProblem(stream_->ReadProblem());
        loadDamage_ = stream_->ReadDamage();
    } else {
        SetLoadProblem(OpenFileProblem(file->OpenError()));
    }
    MidiFileStream::Delete(file);
    return opened;
}

void CNotarix::SetLoadProblem(const LoadProblem& problem) {
    loadProblem_ = problem;
    loadProblemText_ = LoadProblemText(problem);
}

// Copes with a missing staff, which counts as an empty problem, and with a null stream, which
// counts as damage track 0.
void CNotarix::SetFailedLoadProblem(const CMidiStream* stream) {
    SetLoadProblem(FailedBuildProblem(staff_ ? staff_->loadProblem : LoadProblem{},
                                      stream != nullptr ? stream->ReadDamage().track : 0));
}

int CNotarix::SetMidiFile(const char16_t* path, int loadMode, bool withRecordTracks, int rapTrack) {
    if (path == nullptr) {
        SetLoadProblem(LoadProblem::Of(NX_LOAD_FILE_NOT_FOUND));
        return 0;
    }
    // BuildScore takes managerLock_ again while this lock is held, so the lock has to allow
    // re-entry by its own thread.
    ScopedLock lock(&managerLock_);
    if (!ReplaceStreamFromFile(path, loadMode)) return 0;
    return BuildScore(stream_.get(), withRecordTracks, rapTrack, FileTitle(path));
}

// Reads the whole file to answer, and leaves it in stream_ in place of the one before; the staff
// is not rebuilt.
bool CNotarix::HasRapTrack(const char16_t* path, int loadMode) {
    if (path == nullptr) {
        SetLoadProblem(LoadProblem::Of(NX_LOAD_FILE_NOT_FOUND));
        return false;
    }
    ScopedLock lock(&managerLock_);
    if (!ReplaceStreamFromFile(path, loadMode)) return false;
    return CountTracks(stream_.get(), [](const CMidiTrack& t) { return t.rap1; }) > 0;
}

// The stream stays the caller's: it is not stored in stream_. The empty title means no file name
// can stand in for a missing song title.
int CNotarix::SetMidiStream(CMidiStreamEx* stream, bool withRecordTracks, int rapTrack) {
    ScopedLock lock(&managerLock_);
    loadDamage_ = {};
    return BuildScore(stream, withRecordTracks, rapTrack, std::string());
}

int CNotarix::BuildScore(const CMidiStreamEx* stream, bool withRecordTracks, int rapTrack,
                         const std::string& fileTitle) {
    // Set ahead of the checks so that an early return already reports a problem; it is cleared
    // once the channels have been analysed.
    SetLoadProblem(LoadProblem::Of(NX_LOAD_NO_SONG));
    if (!staff_ || stream == nullptr) return 0;
    ScopedLock lock(&managerLock_);
    ForgetSongTracks();
    if (staff_->LoadSong(stream) == 0) {
        SetFailedLoadProblem(stream);
        return 0;
    }
    if (ScoreData* song = staff_->scoreData.get()) {
        // A staffBaseDenom of 16 is used as it is, while 0 or a negative value falls back to 32.
        song->baseDenominator = staffBaseDenom > 0 ? staffBaseDenom : 32;
        if (!song->songConventions && !song->title && !fileTitle.empty()) song->title = fileTitle;
    }
    songLoaded_ = 1;
    ComputeKeyInfo();
    if (AnalyzeChannels() != 1) {
        SetFailedLoadProblem(stream);
        return 0;
    }
    SetLoadProblem({});

    etudeCount_ = CountTracks(stream, [](const CMidiTrack& t) { return t.etude; });
    // One etude track selects mode 1 and two select mode 3. Three or more leave realTimeEditMode
    // alone, as does a song with none that is loaded with record tracks.
    if (etudeCount_ == 1) {
        realTimeEditMode = 1;
    } else if (etudeCount_ == 2) {
        realTimeEditMode = 3;
    }
    if (etudeCount_ > 0) staff_->etudeMark = true; else if (etudeCount_ == 0 && !withRecordTracks) {
        realTimeEditMode = 0;
        ApplyStaffViewMode(staffViewMode, false);
        staff_->keyMode = songInfo_.mode;
        staff_->songKey = songInfo_.songKey;
    }
    if (etudeCount_ > 0 || withRecordTracks) AddPracticeRecordTracks(stream);
    BuildChordLines(stream);
    // RelayoutAfterLoad takes the lock for itself. Under SetMidiFile or SetMidiStream their outer
    // lock still holds, so just this level is given up.
    lock.ScopedLockRelease();

    RelayoutAfterLoad();
    const bool rap1Named = CountTracks(stream, [](const CMidiTrack& t) { return t.rap1; }) > 0;
    hasRap1_ = (rap1Named || rapTrack != -1) ? 1 : 0;
    // A track marked rap1 wins over the caller's channel: with rapTrack 3 and a marked track, the
    // search runs with -1 and takes the staff's first rap track. If no track matches, hasRap1_ is
    // 1 while rap1Track_ stays null.
    if (rap1Named) rapTrack = -1;
    rap1Track_ = nullptr;
    if (hasRap1_) FindRap1Track(rapTrack);
    return 1;
}

int CNotarix::SetMidiEventList(const void* eventList, int count) {
    SetLoadProblem(LoadProblem::Of(NX_LOAD_NO_SONG));
    if (!staff_) return 0;
    ScopedLock lock(&managerLock_);
    HostEventList events;
    // Checked before anything is cleared, so an unreadable list leaves the earlier song on the
    // staff and changes just the load problem.
    if (!events.Read(static_cast<const MidiEventListInfo*>(eventList), count)) return 0;
    loadDamage_ = {};
    ForgetSongTracks();
    if (staff_->LoadSong(events.Source()) == 0) {
        SetFailedLoadProblem(nullptr);
        return 0;
    }
    SetLoadProblem({});
    songLoaded_ = 1;
    etudeCount_ = 0;
    hasRap1_ = 0;
    staff_->SelectDefaultTracks();
    RelayoutAfterLoad();
    return 1;
}

bool CNotarix::WriteReadSong(const char16_t* path) {
    ScopedLock lock(&managerLock_);
    if (path == nullptr || !stream_ || stream_->Tracks().TrackCount() == 0) return false;
    CMidiHeader& header = stream_->Header();
    const uint16_t named = header.trackCount;
    // The header may name a different number of tracks than were read. With 5 named and 3 present,
    // 3 is written, and the 5 is put back after Serialize so the loaded stream keeps what its file
    // said.
    header.trackCount = static_cast<uint16_t>(stream_->Tracks().TrackCount());
    MidiFileStream out;
    out.OpenMemoryWrite();
    {
        MidiArchive archive(&out, 0);
        stream_->Serialize(&archive, true);
    }
    header.trackCount = named;
    const std::vector<uint8_t>& bytes = out.Buffer();
    std::string error;
    // The song is complete in memory before the target is touched, so serializing never works on
    // the target file itself.
    return platform::ReplaceFileContents(platform::PathFromUtf16(path), bytes.data(), bytes.size(), &error);
}

void CNotarix::BuildWaitingCopies() {
    if (!staff_) return;
    ScopedLock lock(&managerLock_);
    staff_->BuildWaitingCopies();
}

// Needs a staff, which both callers check first, and must run before LoadSong so that nothing of
// the earlier song is carried into the new one.
void CNotarix::ForgetSongTracks() {
    staff_->ResetCurrentTracks();
    currentTime_ = 0;
    ClearRecordTrackSlots();
    // Record tracks belong to the song loaded for practice; a new load adds its own.
    staff_->recordTrackCount = 0;
    ResetNoteInput();
    partInfos_.clear();
    partTempoOffsets_.clear();
    FreeNoteLists();
    // Points at a track owned by staff_->tracks, so it must not outlast that track.
    rap1Track_ = nullptr;
    pianoStaves_ = {};
    staff_->baseDenominator = staffBaseDenom;
}

// Passing -1 asks the staff for its first rap track; otherwise the first track with that channel
// wins. Other negative values find nothing and leave rap1Track_ null.
int CNotarix::FindRap1Track(int channel) {
    rap1Track_ = nullptr;
    if (!staff_) return 0;
    if (channel == -1) {
        rap1Track_ = staff_->FirstRapTrack();
    } else if (channel >= 0 && channel < static_cast<int>(staff_->tracks.size())) {
        for (const auto& t : staff_->tracks) {
            if (t->channel == channel) {
                rap1Track_ = t.get();
                break;
            }
        }
    }
    return rap1Track_ != nullptr ? 1 : 0;
}

// Shared last step of BuildScore and SetMidiEventList, run once the staff holds the new song.
void CNotarix::RelayoutAfterLoad() {
    ScopedLock lock(&managerLock_);
    RelayoutWithViewSize();
    BuildPartInfos();
    FreeNoteLists();
}
