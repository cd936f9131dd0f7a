#!/usr/bin/env bash
# Runs the benchmark suite from an optimised build tree, prints one table and writes every figure to
# BUILD_DIR/bench-results/results.json (the raw outputs stay beside it).
#   bench/run.sh BUILD_DIR        (tools/setup.sh bench builds build-bench/ and calls this)
# Two references go with every start-up figure: bench/reference, an empty 550 x 462 Qt window, and
# bench/floor, the same window showing the main window's content (its 31 captions in the same two
# fonts, the empty frame's words, the frames) with no skin, tray, sound or lesson code: the least
# this window can cost.
# 1. start-up: exec to the main window first painted (its first X DAMAGE), on a private Xvfb display
#    with a tray host, the three programs alternating; and, load-free, the instructions each executes
#    up to its main window's first flush to the X server, and up to 4 s later, idle (callgrind);
# 2. memory: the resident set of each one second after its first paint, and the growth of the main
#    window's over 1,000 lessons driven in-process;
# 3. a lesson beside Qt's bare full-size decode of its picture, in-process, interleaved letter by
#    letter; and the instructions of each (callgrind);
# 4. clicks through XTEST from inside one process (bench/clicks.sh), on PulseAudio and on PipeWire
#    (pipewire-pulse) in turn: to the first audible speech of the lessons as they ship (a null sink
#    recorded with 20 ms of buffering; nothing taken off for what a file holds before its speech),
#    against bare libpulse clients playing the same files on the same server, each client alone on
#    it (two of them, one keeping its last stream and one ending each: the quicker is the floor);
#    and to the picture frame's first drawing (X DAMAGE). CLICK_RUNS times on each server, each time
#    with a fresh program and fresh bare clients, so that the first click, one sample a run, is the
#    median of CLICK_RUNS fresh processes against the bare clients' own first clicks, which are
#    their processes' first streams too (one more client settles the sink); it is reported apart
#    from the warm clicks.
#   bench/run.sh BUILD_DIR clicks  runs part 4 alone.
# Nothing here asserts: the figures are for reading. On a loaded machine trust the instruction
# counts; the wall-clock figures go with the load average measured around them.
set -uo pipefail
# shellcheck source=tests/rig/rig.sh
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-build-bench}" && pwd) || exit 2
only=${2:-}
out=$build/bench-results
mkdir -p "$out"
for tool in bench_lesson bench_memory reference floor bare_sound first_paint click_timing; do
    [[ -x $build/bench/$tool ]] || { echo "no $build/bench/$tool: build the bench preset first" >&2; exit 2; }
done
command -v valgrind >/dev/null || { echo "valgrind is missing (tools/debian-packages.txt)" >&2; exit 2; }

STARTUP_RUNS=${STARTUP_RUNS:-24}
STARTUP_BLOCKS=${STARTUP_BLOCKS:-3}
CALLGRIND_RUNS=${CALLGRIND_RUNS:-3}
IDLE_SECONDS=4
LESSON_ROUNDS=${LESSON_ROUNDS:-15}
LESSONS=${LESSONS:-1000}
RECORDER_LATENCY_MS=20
CLICK_RUNS=${CLICK_RUNS:-7}
SERVERS=(pulseaudio pipewire)

# The timed parts want a quiet machine, and tools/setup.sh bench builds just before them. On a
# virtual machine of two cores the minute after a build ran a lesson card's two threads unevenly: a
# lesson took 0.62-0.66 of a full decode then, 0.45-0.52 a few minutes later. So the bench first
# waits for the one-minute load average to fall below 0.5, for three minutes at most, and says so.
settled=0
while ((settled < 180)) && awk '{ exit !($1 >= 0.5) }' /proc/loadavg; do
    sleep 5
    settled=$((settled + 5))
done
((settled == 0)) || echo "waited ${settled} s for the machine to settle (load average $(cut -d' ' -f1 /proc/loadavg))" >&2

load_before=$(cut -d' ' -f1-3 /proc/loadavg)

