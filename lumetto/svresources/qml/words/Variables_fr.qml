// The French texts of the pages, one property per key; the four tables hold the same keys.
import QtQuick 2.15

QtObject {
    // audio effects
    readonly property string pst_audio_effect: "Effets"
    readonly property string pst_effect_equalizer: "Égaliseur"
    readonly property string pst_effect_reverb: "Réverbération"
    readonly property string pst_preset_select: "Choisir un préréglage"

    // songs and playback
    readonly property string pst_open_song: "Ouvrir un morceau"
    readonly property string pst_close_song: "Fermer le morceau"
    readonly property string pst_play: "Lecture"
    readonly property string pst_pause: "Pause"
    readonly property string pst_stop: "Arrêt"
    readonly property string pst_to_start: "Au début"
    readonly property string pst_next_measure: "Mesure suivante"
    readonly property string pst_repeat: "Répéter"
    readonly property string pst_record: "Enregistrer"
    readonly property string pst_tempo: "Tempo"
    readonly property string pst_key_shift: "Transposer"
    readonly property string pst_metronome: "Métronome"
    readonly property string pst_count_in: "Décompte"
    readonly property string pst_print: "Imprimer"
    readonly property string pst_no_song: "Aucun morceau n'est ouvert."
    readonly property string pst_open_failed: "Impossible d'ouvrir ce morceau."

    // pages
    readonly property string pst_songs: "Morceaux"
    readonly property string pst_search: "Rechercher"
    readonly property string pst_recent: "Joués récemment"
    readonly property string pst_albums: "Albums"
    readonly property string pst_practice: "Entraînement"
    readonly property string pst_login: "Connexion"
    readonly property string pst_logout: "Déconnexion"
    readonly property string pst_exit: "Quitter"

    // settings
    readonly property string pst_settings: "Réglages"
    readonly property string pst_score: "Partition"
    readonly property string pst_show_keyboard: "Afficher le clavier"
    readonly property string pst_hide_keyboard: "Masquer le clavier"
    readonly property string pst_general: "Général"
    readonly property string pst_language: "Langue"
    readonly property string pst_language_next_start: "La nouvelle langue s'appliquera au prochain démarrage."
    readonly property string pst_sound: "Son"
    readonly property string pst_volume: "Volume"
    readonly property string pst_instrument: "Instruments"
    readonly property string pst_keyboard: "Clavier"
    readonly property string pst_midi_input: "Entrée MIDI"

    // buttons and notices
    readonly property string pst_ok: "OK"
    readonly property string pst_cancel: "Annuler"
    readonly property string pst_yes: "Oui"
    readonly property string pst_no: "Non"
    readonly property string pst_close: "Fermer"
    readonly property string pst_warning: "Avertissement"
    readonly property string pst_notice: "Information"
    readonly property string pst_loading: "Chargement…"
    readonly property string pst_update_available: "Une nouvelle version est disponible."
    readonly property string pst_update: "Mettre à jour"
    readonly property string pst_cannot_close_downloading: "La banque de sons est encore en téléchargement. Fermez le programme une fois qu'elle est terminée."

    // song library and web service
    readonly property string pst_playlists: "Listes de lecture"
    readonly property string pst_download_midi_fail: "Échec du téléchargement MIDI. Vérifiez la connexion réseau."
    readonly property string pst_get_cate_list: "Impossible de charger la liste des morceaux. Vérifiez la connexion réseau."
    // casting
    readonly property string pst_cast: "Jeter"
    readonly property string pst_my_ip: "Mon IP"
    readonly property string pst_host_mode: "Mode individuel"
    readonly property string pst_client_mode: "Mode Guest"
    readonly property string pst_general_mode: "Mode général"
    readonly property string pst_new_repair: "Rafraîchir"
    readonly property string pst_remote_monitor_mode: "Mode Surveillance à distance"
    readonly property string pst_remote_mode: "Mode à distance"
    readonly property string pst_mix_mode_1: "Mix Mode # 1"
    readonly property string pst_mix_mode_2: "Mix Mode # 2"
    readonly property string pst_ip_address: "Adresse IP"
    readonly property string pst_ip_connect: "Relier"
    readonly property string pst_ip_connected: "Connecté"
    readonly property string pst_on_casting: "Cela ne fonctionne pas pendant le casting."
}
