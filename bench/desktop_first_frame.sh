#!/usr/bin/env bash
# How soon the desktop window shows its first frame: milliseconds from starting the program to the
# return of its first buffer swap, for two builds in alternating rounds on one virtual display,
# then the median of each and their ratio, and the same for the CPU time the process used by then
# (all its threads; what is left of the wall time is waiting, or a machine too busy to run it).
# The main thread's own account splits that rest: the time it stood ready while others had the
# CPUs (a busy machine), and the time it was blocked (a wait of the program's own: a server's
# answer, another thread). The wall time less the first is what an idle machine would show,
# so two builds compare on a busy machine too.
# The swap is timed by a small preloaded library that wraps SDL_GL_SwapWindow and ends the
# program there. --sound runs a sound server with a null
# sink as a player's machine has one; without it, the machine has no sound device.
#   bench/desktop_first_frame.sh [--rounds N] [--sound] BOOBOO_A BOOBOO_B
set -euo pipefail
rounds=7
sound=0
while [ $# -gt 2 ]; do
    case $1 in
        --rounds) rounds=$2; shift 2 ;;
        --sound) sound=1; shift ;;
        *) break ;;
    esac
done
[ $# -eq 2 ] || { echo "usage: $0 [--rounds N] [--sound] BOOBOO_A BOOBOO_B" >&2; exit 2; }
a=$(realpath "$1")
b=$(realpath "$2")
work=$(mktemp -d)
pulse=
cleanup() {
    [ -n "$pulse" ] && kill "$pulse" 2>/dev/null && wait "$pulse" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/swap.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
void SDL_GL_SwapWindow(void* window) {
    void (*real)(void*) = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct rusage used;
    getrusage(RUSAGE_SELF, &used);
    const long long cpu = (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1000000LL +
                          used.ru_utime.tv_usec + used.ru_stime.tv_usec;
    /* The main thread's time on a CPU and waiting for one, in nanoseconds. */
    long long mainCpu = 0, ready = 0;
    FILE* stat = fopen("/proc/thread-self/schedstat", "r");
    if (!stat || fscanf(stat, "%lld %lld", &mainCpu, &ready) != 2) _exit(1);
    fclose(stat);
    char line[128];
    int n = snprintf(line, sizeof line, "first-swap %lld %lld %lld %lld\n",
                     (long long)now.tv_sec * 1000000000LL + now.tv_nsec, cpu, mainCpu / 1000,
                     ready / 1000);
    if (write(2, line, n) != n) _exit(1);
    _exit(0);
}
EOF
cc -O2 -shared -fPIC -o "$work/swap.so" "$work/swap.c" -ldl

if [ "$sound" = 1 ]; then
    mkdir "$work/pulse"
    HOME=$work/pulse XDG_RUNTIME_DIR=$work/pulse XDG_CONFIG_HOME=$work/pulse \
        PULSE_RUNTIME_PATH=$work/pulse pulseaudio --system=false -n --daemonize=no \
        --exit-idle-time=-1 --disable-shm --log-target=stderr \
        --load "module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
        --load "module-null-sink sink_name=bench_null" --load module-always-sink \
        >"$work/pulse/log" 2>&1 &
    pulse=$!
    for _ in $(seq 100); do [ -S "$work/pulse/native" ] && break; sleep 0.1; done
    [ -S "$work/pulse/native" ] || { echo "the sound server did not start" >&2; exit 1; }
    export PULSE_SERVER=unix:$work/pulse/native
fi

cat >"$work/rounds.sh" <<EOF
#!/usr/bin/env bash
set -euo pipefail
once() {
    local start swap
    start=\$(date +%s%N)
    swap=(\$(cd "$work" && LD_PRELOAD="$work/swap.so" timeout 20 "\$1" --window 600x1000 2>&1 >/dev/null |
        awk '/^first-swap/ { print \$2, \$3, \$4, \$5 }'))
    [ -n "\${swap[0]:-}" ] || { echo "\$1 showed no frame" >&2; exit 1; }
    echo \$(( (swap[0] - start) / 1000 )) \${swap[1]} \${swap[2]} \${swap[3]}
}
for round in \$(seq $rounds); do
    echo "A \$(once "$a")"
    echo "B \$(once "$b")"
done
EOF
bash -c "xvfb-run -a -s '-screen 0 1280x1280x24' bash '$work/rounds.sh'" | awk -v a="$a" -v b="$b" '
    { ++n[$1]; us[$1, n[$1]] = $2; us[$1 "cpu", n[$1]] = $3
      us[$1 "ready", n[$1]] = $5; us[$1 "blocked", n[$1]] = $2 - $4 - $5; us[$1 "idle", n[$1]] = $2 - $5
      printf "round %d %s %.1f ms, CPU %.1f ms; main thread ready %.1f ms, blocked %.1f ms\n",
             n[$1], $1, $2 / 1000, $3 / 1000, $5 / 1000, ($2 - $4 - $5) / 1000 }
    function median(k,   i, j, t, m, v) {
        m = n[substr(k, 1, 1)]
        for (i = 1; i <= m; i++) v[i] = us[k, i]
        for (i = 1; i <= m; i++) for (j = i + 1; j <= m; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
        return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
    }
    END {
        ma = median("A"); mb = median("B"); ca = median("Acpu"); cb = median("Bcpu")
        printf "median of %d rounds: A %.1f ms (%s), B %.1f ms (%s), B / A %.2f\n", n["A"], ma / 1000, a, mb / 1000, b, mb / ma
        printf "CPU by then, median: A %.1f ms, B %.1f ms, B / A %.2f\n", ca / 1000, cb / 1000, cb / ca
        ra = median("Aready"); rb = median("Bready"); ba = median("Ablocked"); bb = median("Bblocked")
        printf "main thread ready for a CPU, median: A %.1f ms, B %.1f ms; blocked: A %.1f ms, B %.1f ms\n", ra / 1000, rb / 1000, ba / 1000, bb / 1000
        ia = median("Aidle"); ib = median("Bidle")
        printf "wall less the ready time (an idle machine), median: A %.1f ms, B %.1f ms, B / A %.2f\n", ia / 1000, ib / 1000, ib / ia
    }'
