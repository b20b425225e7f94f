#!/usr/bin/env bash
# Pictures of the program's screens, taken under Xvfb with the null sound back end and a
# drive script: one function per screen, each writing OUT/<name>.png.
# usage: tools/screenshots.sh [BUILD_DIR [OUT_DIR [SCREEN...]]]    (defaults: build,
# BUILD_DIR/screens, every screen; a SCREEN is a line of the list below, e.g. "settings_pages en 1366x768")
set -euo pipefail
# Relative folders are the caller's.
build=$(realpath -m -- "${1:-build}")
out=$(realpath -m -- "${2:-$build/screens}")
cd "$(dirname "$0")/.."
program=$build/lumetto/lumetto
song=$PWD/tests/data/demo.mid
[ -x "$program" ] || { echo "screenshots.sh: no program at $program (build first)" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the program on its own data folder HOME with the drive lines on standard input, on a
# screen of $screen_size; its Xvfb takes the first free display from $SCREENS_DISPLAY (99), so
# that runs side by side start apart.
screen_size=1600x900
drive() {
  local home=$1
  shift
  printf '%s\n' "$@" '{"quit":0}' |
    LUMETTO_HOME=$home LUMETTO_SOUND=null LUMETTO_MSGBOX=reject LUMETTO_SERVICE_ROOT=http://127.0.0.1:9/ \
      QT_QUICK_BACKEND=software LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/lumetto/tests/e2e_leaks.supp} \
      timeout 120 xvfb-run -a -n "${SCREENS_DISPLAY:-99}" -s "-screen 0 ${screen_size}x24" "$program" "$song" --drive - \
        >"$work/drive.log" 2>&1 ||
    { echo "screenshots.sh: the run for $home failed:" >&2; tail -5 "$work/drive.log" >&2; return 1; }
}

# The null clock in report-sized steps with short real waits, as a live run moves.
advance_lines() {
  local ms=$1
  for _ in $(seq 1 $((ms / 100))); do
    echo '{"advance":100}'
    echo '{"wait":20}'
  done
}

# A data folder whose user has clicked "Show Keyboard" once (the program keeps it).
with_keyboard() {
  drive "$1" '{"call":"setKeyboardVisible","args":[true]}'
}

# The settle time after the start: the queued main page, the song and the first frame.
settle='{"wait":2500}'

main_page() {
  with_keyboard "$work/main"
  drive "$work/main" "$settle" "{\"grab\":\"$out/main_page.png\"}"
}

mid_playback() {
  local lines
  mapfile -t lines < <(advance_lines 3200)
  with_keyboard "$work/play"
  drive "$work/play" "$settle" '{"call":"enableCountIn","args":[false]}' '{"call":"setHighLightMelody","args":[true]}' \
    '{"call":"playPause"}' "${lines[@]}" '{"wait":300}' "{\"grab\":\"$out/mid_playback.png\"}" '{"call":"playPause"}'
}

count_in() {
  with_keyboard "$work/count"
  drive "$work/count" "$settle" '{"call":"enableCountIn","args":[true]}' '{"call":"playPause"}' '{"wait":700}' \
    "{\"grab\":\"$out/count_in.png\"}" '{"call":"stop"}'
}

# The main page in the language of getLanguage() index $1, saved by a first run.
language_page() {
  local index=$1 name=$2
  drive "$work/lang$index" "{\"call\":\"setLanguage\",\"args\":[$index]}" '{"call":"setKeyboardVisible","args":[true]}'
  drive "$work/lang$index" "$settle" "{\"grab\":\"$out/main_$name.png\"}"
}

# The practice screen, right hand.
practice_screen() {
  with_keyboard "$work/practice"
  drive "$work/practice" "$settle" '{"call":"setScreenMode","args":[1]}' '{"call":"setRtMode","args":[10]}' \
    '{"set":"practicePanel.screenMode","value":1}' '{"set":"practicePanel.rtMode","value":10}' '{"wait":300}' "{\"grab\":\"$out/practice_screen.png\"}"
}

# The result screen of a two-hand run played along on the MIDI input, a few notes left out,
# with its score dialog open.
result_screen() {
  local song=$PWD/tests/fixtures/hands/hands_dotted_34.mid lines
  mapfile -t lines < <(python3 tools/practice_lines.py "$song" 1,2 --leave-out 9; advance_lines 1500)
  drive "$work/result" "$settle" '{"call":"enableCountIn","args":[false]}' '{"call":"setScreenMode","args":[1]}' \
    '{"call":"setRtMode","args":[21]}' '{"set":"practicePanel.screenMode","value":1}' '{"set":"practicePanel.rtMode","value":21}' \
    '{"wait":800}' '{"call":"playPause"}' "${lines[@]}" '{"call":"playPause"}' '{"wait":2500}' \
    '{"drag":"scoreButton","points":[[10,10]]}' '{"wait":500}' \
    "{\"grab\":\"$out/result_screen.png\"}"
}

