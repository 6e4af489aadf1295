#!/usr/bin/env bash
# Builds the libFuzzer targets against the sources and runs each for a
# bounded time. CI runs each for a moment, so the list of sources each
# target compiles cannot go stale unnoticed.
#   fuzz/run.sh [seconds-per-target]      (default 60)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
seconds="${1:-60}"
out="${FUZZ_OUT:-$repo/build-fuzz}"
mkdir -p "$out"

cxx="${CXX_FUZZ:-clang++}"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -fPIC
  -I"$repo/src" -I"$repo/tests")
read -r -a qt_cflags <<<"$(pkg-config --cflags Qt6Core)"
read -r -a qt_libs <<<"$(pkg-config --libs Qt6Core)"

build() {
  local name="$1"
  shift
  "$cxx" "${flags[@]}" "${qt_cflags[@]}" "$@" -o "$out/fuzz_$name" "${qt_libs[@]}"
}

build ini_parser "$here/ini_parser.cpp" "$repo/src/app/IniFile.cpp" "$repo/src/app/RegularFile.cpp"
build value_list "$here/value_list.cpp" "$repo/src/app/Utils.cpp"
build receive_block "$here/receive_block_fuzz.cpp" "$repo/src/device/BlockTransfer.cpp" "$repo/src/device/Link.cpp" \
  "$repo/src/device/Frames.cpp" "$repo/src/device/Crc.cpp" "$repo/tests/sim/VirtualClock.cpp"
build send_block "$here/send_block_fuzz.cpp" "$repo/src/device/BlockTransfer.cpp" "$repo/src/device/Link.cpp" \
  "$repo/src/device/Frames.cpp" "$repo/src/device/Crc.cpp" "$repo/tests/sim/VirtualClock.cpp"

# Small seed corpora written here; the fuzzer grows them in its own folder.
mkdir -p "$out/corpus_ini_parser" "$out/corpus_value_list" "$out/corpus_receive_block" "$out/corpus_send_block"
printf '\xEF\xBB\xBF[common]\r\nlang=1\r\n; c\r\nhex=0x10\r\n[Dev V1]\nitem1_cvalue=0-10/0.5\nfree\n' \
  >"$out/corpus_ini_parser/seed1"
[ -f "$repo/data/lang.ini" ] && head -c 4096 "$repo/data/lang.ini" >"$out/corpus_ini_parser/seed2"
printf '\xEF\xBB\xBF\xEF\xBB\xBF[common]\r\n[common]\r\ncacl19=' >"$out/corpus_ini_parser/seed3"
printf 'Off|1-3/1|On' >"$out/corpus_value_list/seed1"
printf '0-1/0.1' >"$out/corpus_value_list/seed2"
printf 'a-b|c' >"$out/corpus_value_list/seed3"

# An 80-byte block: five full chunks, then an empty one (CRCs fixed up).
printf '\x00\x58\x04\xA5\x07\x10\x00\x00AAAAAAAAAAAAAAAA\x58\x04\xA5\x07\x10\x01\x00BBBBBBBBBBBBBBBB\x4a\x02\xA5\x07\x00\x02\x00' \
  >"$out/corpus_receive_block/seed1"

# 40 bytes as three chunks, each accepted (code 2); then 16 bytes whose
# first chunk is asked again (code 3), answered by another kind, then
# accepted twice.
printf '\x28\x00\x02\x02\x02' >"$out/corpus_send_block/seed1"
printf '\x10\x01\x03\x06\x02\x02' >"$out/corpus_send_block/seed2"

for name in ini_parser value_list receive_block send_block; do
  echo "== fuzz_$name for ${seconds}s"
  (cd "$out" && "./fuzz_$name" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "corpus_$name")
done
