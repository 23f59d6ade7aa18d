# Shared by scripts/test and scripts/fuzz: the sanitizer builds of the Qt-free
# libraries and their tests, with clang, in build folders of their own.
ASAN_BUILD_DIR="${BRENVO_ASAN_BUILD_DIR:-$ROOT/build-asan}"
TSAN_BUILD_DIR="${BRENVO_TSAN_BUILD_DIR:-$ROOT/build-tsan}"
FUZZ_CORPUS_DIR="$ROOT/tests/fuzz/corpus"
# Inputs up to 1 MiB: a JSON document nested 100,000 deep (200 kB) must
# reach the readers, which libFuzzer's default of 4096 bytes never lets it.
FUZZ_MAX_LEN=1048576

# The test files that run many threads against one state: the bridge and its
# workers and progress reporters, the event loop's cross-thread posts, the
# settings writer, the duplicate scan's readers and the folder walk shared by
# threads. The thread-checked build compiles only these.
TSAN_TEST_FILES="bridge;manual_event_loop;settings;duplicates_engine;shared_walk"

# Every report stops the run and fails it.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# configure_checked <dir> <cmake options...>: -O1 keeps the build and the runs
# quick, and the line tables are all the reports need for their lines.
configure_checked() {
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DCMAKE_CXX_COMPILER=clang++-14 \
    -DBRENVO_BUILD_UI=OFF -DBRENVO_BUILD_BENCH=OFF "${CCACHE_LAUNCHER[@]}" "${STRICT_WARNINGS[@]}" "$@" >/dev/null
}

# Address and undefined-behaviour checks over every unit test, and the fuzz
# targets (the same objects, with the fuzzer's coverage). Targets may be
# named to build only those (scripts/fuzz builds fuzz_targets).
build_asan() {
  configure_checked "$ASAN_BUILD_DIR" -DBRENVO_FUZZ=ON -DBRENVO_SANITIZE=address,undefined
  local targets=()
  if (($#)); then targets=(--target "$@"); fi
  build_dir "$ASAN_BUILD_DIR" "${targets[@]}"
}

configure_tsan() {
  configure_checked "$TSAN_BUILD_DIR" -DBRENVO_SANITIZE=thread -DBRENVO_UNIT_TEST_FILES="$TSAN_TEST_FILES"
}

build_tsan() {
  configure_tsan
  build_dir "$TSAN_BUILD_DIR" --target unit_tests
}

fuzz_target_names() {
  local f
  for f in "$ROOT"/tests/fuzz/*_fuzz.cpp; do
    f="$(basename "$f")"
    echo "${f%_fuzz.cpp}"
  done
}
