import QtQuick 2.15
import QtTest 1.2

// The album page's words in the four tables: key, English, Korean, French, Chinese.
TestCase {
    name: "AlbumWords"

    readonly property var tables: ["Variables.qml", "Variables_ko.qml", "Variables_fr.qml", "Variables_ch.qml"]
    readonly property var words: [
        ["pst_create_album", "Create Album", "앨범 추가", "Créer un album", "添加相册"],
        ["pst_enter_album_name", "Enter an Album name", "앨범 이름을 입력하세요", "Entrez un nom d'album", "输入添加相册"],
        ["pst_rename_album", "Rename Album", "제목 변경", "Renommer l'album", "改名"],
        ["pst_enter_new_album_name", "Enter a new Album name", "새 앨범 이름을 입력하세요.", "Entrez un nouveau nom d'album", "输入新的相册名字"],
        ["pst_rename", "Rename", "확인", "Rebaptiser", "确认"],
        ["pst_remove_album", "Remove Album", "앨범 삭제", "Supprimer l'album", "删除 相册"],
        ["pst_will_remove_album", "Are you sure want to remove the album?", "선택한 앨범들을 정말 삭제하겠습니까?", "Êtes-vous sûr de vouloir supprimer l’album ?", "确定要移除相册吗?"],
        ["pst_select_album", "Select album", "앨범 선택", "Sélectionner l'album", "相册挑选"],
        ["pst_change_ablum_image", "Change Image", "사진 변경", "Changer l'image", "更改圖片"],
        ["pst_please_select_album", "Please select an album. <br>To select an album, press and hold the picture for 2 seconds", "먼저 앨범을 선택한 다음 2초 정도 앨범을 누르세요.", "Sélectionnez un album. <br> Pour sélectionner un album, touchez la photo enfoncée pendant 2 secondes", "请选择一个相册。 要选择相册，请按住图片2秒钟"],
        ["pst_select_one_album", "Please select only one album.", "앨범을 하나만 선택하세요.", "Sélectionnez un seul album.", "只选择一张专辑。"],
        ["pst_notice", "Notice", "알림", "Avis", "通知"],
        ["pst_albums", "Albums", "나의 앨범", "Albums", "相册"],
        ["pst_ok", "OK", "확인", "OK", "确认"],
        ["pst_cancel", "Cancel", "취소", "Annuler", "取消"],
    ]

    function test_everyTableHasTheAlbumWords() {
        for (var t = 0; t < tables.length; ++t) {
            var component = Qt.createComponent("qrc:/svresources/qml/words/" + tables[t])
            compare(component.status, Component.Ready, component.errorString())
            var table = component.createObject(null)
            for (var w = 0; w < words.length; ++w)
                compare(table[words[w][0]], words[w][t + 1], tables[t] + " " + words[w][0])
            table.destroy()
        }
    }
}
