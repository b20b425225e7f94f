/*
 * Keeps a private copy of the engine's instrument records and the lookups built over it. A build
 * copies the records first and then walks them once, filling the code map, the name list, the
 * per-program lists and the drum list with positions in that copy. Those positions hold for one
 * build only, so everything is cleared and refilled together. The lookups answer out-of-range
 * requests with null, a fixed text or an empty list.
 */
#include "audio/sound_lib.h"

#include <map>

// The position is the General MIDI program number counted from 0, so the order must not change: 0
// is Acoustic Grand Piano and 40 is Violin.
const char* const GeneralMidiProgramNames[kGeneralMidiPrograms + 1] = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
    "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavi",
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone", "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ", "Reed Organ", "Accordion", "Harmonica",
    "Tango Accordion",
    "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
    "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar harmonics",
    "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass", "Slap Bass 1",
    "Slap Bass 2", "Synth Bass 1", "Synth Bass 2",
    "Violin", "Viola", "Cello", "Contrabass", "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp",
    "Timpani",
    "String Ensemble 1", "String Ensemble 2", "SynthStrings 1", "SynthStrings 2", "Choir Aahs", "Voice Oohs",
    "Synth Voice", "Orchestra Hit",
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet", "French Horn", "Brass Section", "SynthBrass 1",
    "SynthBrass 2",
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon", "Clarinet",
    "Piccolo", "Flute", "Recorder", "Pan Flute", "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)", "Lead 5 (charang)",
    "Lead 6 (voice)", "Lead 7 (fifths)", "Lead 8 (bass + lead)",
    "Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (polysynth)", "Pad 4 (choir)", "Pad 5 (bowed)",
    "Pad 6 (metallic)", "Pad 7 (halo)", "Pad 8 (sweep)",
    "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)", "FX 5 (brightness)",
    "FX 6 (goblins)", "FX 7 (echoes)", "FX 8 (sci-fi)",
    "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bag pipe", "Fiddle", "Shanai",
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Drum",
    "Reverse Cymbal",
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet", "Telephone Ring", "Helicopter", "Applause",
    "Gunshot",
    ""};

// The first sixteen families cover eight programs each, so program 40 belongs to 40 / 8 = 5,
// Strings. Drums has no program range and sits last, at kDrumFamily.
const char* const GeneralMidiFamilyNames[kInstrumentFamilies] = {
    "Piano", "Chromatic Percussion", "Organ", "Guitar", "Bass", "Strings", "Ensemble", "Brass ", "Reed", "Pipe",
    "Synth Lead", "Synth Pad", "Synth Effects", "Ethnic", "Percussive", "Sound Effects", "Drums"};

namespace {

// The integers in the map and the lists are positions in instruments, and programNames runs
// parallel to it. Changing one member alone would leave the others pointing at the wrong records.
struct SoundLibTree {
    std::vector<SoundLibInstrument> instruments;
    std::map<int, int> programCodeIndex;
    QStringList programNames;
    // Starts with one empty list per program, so gmProgramInstruments can index it before the
    // first build.
    std::vector<std::vector<int>> gmProgramInstruments = std::vector<std::vector<int>>(kGeneralMidiPrograms);
    std::vector<int> drumKitInstruments;
};

SoundLibTree& tree() {
    static SoundLibTree s_tree;
    return s_tree;
}

// A name may fill its whole array without a terminator, so the length is tested before the unit is
// read.
QString recordName(const SoundLibInstrument& record) {
    int length = 0;
    while (length < SQ_INSTRUMENT_NAME_UNITS && record.name[length] != u'\0') ++length;
    return QString::fromUtf16(record.name, length);
}

}  // namespace

// Bank 1, program 5 and drum flag 1 give 65536 + 1280 + 1 = 66817. The shifts are done unsigned,
// so a large bank cannot cause signed overflow.
int programCode(const SoundLibInstrument& record) {
    return static_cast<int>(static_cast<uint32_t>(record.bank) << 16 | static_cast<uint32_t>(record.program) << 8 |
                            static_cast<uint32_t>(record.drumKit));
}

void clearSoundLibTree() {
    SoundLibTree& t = tree();
    t.instruments.clear();
    t.programCodeIndex.clear();
    t.programNames.clear();
    // Refills with empty lists instead of clearing, as the outer vector must keep its 128 entries
    // for the indexing elsewhere.
    t.gmProgramInstruments.assign(kGeneralMidiPrograms, {});
    t.drumKitInstruments.clear();
}

void buildSoundLibTreeFrom(const SoundLibInstrument* records, int count) {
    // Comes before the clearing, so an empty answer from the engine leaves the previous lists
    // usable.
    if (records == nullptr || count <= 0) return;
    clearSoundLibTree();
    SoundLibTree& t = tree();
    // Must come before the loop: soundLibProgramName looks each name up in this copy. The caller's
    // array is not needed after the build.
    t.instruments.assign(records, records + count);
    for (int i = 0; i < count; ++i) {
        const SoundLibInstrument& record = t.instruments[static_cast<size_t>(i)];
        // When two records share a code, the later one wins.
        t.programCodeIndex[programCode(record)] = i;
        t.programNames << soundLibProgramName(i);
        // A drum kit goes into the drum list alone. A melodic record with a program outside 0 to
        // 127 joins neither list but can still be found by index and by code.
        if (record.drumKit == 1)
            t.drumKitInstruments.push_back(i);
        else if (record.program >= 0 && record.program < kGeneralMidiPrograms)
            t.gmProgramInstruments[static_cast<size_t>(record.program)].push_back(i);
    }
}

void buildSoundLibTree() {
    int count = 0;
    const SoundLibInstrument* records = SQ_GetSoundLibInfo(&count);
    buildSoundLibTreeFrom(records, count);
}

int soundLibInstrumentCount() { return static_cast<int>(tree().instruments.size()); }

// The pointer leads into the stored copy and is valid only until the next build or clear.
const SoundLibInstrument* soundLibInstrument(int index) {
    if (index < 0 || index >= soundLibInstrumentCount()) return nullptr;
    return &tree().instruments[static_cast<size_t>(index)];
}

QString soundLibProgramName(int index) {
    if (index < 0) return QStringLiteral("Index error");
    const SoundLibInstrument* record = soundLibInstrument(index);
    if (record == nullptr) return QStringLiteral("Don't be loaded");
    return recordName(*record);
}

QString programNameForCode(int code) {
    const SoundLibTree& t = tree();
    const auto found = t.programCodeIndex.find(code);
    if (found != t.programCodeIndex.end() && found->second < t.programNames.size() &&
        !t.programNames.at(found->second).isEmpty())
        return t.programNames.at(found->second);
    return QStringLiteral("Piano 1.");
}

const std::vector<int>& gmProgramInstruments(int program) {
    // The function returns a reference, so an out-of-range program needs an empty list that
    // outlives the call.
    static const std::vector<int> s_none;
    if (program < 0 || program >= kGeneralMidiPrograms) return s_none;
    return tree().gmProgramInstruments[static_cast<size_t>(program)];
}

const std::vector<int>& drumKitInstruments() { return tree().drumKitInstruments; }
