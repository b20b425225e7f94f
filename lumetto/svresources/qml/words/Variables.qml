// The English texts of the pages, one property per key; the four tables hold the same keys.
import QtQuick 2.15

QtObject {
    // audio effects
    readonly property string pst_audio_effect: "Effects"
    readonly property string pst_effect_equalizer: "Equalizer"
    readonly property string pst_effect_reverb: "Reverb"
    readonly property string pst_preset_select: "Select Preset"

    // songs and playback
    readonly property string pst_open_song: "Open Song"
    readonly property string pst_close_song: "Close Song"
    readonly property string pst_play: "Play"
    readonly property string pst_pause: "Pause"
    readonly property string pst_stop: "Stop"
    readonly property string pst_to_start: "To Start"
    readonly property string pst_next_measure: "Next Bar"
    readonly property string pst_repeat: "Repeat"
    readonly property string pst_record: "Record"
    readonly property string pst_tempo: "Tempo"
    readonly property string pst_key_shift: "Transpose"
    readonly property string pst_metronome: "Metronome"
    readonly property string pst_count_in: "Count-in"
    readonly property string pst_print: "Print"
    readonly property string pst_no_song: "No song is open."
    readonly property string pst_open_failed: "The song could not be opened."

    // pages
    readonly property string pst_songs: "Songs"
    readonly property string pst_search: "Search"
    readonly property string pst_recent: "Recently Played"
    readonly property string pst_albums: "Albums"
    readonly property string pst_practice: "Practice"
    readonly property string pst_login: "Log In"
    readonly property string pst_logout: "Log Out"
    readonly property string pst_exit: "Exit"

    // settings
    readonly property string pst_settings: "Settings"
    readonly property string pst_score: "Score"
    readonly property string pst_show_keyboard: "Show Keyboard"
    readonly property string pst_hide_keyboard: "Hide Keyboard"
    readonly property string pst_general: "General"
    readonly property string pst_language: "Language"
    readonly property string pst_language_next_start: "The new language is used from the next start."
    readonly property string pst_sound: "Sound"
    readonly property string pst_volume: "Volume"
    readonly property string pst_instrument: "Instruments"
    readonly property string pst_keyboard: "Keyboard"
    readonly property string pst_midi_input: "MIDI Input"

    // buttons and notices
    readonly property string pst_ok: "OK"
    readonly property string pst_cancel: "Cancel"
    readonly property string pst_yes: "Yes"
    readonly property string pst_no: "No"
    readonly property string pst_close: "Close"
    readonly property string pst_warning: "Warning"
    readonly property string pst_notice: "Notice"
    readonly property string pst_loading: "Loading…"
    readonly property string pst_update_available: "A new version is available."
    readonly property string pst_update: "Update"
    readonly property string pst_cannot_close_downloading: "The sound library is still downloading. Close the program once it has finished."

    // song library and web service
    readonly property string pst_playlists: "Playlists"
    readonly property string pst_download_midi_fail: "Midi download failed. Check the network connection."
    readonly property string pst_get_cate_list: "Failed to load song list. Check the network connection."
    // casting
    readonly property string pst_cast: "Cast"
    readonly property string pst_my_ip: "My Ip"
    readonly property string pst_host_mode: "Host Mode"
    readonly property string pst_client_mode: "Client Mode"
    readonly property string pst_general_mode: "General mode"
    readonly property string pst_new_repair: "Refresh"
    readonly property string pst_remote_monitor_mode: "Remote Monitor Mode"
    readonly property string pst_remote_mode: "Remote Mode"
    readonly property string pst_mix_mode_1: "Mix Mode#1"
    readonly property string pst_mix_mode_2: "Mix Mode#2"
    readonly property string pst_ip_address: "IP Address"
    readonly property string pst_ip_connect: "Connect"
    readonly property string pst_ip_connected: "Connected"
    readonly property string pst_on_casting: "It does not work during casting."
}