if [[ $only != clicks ]]; then
    echo "lessons beside full decodes, interleaved (in-process)..." >&2
    "$build/bench/bench_lesson" "$LESSON_ROUNDS" >"$out/lesson.json" 2>"$out/lesson.log" ||
        { cat "$out/lesson.log" >&2; exit 1; }
    echo "instructions of a lesson and of a full decode (callgrind)..." >&2
    # A lesson's card decodes partly on a pool thread, counted there by its function's name (the
    # warm-up lesson's share with it, some 2 % more than the 26 lessons).
    for kind in runLesson runFullDecode; do
        also=()
        [[ $kind == runLesson ]] && also=(--toggle-collect="*decodeOnHelper*")
        valgrind --tool=callgrind --callgrind-out-file="$out/callgrind-$kind.out" --toggle-collect="*$kind*" \
            "${also[@]}" "$build/bench/bench_lesson" 1 >/dev/null 2>"$out/callgrind-$kind.log" ||
            { cat "$out/callgrind-$kind.log" >&2; exit 1; }
    done

    echo "memory over $LESSONS lessons (in-process)..." >&2
    "$build/bench/bench_memory" "$LESSONS" >"$out/memory.json" 2>"$out/memory.log" ||
        { cat "$out/memory.log" >&2; exit 1; }

    # Start-up runs on the end-to-end rig's private display and audio server, cleaned up on exit.
    # The rig's time limit covers the rest of the script, the clicks' runs included (about 70 s
    # each).
    source "$here/../tests/rig/rig.sh"
    rig_begin "$build" $((900 + 2 * CLICK_RUNS * 150))
    start_xvfb
    start_tray
    start_pulse

    program_command() {
        case $1 in
            tarbalun) command=("$build/tarbalun") ;;
            floor) command=("$build/bench/floor") ;;
            reference) command=("$build/bench/reference") ;;
        esac
    }

    # The start-up's wall-clock time moves with the virtual machine's host as much as with the
    # program: on an idle two-core guest, 40 alternating runs of each read the program at 1.03-1.05
    # of the floor, and 30 runs a quarter of an hour earlier or later 1.14-1.15, the same binaries
    # at the same load average. The program waits on the display and on its own threads more often
    # than the floor, and each wait costs more while the host is busy. So the runs come in
    # STARTUP_BLOCKS blocks spread over the bench (here, after the callgrind counts, after the
    # clicks), each alternating the three programs, and the medians are taken over all of them.
    # One run of each first, not counted, so that all find their libraries in the page cache.
    startup_block() { # BLOCK
        local runs=$(((STARTUP_RUNS + STARTUP_BLOCKS - 1) / STARTUP_BLOCKS))
        echo "start-up and resident set, block $1 of $STARTUP_BLOCKS: $runs runs each, alternating..." >&2
        for ((run = 0; run <= runs; run++)); do
            for program in tarbalun floor reference; do
                program_command "$program"
                line=$(cd "$build" && "$build/bench/first_paint" --rss-after 1000 "${command[@]}") ||
                    fail "first_paint failed on $program"
                ((run > 0)) && echo "$program block=$1 $line" >>"$out/startup.txt"
            done
        done
    }
    : >"$out/startup.txt"
    startup_block 1

    # Callgrind dumps its counts after every flush of a window to the X server. The main window's first
    # paint ends with the first dump that holds a push button's paint (the tray icon's paint holds
    # none); the empty window draws no button, and its first dump is its paint. That dump's count with
    # the counts of the dumps before it is the count from exec to the first paint.
    rig_main_paint_dumped() { # DUMP_PREFIX BUTTONS(yes|no)
        local dump total=0 count
        for ((part = 1; ; part++)); do
            dump=$1.$part
            [[ -f $dump ]] && grep -q '^totals:' "$dump" || return 1
            count=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$dump")
            total=$((total + count))
            if [[ $2 == no ]] || grep -q 'QPushButton::paintEvent' "$dump"; then
                INSTRUCTIONS=$total
                return 0
            fi
        done
    }
    # The sum of every dump so far, once the one that callgrind_control asked for is among them.
    rig_all_dumped() { # DUMP_PREFIX
        local dump total=0 count idle=no
        for ((part = 1; ; part++)); do
            dump=$1.$part
            [[ -f $dump ]] || break
            grep -q '^totals:' "$dump" || return 1
            grep -q '^desc: Trigger: .*idle' "$dump" && idle=yes
            count=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$dump")
            total=$((total + count))
        done
        [[ $idle == yes ]] || return 1
        IDLE_INSTRUCTIONS=$total
    }
    echo "instructions to first paint and to idle, $CALLGRIND_RUNS runs each (callgrind)..." >&2
    : >"$out/callgrind-startup.txt"
    for ((run = 1; run <= CALLGRIND_RUNS; run++)); do
        for program in tarbalun floor reference; do
            program_command "$program"
            dump=$out/callgrind-$program-$run.out
            rm -f "$dump"*
            (cd "$build" && exec valgrind --tool=callgrind --callgrind-out-file="$dump" \
                --dump-after='QBackingStore::flush*' "${command[@]}") >"$dump.log" 2>&1 &
            valgrind_pid=$!
            rig_track "$valgrind_pid"
            buttons=yes
            [[ $program == reference ]] && buttons=no
            wait_for 180 "callgrind's count of $program" rig_main_paint_dumped "$dump" "$buttons"
            # Then what it does until it idles: IDLE_SECONDS later, one more dump holds the rest.
            sleep "$IDLE_SECONDS"
            callgrind_control --dump=idle "$valgrind_pid" >/dev/null 2>&1 ||
                fail "callgrind_control could not reach $program"
            wait_for 60 "callgrind's idle dump of $program" rig_all_dumped "$dump"
            kill "$valgrind_pid"
            wait "$valgrind_pid" 2>/dev/null
            echo "$program $INSTRUCTIONS $IDLE_INSTRUCTIONS" >>"$out/callgrind-startup.txt"
        done
    done
    ((STARTUP_BLOCKS < 2)) || startup_block 2