# One kept result in the history folder of HOME: the demo's track and its info file.
kept_result() {
  local home=$1 name=$2 score=$3 time=$4
  mkdir -p "$home/RTPlay"
  cp "$song" "$home/RTPlay/$name.rtm"
  cat >"$home/RTPlay/$name.rti" <<EOF_RTI
{ "RtInfo": { "Score": $score, "MatchedCnt": 12, "WrongCnt": 2, "WrongDurCnt": 0, "Tempo": 120,
  "TempoDelta": 0, "KeyDelta": 0, "Level": 1, "Title": "demo", "Composer": "", "Time": "$time",
  "PlayMode": 10, "Path": "" } }
EOF_RTI
}

# The score table with two kept results.
score_table() {
  kept_result "$work/table" demo_rt 100 "2026-12-13 10:02"
  kept_result "$work/table" demo_rt_1 71 "2026-12-13 10:09"
  drive "$work/table" "$settle" '{"set":"scoreTable.visible","value":true}' '{"wait":400}' \
    "{\"grab\":\"$out/score_table.png\"}"
}

# The recording dialog after two seconds of recorded playback.
record_dialog() {
  local lines
  mapfile -t lines < <(advance_lines 2000)
  drive "$work/record" "$settle" '{"call":"enableCountIn","args":[false]}' '{"call":"recordStart","args":[true]}' \
    "${lines[@]}" '{"call":"recordStop"}' \
    '{"set":"recordDialog.visible","value":true}' '{"wait":600}' "{\"grab\":\"$out/record_dialog.png\"}"
}

# The settings pages of the score, keyboard, colour picker, count-in and metronome, practice
# and print, in one start on a screen of SIZE for the language of HOME (en: a fresh folder, ko:
# the Korean main page's), as <page>_<lang>_<size>.png. Print runs first so its page shows the
# PDF's path.
settings_pages() {
  local lang=$1 size=$2 home title
  case $lang in
    ko) home=$work/lang1 title="가사"
      [ -d "$home" ] || drive "$home" '{"call":"setLanguage","args":[1]}' ;;
    *) home=$work/pages_$size title="Lyrics" ;;
  esac
  local shot="{\"wait\":400}"
  screen_size=$size drive "$home" "$settle" '{"call":"printStaff"}' '{"set":"pages.currentIndex","value":1}' \
    '{"set":"settingsPage.currentSection","value":6}' "$shot" "{\"grab\":\"$out/score_settings_${lang}_$size.png\"}" \
    "{\"set\":\"settingsPage.colorPicker.picker.title\",\"value\":\"$title\"}" \
    '{"set":"settingsPage.colorPicker.picker.color","value":"#bd1c1c"}' '{"set":"settingsPage.colorPicker.visible","value":true}' \
    "$shot" "{\"grab\":\"$out/colour_picker_${lang}_$size.png\"}" '{"set":"settingsPage.colorPicker.visible","value":false}' \
    '{"set":"settingsPage.currentSection","value":7}' "$shot" "{\"grab\":\"$out/keyboard_menu_${lang}_$size.png\"}" \
    '{"set":"settingsPage.currentSection","value":8}' "$shot" "{\"grab\":\"$out/count_in_metronome_${lang}_$size.png\"}" \
    '{"set":"settingsPage.currentSection","value":9}' "$shot" "{\"grab\":\"$out/practice_settings_${lang}_$size.png\"}" \
    '{"set":"settingsPage.currentSection","value":10}' "$shot" "{\"grab\":\"$out/print_${lang}_$size.png\"}"
}

