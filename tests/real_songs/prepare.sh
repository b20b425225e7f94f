#!/usr/bin/env bash
# usage: prepare.sh DEST SMF_RETIME
# Gathers General MIDI songs of Debian packages into DEST (never into the source tree) with
# re-timed and cut copies, and lists them in DEST/manifest.txt as "name file kind original"
# lines: kind "song", "retimed" (same measures as its original) or "cut" (its first two tracks). Without the packages or the network it leaves no manifest and still
# succeeds: the tests then skip.
set -u
dest=$1
retime=$2
[[ -s $dest/manifest.txt ]] && exit 0
rm -rf "$dest"
mkdir -p "$dest/debs" "$dest/root" "$dest/songs"

# The installed folder, else the package unpacked from a download (skipping its dependencies).
song_folder() {
  local package=$1 folder=$2
  if [[ -d $folder ]]; then
    echo "$folder"
    return 0
  fi
  (cd "$dest/debs" && apt-get download "$package" >/dev/null 2>&1) || return 1
  dpkg-deb -x "$dest"/debs/"$package"_*.deb "$dest/root" || return 1
  [[ -d $dest/root$folder ]] && echo "$dest/root$folder"
}

manifest=$dest/manifest.tmp
: >"$manifest"
add() {
  cp "$2" "$dest/songs/$1.mid" && echo "$1 $dest/songs/$1.mid song -" >>"$manifest"
}

if openmsx=$(song_folder openttd-openmsx /usr/share/games/openttd/baseset/openmsx); then
  for f in "$openmsx"/*.mid; do add "openmsx_$(basename "$f" .mid)" "$f"; done
fi
if blupi=$(song_folder planetblupi-music-midi /usr/share/planetblupi/music); then
  for n in 004 007; do
    [[ -f $blupi/music$n.mid ]] && add "blupi_music$n" "$blupi/music$n.mid"
  done
fi

# Copies: one song at every division from 96 to 960, and one cut to its first two tracks.
copy() {
  local kind=$1 original=$2 name=$3
  shift 3
  [[ -f $dest/songs/$original.mid ]] || return 0
  "$retime" "$dest/songs/$original.mid" "$dest/songs/$name.mid" "$@" &&
    echo "$name $dest/songs/$name.mid $kind $original" >>"$manifest"
}
for division in 96 192 384 480 960; do
  copy retimed openmsx_moo_redfarn "moo_redfarn_div$division" "$division"
done
copy cut openmsx_tttheme2 tttheme2_two_tracks 480 2

[[ -s $manifest ]] && mv "$manifest" "$dest/manifest.txt"
exit 0