fi

for server in "${SERVERS[@]}"; do
    rm -f "$out/clicks-$server"*.json
    for ((run = 1; run <= CLICK_RUNS; run++)); do
        echo "clicks on $server, run $run of $CLICK_RUNS: to audible speech beside a bare libpulse client," \
            "and to the frame's drawing..." >&2
        "$here/clicks.sh" "$build" "$server" "$out/clicks-$server-$run.json" ||
            { echo "the clicks on $server failed" >&2; exit 1; }
    done
done

if [[ $only != clicks ]]; then
    for ((block = 3; block <= STARTUP_BLOCKS; block++)); do
        startup_block "$block"
    done
fi

load_after=$(cut -d' ' -f1-3 /proc/loadavg)

qt_version=$(pkg-config --modversion Qt6Core 2>/dev/null || echo unknown)
python3 - "$out" "$load_before" "$load_after" "$RECORDER_LATENCY_MS" "$IDLE_SECONDS" "$qt_version" "$only" \
    "$CLICK_RUNS" "${SERVERS[@]}" <<'PY'
import json, os, platform, re, statistics, sys, time

out, load_before, load_after, recorder_ms = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
idle_seconds, qt_version, only, click_runs, servers = sys.argv[5], sys.argv[6], sys.argv[7], int(sys.argv[8]), sys.argv[9:]
# The goals: start-up within a tenth of the floor in instructions (to the first paint and to idle),
# memory within 8 %, every click at or under the bare client, a lesson under 0.6 of a full decode.
# The start-up's wall-clock time, which the machine's waits and page faults shape as much as the
# program, keeps the bench's earlier bound.
TARGET_STARTUP, TARGET_RSS, TARGET_CLICK, TARGET_LESSON = 1.10, 1.08, 1.0, 0.6
TARGET_STARTUP_TIME = 1.15
programs = ("tarbalun", "floor", "reference")

def stats(values):
    return {"median": statistics.median(values), "min": min(values), "max": max(values), "runs": len(values)}

def cpu_model():
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return platform.processor()

def release():
    try:
        for line in open("/etc/os-release"):
            if line.startswith("PRETTY_NAME="):
                return line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    return platform.platform()

def present(values):
    return [v for v in values if v is not None]

def range_of(values):
    values = present(values)
    return f" ({min(values):.1f}–{max(values):.1f})" if len(values) > 1 else ""

def median_or_none(values):
    return statistics.median(values) if values else None

def spread(s, unit=1.0, digits=1):
    return "{0:.{3}f} ({1:.{3}f}–{2:.{3}f})".format(s["median"] / unit, s["min"] / unit, s["max"] / unit, digits)

def row(what, ours="", floor="", reference="", ratio_="", target=""):
    print(f"{what:38} {ours:>19} {floor:>19} {reference:>19} {ratio_:>13}  {target}")

def fmt(value, digits=1):
    return "none" if value is None else f"{value:.{digits}f}"

results = {
    "date": time.strftime("%Y-%m-%d %H:%M:%S %z"),
    "machine": {"cpu": cpu_model(), "cores": os.cpu_count(), "kernel": platform.release(),
                "release": release(), "qt": qt_version,
                "load_average_before": load_before, "load_average_after": load_after},
}
print(f"Benchmarks, {results['date']}: {release()}, Qt {qt_version}; {results['machine']['cpu']}, "
      f"{os.cpu_count()} cores, load average {load_before} before, {load_after} after")