# Every settings page (both effect tabs), then the practice panel with its melody-part dialog
# open, in one start on a screen of SIZE in language LANG (en, fr, ko or zh), as
# settings_<section>_<lang>_<size>.png and practice_panel_<lang>_<size>.png. A page that
# scrolls is also shown dragged to its end, as settings_<section>_<lang>_<size>_end.png.
every_settings_page() {
  local lang=$1 size=$2 index home section
  case $lang in
    en) index=0 ;;
    ko) index=1 ;;
    zh) index=2 ;;
    *) index=3 ;;
  esac
  home=$work/every_$lang
  [ -d "$home" ] || drive "$home" "{\"call\":\"setLanguage\",\"args\":[$index]}"
  local names=(sound instruments effects midi_input language cast score keyboard count_in practice print)
  # The pages that scroll, by section: dragged up along their left margin, clear of controls.
  local -A scrolled=([sound]=VolumeSettingTab [instruments]=channelList [score]=scoreSettingTab
    [keyboard]=keyboardSettingTab [count_in]=countInSettingTab [practice]=practiceSettingTab [print]=printSettingTab)
  local up='[[4,400],[4,300],[4,200],[4,100],[4,0],[4,-100],[4,-200],[4,-300],[4,-400],[4,-500],[4,-600]]'
  local script=("$settle" '{"set":"pages.currentIndex","value":1}')
  for section in "${!names[@]}"; do
    script+=("{\"set\":\"settingsPage.currentSection\",\"value\":$section}" '{"wait":400}'
      "{\"grab\":\"$out/settings_${names[$section]}_${lang}_$size.png\"}")
    if [ -n "${scrolled[${names[$section]}]:-}" ]; then
      script+=("{\"drag\":\"${scrolled[${names[$section]}]}\",\"points\":$up,\"stepMs\":16}" '{"wait":600}'
        "{\"grab\":\"$out/settings_${names[$section]}_${lang}_${size}_end.png\"}")
    fi
    if [ "${names[$section]}" = effects ]; then
      script+=('{"set":"AudioEffectSettingTabView.currentTab","value":1}' '{"wait":400}'
        "{\"grab\":\"$out/settings_reverb_${lang}_$size.png\"}" '{"set":"AudioEffectSettingTabView.currentTab","value":0}')
    fi
  done
  script+=('{"set":"pages.currentIndex","value":0}' '{"call":"setScreenMode","args":[1]}' '{"call":"setRtMode","args":[21]}'
    '{"set":"practicePanel.screenMode","value":1}' '{"set":"practicePanel.rtMode","value":21}'
    '{"set":"practicePanel.melodyDialog.visible","value":true}' '{"wait":500}'
    "{\"grab\":\"$out/practice_panel_${lang}_$size.png\"}")
  screen_size=$size drive "$home" "${script[@]}"
}

# A two-hand piece on the grand staff, a few bars into playback with the melody lit.
two_hand_playing() {
  local song=$PWD/tests/fixtures/hands/hands_480_one_channel.mid lines
  mapfile -t lines < <(advance_lines 3000)
  with_keyboard "$work/hands"
  drive "$work/hands" "$settle" '{"call":"enableCountIn","args":[false]}' '{"call":"setHighLightMelody","args":[true]}' \
    '{"call":"playPause"}' "${lines[@]}" '{"wait":300}' "{\"grab\":\"$out/two_hand_playing.png\"}" '{"call":"playPause"}'
}

# A two-hand piece in 3/4 with dotted notes, a tie and accidentals, practised with both hands a
# few bars into the run.
practice_view() {
  local song=$PWD/tests/fixtures/hands/hands_dotted_34.mid lines
  mapfile -t lines < <(advance_lines 3000)
  with_keyboard "$work/hands_practice"
  drive "$work/hands_practice" "$settle" '{"call":"enableCountIn","args":[false]}' '{"call":"setScreenMode","args":[1]}' \
    '{"call":"setRtMode","args":[21]}' '{"set":"practicePanel.screenMode","value":1}' '{"set":"practicePanel.rtMode","value":21}' \
    '{"wait":800}' '{"call":"playPause"}' "${lines[@]}" '{"wait":300}' "{\"grab\":\"$out/practice_view.png\"}" \
    '{"call":"playPause"}'
}

screens=(main_page mid_playback count_in "language_page 1 korean" "language_page 2 chinese" "language_page 3 french"
  practice_screen result_screen score_table record_dialog two_hand_playing practice_view
  "settings_pages en 1600x900" "settings_pages en 1366x768" "settings_pages ko 1600x900" "settings_pages ko 1366x768"
  "every_settings_page fr 1366x768" "every_settings_page ko 1366x768"
  "every_settings_page en 1024x768" "every_settings_page fr 1024x768" "every_settings_page en 800x600"
  "every_settings_page fr 800x600")
[ $# -gt 2 ] && screens=("${@:3}")
for screen in "${screens[@]}"; do
  $screen
  echo "$screen" >&2
done
echo "wrote the screens to $out" >&2
