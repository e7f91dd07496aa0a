#!/usr/bin/env bash
# ./test.sh [--fuzz] [--tsan] — installs what is missing, builds with AddressSanitizer
# and UndefinedBehaviorSanitizer, runs every test and, beside them, each benchmark
# briefly.
# --tsan also builds the concurrency tests with ThreadSanitizer and runs them.
set -euo pipefail
cd "$(dirname "$0")"
fuzz=0 tsan=0
for arg in "$@"; do
  case "$arg" in
    --fuzz) fuzz=1 ;;
    --tsan) tsan=1 ;;
    *) echo "usage: ./test.sh [--fuzz] [--tsan]" >&2; exit 2 ;;
  esac
done
scripts/install-deps.sh
# Cache hits across clones in other folders (CI builds a fresh clone).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQOR_SANITIZE=ON >/dev/null
cmake --build build/test -j "$jobs"
ln -sf build/test/compile_commands.json compile_commands.json

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QOR_LOGGING=disabled

# The shared test display keeps its state when its last client leaves: a
# server that resets then drops a client that connects during the reset,
# and that client dies of a broken pipe at its first request.
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")

status=0
( cd build/test && "${xvfb[@]}" ctest -j "$jobs" --output-on-failure --timeout 300 ) || status=$?


if [ "$fuzz" = 1 ]; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQOR_FUZZ=ON -DQOR_TESTS=OFF -DQOR_BENCH=OFF >/dev/null
  cmake --build build/fuzz -j "$jobs"
  for f in build/fuzz/fuzz/*_fuzz; do
    [ -x "$f" ] || continue
    name=$(basename "$f" _fuzz)
    echo "Fuzzing $name for 30 s"
    # Seeded from the kept corpus; what the run finds goes to the build
    # tree, never into the sources.
    mkdir -p "build/fuzz/corpus/$name" "build/fuzz/artifacts/$name"
    seeds=$(ls -d "fuzz/corpus/$name" "fuzz/crashes/$name" 2>/dev/null || true)
    # shellcheck disable=SC2086
    # Symbols are never freed, so the symbol table's target grows by design:
    # the limit leaves it room on a fast machine. Targets that make views
    # open a display: a server of their own, never one the machine may
    # have (which the toolkit would take without DISPLAY, and which may
    # go away under it).
    LSAN_OPTIONS=suppressions="$PWD/fuzz/leak_suppressions.txt" \
    "${xvfb[@]}" "$f" -max_total_time=30 -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="build/fuzz/artifacts/$name/" \
      "build/fuzz/corpus/$name" $seeds || status=1
  done
fi
if [ "$tsan" = 1 ]; then
  # ThreadSanitizer cannot share a build with AddressSanitizer: its own tree,
  # and only the tests of what crosses threads (symbols, lock-free queue,
  # clocks, schedulers, queue elements and deferral, list walks beside
  # writers, dictionary reads beside writers, notifications beside attach
  # and detach, folder notifications, file
  # watchers and the cache index, a project's folder and item watchers, the patcher domains over their graphs, the
  # resampler's kernel tables tabulated at their first use by several threads,
  # box redraw requests beside the redraw pass, boxes whose inlets and
  # outlets change while another thread sends, box text read beside a
  # thread that replaces it, a watchpoint's monitor on a sending thread
  # beside the main thread's reads, fill dictionaries read beside a thread that
  # rewrites the fill, the key state asked from any thread, the console's
  # row queue fed by posting threads, a "value" written on one thread while
  # another reads it, error lines of posting threads handed to the "error"
  # objects on the main thread, "print" posting from four threads, MIDI
  # driver threads filling the packet ring while the poll drains it, a MIDI
  # output port deleted while a "noteout" sends on another thread, preset
  # stores on two threads at once, a host thread automating and ticking a
  # device's parameters beside the main thread's changes and gathers, key
  # paths walked on two threads with one of them silenced, a dictionary
  # viewer told what to show on another thread while the main thread
  # rebuilds its tree, MIDI mapping events on a scheduler thread beside keys
  # and table edits on the main thread, MIDI feedback ticking on a scheduler
  # thread while the main thread pushes values, the content index's folder
  # scan, sound headers included, beside the main thread's queries).
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_TSAN=ON \
    -DQOR_BENCH=OFF >/dev/null
  cmake --build build/tsan -j "$jobs" --target qor_tests
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  echo "ThreadSanitizer: concurrency tests"
  build/tsan/tests/qor_tests --gtest_filter='SymbolTable.*:SymbolContext.*:LinklistReadAhead.*:*LinklistThreads.*:LinklistTest.AConcurrent*:DictionaryLookup.*:Dictionary.Concurrent*:NotifyThreads.*:Notify.ManyThreads*' || status=1
  build/tsan/tests/qor_tests --qor_folder=runtime || status=1
  build/tsan/tests/qor_tests --gtest_filter='FileWatcherTest.*:QorCacheTest.*:ProjectWatching.*' || status=1
  build/tsan/tests/qor_tests --gtest_filter='Domains.*' || status=1
  build/tsan/tests/qor_tests --gtest_filter='Bitwrap.ThreadsFirstAskingForATableShareOneWholeTable:Redraw.*:BoxIolets.OutletsAddedWhile*:BoxRects.LegacyFontMessageAndTheTextFromTheBuffer:LineAnimation.TheMorphStateIsSafeToReadFromAnotherThread:WatchpointTest.ASendingThreadBesideTheMainThreadsReads' || status=1
  build/tsan/tests/qor_tests --gtest_filter='FolderNotify.*:KeyState.*' || status=1
  build/tsan/tests/qor_tests --gtest_filter='FillAttributes.ReaderOnAnotherThread*:StyleFills.ReadersOnAnotherThread*' || status=1
  build/tsan/tests/qor_tests --gtest_filter='ConsoleQueue.EightThreads*:ConsoleQueue.AFullQueue*:DataView.RedrawsFromOtherThreads*' || status=1
  build/tsan/tests/qor_tests --gtest_filter='ValueObject.AValueWrittenOnAnotherThreadIsReadWhole' || status=1
  build/tsan/tests/qor_tests --gtest_filter='ErrorObject.*:PrintObject.LinesFromOtherThreads*' || status=1
  build/tsan/tests/qor_tests --gtest_filter='Through.*:ChannelObjects.*:ThisPatcherObject.WhatWaitsForALaterPass' || status=1
  build/tsan/tests/qor_tests --gtest_filter='ExprApi.FourThreadsCompileAtOnce' || status=1
  build/tsan/tests/qor_tests --gtest_filter='SnapshotListTest.MessagesFromAnotherThreadWaitForTheMainThread' || status=1
  build/tsan/tests/qor_tests --gtest_filter='MidiLayer.DriverThreadsFillTheRingWhileThePollDrains' || status=1
  build/tsan/tests/qor_tests --gtest_filter='SeqEventEncoder.TwoThreads*:DriverFolder.*:AlsaMidiDriver.*' || status=1
  build/tsan/tests/qor_tests --gtest_filter='MidiOutputThreads.*' || status=1
  # The toolkit's JACK device races with itself as it opens (its port list
  # against its own process thread): the threaded audio tests use ALSA.
  build/tsan/tests/qor_tests --gtest_filter='AudioWrapper.CallbackSwappedWhilePlaying:AudioWrapper.Alsa*:AvAuthChecker.*' || status=1
  build/tsan/tests/qor_tests --gtest_filter='PresetThreads.*' || status=1
  build/tsan/tests/qor_tests --gtest_filter='RecordDrive.TwoThreadsSetOneRecordAtOnce:RecordDrive.DeferredValuesFromAWorker*:RecordDrive.SettingStatesOfTwoThreadsStayApart' || status=1
  build/tsan/tests/qor_tests --gtest_filter='HubAutomationThreads.*' || status=1
  build/tsan/tests/qor_tests --gtest_filter='MappingThreads.*' || status=1
  build/tsan/tests/qor_tests --gtest_filter='MappingFeedback.*:MappingDispatch.*' || status=1
  build/tsan/tests/qor_tests --gtest_filter='DictobjKeyPath.ContainsOnOneThreadNeverSilencesAnother' || status=1
  build/tsan/tests/qor_tests --gtest_filter='DictViewer.NamesShownFromAnotherThreadRebuildOnTheMainThread' || status=1
  build/tsan/tests/qor_tests --gtest_filter='MarkupBox.MessagesFromAnotherThreadWaitForTheMainThreadInOrder:MoviePlayerTest.*:IMovieBox.*' || status=1
  build/tsan/tests/qor_tests --gtest_filter='ChooserItems.TwoChoosersSortingAtOnceKeepTheirOwnDirections' || status=1
  build/tsan/tests/qor_tests --gtest_filter='PluginProcessing.FreeingWhilePerformRunsWaitsForTheBlock:Vst3Hosting.ParametersMoveAndTheWrapperGoesWhileTheAudioThreadPerforms:Vst3Hosting.ChannelCounts*' || status=1
  build/tsan/tests/qor_tests --gtest_filter='ContentIndex.QueriesRunWhileAFolderIsRead:ContentIndex.SoundFilesKeepTheirLengthTypeAndChannels' || status=1
  build/tsan/tests/qor_tests --gtest_filter='ContentIndex.*' || status=1
  build/tsan/tests/qor_tests --gtest_filter='PreviewPlayerThreads.*' || status=1
fi
exit $status