if only != "clicks":
    # Start-up and resident set.
    runs = {p: [] for p in programs}
    for line in open(os.path.join(out, "startup.txt")):
        program, *fields = line.split()
        runs[program].append(dict((k, float(v)) for k, v in (f.split("=") for f in fields)))
    startup = {p: {"paint_ms": stats([r["paint_ms"] for r in rs]), "map_ms": stats([r["map_ms"] for r in rs]),
                   "rss_kib": stats([r["rss_kib"] for r in rs])} for p, rs in runs.items()}
    # Each block's own ratio of the medians, to show how far the host moved the figure meanwhile.
    blocks = sorted({r["block"] for r in runs["tarbalun"]})
    block_ratios = [statistics.median(r["paint_ms"] for r in runs["tarbalun"] if r["block"] == b)
                    / statistics.median(r["paint_ms"] for r in runs["floor"] if r["block"] == b) for b in blocks]
    counts = {p: [] for p in programs}
    idle_counts = {p: [] for p in programs}
    for line in open(os.path.join(out, "callgrind-startup.txt")):
        program, count, idle = line.split()
        counts[program].append(int(count))
        idle_counts[program].append(int(idle))
    for p in programs:
        startup[p]["instructions"] = stats(counts[p])
        startup[p]["idle_instructions"] = stats(idle_counts[p])

    def ratio(figure, program, reference):
        return startup[program][figure]["median"] / startup[reference][figure]["median"]

    ratios = {f"{p}/{r}": {f: ratio(f, p, r) for f in ("paint_ms", "instructions", "idle_instructions", "rss_kib")}
              for p, r in (("tarbalun", "floor"), ("tarbalun", "reference"), ("floor", "reference"))}

    memory = json.load(open(os.path.join(out, "memory.json")))

    # Lessons beside full decodes, interleaved; and their instructions.
    lesson_run = json.load(open(os.path.join(out, "lesson.json")))
    letters = {l: {**v, "ratio": v["lesson_us"] / v["full_decode_us"]} for l, v in lesson_run["letters"].items()}
    lesson_ratio = statistics.median(v["ratio"] for v in letters.values())

    def collected(kind):
        text = open(os.path.join(out, f"callgrind-{kind}.out")).read()
        return int(re.search(r"^totals: *(\d+)", text, re.M).group(1))

    lesson_ir, decode_ir = collected("runLesson"), collected("runFullDecode")
    results.update({
        "startup": {**startup, "ratios_of_medians": ratios, "paint_ratio_by_block": block_ratios,
                    "target_vs_floor": TARGET_STARTUP,
                    "time_target_vs_floor": TARGET_STARTUP_TIME,
                    "measured": "exec to the first X DAMAGE on the mapped main window, Xvfb with a tray host; "
                                "instructions: exec to the main window's first flush to the X server, and to "
                                f"{idle_seconds} s after it (callgrind)"},
        "memory": {"rss_ratio_vs_floor": ratios["tarbalun/floor"]["rss_kib"], "target_ratio_vs_floor": TARGET_RSS,
                   "lessons": memory, "target_growth_kib": 1024,
                   "measured": "VmRSS one second after the first paint; growth in-process, offscreen"},
        "lesson": {"letters": letters, "rounds": lesson_run["rounds"], "median_ratio": lesson_ratio, "target": TARGET_LESSON,
                   "instructions_per_lesson": lesson_ir / 26, "instructions_per_full_decode": decode_ir / 26,
                   "instruction_ratio": lesson_ir / decode_ir,
                   "measured": "interleaved letter by letter, shuffled, no letter's lesson after its own"},
    })

    t, f, r = (startup[p] for p in programs)
    tf, tr = ratios["tarbalun/floor"], ratios["tarbalun/reference"]
    row("", "tarbalun", "floor", "empty window", "÷floor ÷empty", "target")
    row("start-up to first paint, ms", spread(t["paint_ms"]), spread(f["paint_ms"]), spread(r["paint_ms"]),
        f"{tf['paint_ms']:.2f} {tr['paint_ms']:.2f}", f"≤ {TARGET_STARTUP_TIME:.2f} × floor")
    row("  ÷floor in each block, in turn", " ".join(f"{r:.2f}" for r in block_ratios))
    row("  instructions to first paint, M", spread(t["instructions"], 1e6), spread(f["instructions"], 1e6),
        spread(r["instructions"], 1e6), f"{tf['instructions']:.2f} {tr['instructions']:.2f}",
        f"≤ {TARGET_STARTUP:.2f} × floor")
    row(f"  instructions to idle ({idle_seconds} s on), M", spread(t["idle_instructions"], 1e6),
        spread(f["idle_instructions"], 1e6), spread(r["idle_instructions"], 1e6),
        f"{tf['idle_instructions']:.2f} {tr['idle_instructions']:.2f}", f"≤ {TARGET_STARTUP:.2f} × floor")
    row("resident set 1 s after, MiB", f"{t['rss_kib']['median'] / 1024:.1f}", f"{f['rss_kib']['median'] / 1024:.1f}",
        f"{r['rss_kib']['median'] / 1024:.1f}", f"{tf['rss_kib']:.2f} {tr['rss_kib']:.2f}", f"≤ {TARGET_RSS:.2f} × floor")
    row(f"growth over {memory['lessons']} lessons, KiB", str(memory["growth_kib"]), target="≤ 1024")
    row("lesson ÷ full decode, median of 26", ratio_=f"{lesson_ratio:.2f}", target=f"≤ {TARGET_LESSON}")
    row("  in instructions, M: lesson / decode", f"{lesson_ir / 26e6:.2f} / {decode_ir / 26e6:.2f}",
        ratio_=f"{lesson_ir / decode_ir:.2f}")

