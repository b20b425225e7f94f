// The four word tables. The root of a scene holds one and publishes its `wordset`, whose
// properties are the pages' texts:
//     LanguageTables { id: languageTables; language: pstMgr.getLanguage() }
//     readonly property QtObject wordset: languageTables.wordset
import QtQuick 2.15

QtObject {
    // The interface language as pstMgr.getLanguage() gives it: 0 English, 1 Korean,
    // 2 Chinese, 3 French; anything else English.
    property int language: 0

    readonly property QtObject english: Variables {}
    readonly property QtObject korean: Variables_ko {}
    readonly property QtObject chinese: Variables_ch {}
    readonly property QtObject french: Variables_fr {}
    readonly property QtObject wordset: language === 1 ? korean : language === 2 ? chinese
                                        : language === 3 ? french : english
}
