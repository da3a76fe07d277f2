#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs one of them:
#   bash scripts/fuzz.sh TARGET [SECONDS]
# TARGET: reader, image_decoders, script, save, sound_files, text_layout or flash. One process, niced; the
# corpus grows in build-fuzz/corpus/TARGET (the seeds are only read), findings land in
# build-fuzz/artifacts/TARGET/, the log in build-fuzz/logs/TARGET.log.
# Needs clang and its sanitizer runtimes (Debian 12: apt-get install clang
# libclang-rt-14-dev); the normal build and tests do not.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz.sh TARGET [SECONDS]}
seconds=${2:-600}

# Seeds and the largest input per target.
case $target in
  reader) seeds=(fuzz/corpus/reader) max_len=65536 ;;
  image_decoders) seeds=(tests/fixtures/images) max_len=16384 ;;
  script) seeds=(fuzz/corpus/script) max_len=140000 ;;
  save) seeds=(fuzz/corpus/save) max_len=16384 ;;
  sound_files) seeds=(fuzz/corpus/sound_files) max_len=16384 ;;
  text_layout) seeds=() max_len=4096 ;;
  flash) seeds=(fuzz/corpus/flash) max_len=65536 ;;
  *) echo "fuzz.sh: unknown target '$target'" >&2; exit 2 ;;
esac

if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTESSALY_FUZZ=ON -DTESSALY_TESTS=OFF \
    -DTESSALY_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
nice -n 19 cmake --build build-fuzz -j2 --target "tessaly_fuzz_$target"

out=build-fuzz
mkdir -p "$out/corpus/$target" "$out/artifacts/$target" "$out/logs"
dict=()
[ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1
nice -n 19 "$out/fuzz/tessaly_fuzz_$target" "$out/corpus/$target" "${seeds[@]}" -max_len=$max_len \
  -rss_limit_mb=2048 -timeout=10 -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/$target/" "${dict[@]}" 2>&1 | tee "$out/logs/$target.log" | grep -E 'DONE|ERROR|SUMMARY|stat::'