# Clicks, one server after the other: the program beside the bare client.
row("", "tarbalun", "bare client", "", "÷bare", "target")
results["clicks"] = {"recorder_buffering_ms": recorder_ms,
                     "targets": {"warm_audible_vs_bare": TARGET_CLICK, "first_audible_vs_bare": TARGET_CLICK,
                                 "audible_on_pulseaudio_ms": 30, "first_photon_ms": 8, "warm_photon_ms": 4},
                     "measured": "XTEST release to the end of the first recorded 5 ms above -40 dBFS RMS, dated "
                                 "by its chunk's arrival less the samples after it (recorder buffering included), "
                                 "the lesson files as they ship; and to the first X DAMAGE touching the picture "
                                 "frame"}
missing = 0
for server in servers:
    runs = [json.load(open(os.path.join(out, f"clicks-{server}-{run}.json"))) for run in range(1, click_runs + 1)]
    # Each run's first click is its fresh process's first; the rest are warm, pooled over the runs.
    # The two bare clients' first clicks are alike (a process's first stream) and pooled; their
    # warm clicks differ by what each leaves on the server, and the quicker of the two is the floor.
    first_audible = [c["audible_ms"][0] for c in runs]
    first_bare = [c[kind][0] for c in runs for kind in ("bare_ms", "bare_ending_ms")]
    first_photon = [c["photon_ms"][0] for c in runs]
    warm_audible = present(v for c in runs for v in c["audible_ms"][1:])
    warm_photon = present(v for c in runs for v in c["photon_ms"][1:])
    warm_keeping = median_or_none(present(v for c in runs for v in c["bare_ms"][1:]))
    warm_ending = median_or_none(present(v for c in runs for v in c["bare_ending_ms"][1:]))
    bare_median = min(present([warm_keeping, warm_ending]), default=None)
    figures = {"runs": runs, "bare_median_ms": bare_median, "bare_keeping_median_ms": warm_keeping,
               "bare_ending_median_ms": warm_ending, "warm_audible_median_ms": median_or_none(warm_audible),
               "first_audible_median_ms": median_or_none(present(first_audible)),
               "first_bare_median_ms": median_or_none(present(first_bare)),
               "first_photon_median_ms": median_or_none(present(first_photon)),
               "warm_photon_median_ms": median_or_none(warm_photon)}
    results["clicks"][server] = figures
    warm = figures["warm_audible_median_ms"]
    first, first_bare_median = figures["first_audible_median_ms"], figures["first_bare_median_ms"]
    target = f"≤ 30, ≤ {TARGET_CLICK:.1f} × bare" if server == "pulseaudio" else f"≤ {TARGET_CLICK:.1f} × bare"

    row(f"{server}: click to speech, warm median", fmt(warm), fmt(bare_median),
        ratio_=fmt(warm / bare_median, 2) if warm is not None and bare_median else "", target=target)
    row(f"  first click, median of {click_runs} processes", fmt(first) + range_of(first_audible),
        fmt(first_bare_median) + range_of(first_bare),
        ratio_=fmt(first / first_bare_median, 2) if first is not None and first_bare_median else "", target=target)
    row("  bare client warm: keeps / ends streams", "", f"{fmt(warm_keeping)} / {fmt(warm_ending)}")
    row("  click to photon, warm / first", f"{fmt(figures['warm_photon_median_ms'])} / {fmt(figures['first_photon_median_ms'])}",
        target="≤ 4 / ≤ 8")
    missing += sum(v is None for c in runs for v in c["audible_ms"] + c["photon_ms"] + c["bare_ms"] + c["bare_ending_ms"])
if missing:
    print(f"{missing} click figure(s) missing: no sound or no drawing within the limit")
json.dump(results, open(os.path.join(out, "results.json"), "w"), indent=2, ensure_ascii=False)
print(f"JSON: {os.path.join(out, 'results.json')}")
PY
