// The language table of the pages: one property per text key, in the chosen language.
import QtQuick 2.15
import "WordTables.js" as Tables

QtObject {
    // A QLocale::Language number.
    property int language: 0
    readonly property var word: Tables.forLanguage(language)

    // audio effects
    readonly property string pst_audio_effect: word("pst_audio_effect")
    readonly property string pst_effect_equalizer: word("pst_effect_equalizer")
    readonly property string pst_effect_reverb: word("pst_effect_reverb")
    readonly property string pst_preset_select: word("pst_preset_select")
}
