// The texts of the QML pages in the four languages, by key; English stands in for a missing one.
.pragma library

var tables = {
    en: {
        // audio effects
        pst_audio_effect: "Effects",
        pst_effect_equalizer: "Equalizer",
        pst_effect_reverb: "Reverb",
        pst_preset_select: "Select Preset"
    },
    ko: {
        // audio effects
        pst_audio_effect: "효과",
        pst_effect_equalizer: "이퀄라이저",
        pst_effect_reverb: "리버브",
        pst_preset_select: "프리셋 선택"
    },
    fr: {
        // audio effects
        pst_audio_effect: "Effets",
        pst_effect_equalizer: "Égaliseur",
        pst_effect_reverb: "Réverbération",
        pst_preset_select: "Choisir un préréglage"
    },
    zh: {
        // audio effects
        pst_audio_effect: "音效",
        pst_effect_equalizer: "均衡器",
        pst_effect_reverb: "混响",
        pst_preset_select: "选择预设"
    }
};

// QLocale::Language numbers: 37 French, 66 Korean, 25 Chinese; anything else English.
function forLanguage(language) {
    var table = language === 37 ? tables.fr : language === 66 ? tables.ko : language === 25 ? tables.zh : tables.en;
    return function (key) { return table[key] !== undefined ? table[key] : tables.en[key]; };
}
