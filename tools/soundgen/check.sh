#!/bin/sh
# check.sh DIR — measures every MP3 in DIR with sox and checks it against the loudness band of
# SoundList.h: effects peak <= -1 dBFS and RMS peak (50 ms running RMS) -13 +/- 2 dB; music peak
# <= -3 dBFS and overall RMS -23 +/- 2 dB; "muted" near-silent. sox ignores the first 0.25 s of a
# file for its RMS peak, so each file is measured after 0.25 s of padding. Exit status 1 on a miss.
set -eu
dir=${1:?usage: check.sh DIR}
status=0
total=0
printf '%-24s %8s %8s %8s %8s  %s\n' file length peak rms rmspk verdict
for f in "$dir"/*.mp3; do
    name=$(basename "$f" .mp3)
    stats=$(sox "$f" -n pad 0.25 0 stats 2>&1)
    pk=$(echo "$stats" | awk '/^Pk lev dB/{print $4}')
    rms=$(echo "$stats" | awk '/^RMS lev dB/{print $4}')
    rmspk=$(echo "$stats" | awk '/^RMS Pk dB/{print $4}')
    # Length without the padding, and the RMS of the file itself (not diluted by the padding).
    len=$(soxi -D "$f")
    rms=$(sox "$f" -n stats 2>&1 | awk '/^RMS lev dB/{print $4}')
    size=$(stat -c %s "$f")
    total=$((total + size))
    verdict=$(awk -v n="$name" -v pk="$pk" -v rms="$rms" -v rp="$rmspk" -v len="$len" 'BEGIN {
        ok = 1
        if (n == "muted") { ok = (pk <= -50 && len >= 0.05 && len <= 3) }
        else if (n ~ /^music_track_/) { ok = (pk <= -3 && rms >= -25 && rms <= -21 && len >= 60 && len <= 120) }
        else { ok = (pk <= -1 && rp >= -15 && rp <= -11 && len >= 0.05 && len <= 3) }
        print ok ? "ok" : "OUT OF BAND"
    }')
    [ "$verdict" = ok ] || status=1
    printf '%-24s %8.3f %8s %8s %8s  %s\n' "$name" "$len" "$pk" "$rms" "$rmspk" "$verdict"
done
echo "total size: $total bytes"
[ "$total" -lt $((6 * 1024 * 1024)) ] || { echo "total size over 6 MB"; status=1; }
exit $status
