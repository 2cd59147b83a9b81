#!/usr/bin/env python3
"""Thread scaling, measured back to back with rounds interleaved:

  scripts/thread-scaling.py bench [--tools build/vormask-tools] [--depth 12]
      [--threads 1,2,4,8] [--rounds 3]
    runs "vormask-tools bench DEPTH N" for each thread count and prints the
    median search time and nodes per second, and both against one thread
    (time to depth as a speed-up, nodes per second as a share of linear).

  scripts/thread-scaling.py short [--engine build/vormask] [--go "go depth 4"]
      [--threads 1,8] [--searches 100] [--rounds 3]
    sends the go line that many times to the engine with "Max Threads" N and
    prints the median wall time from "go" to "bestmove": what waking and
    stopping the threads add to a short search.

The machine's load shows in every figure: give `uptime` with them."""
import argparse, os, statistics, subprocess, tempfile, time

FEN = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 3 9"


def bench(tools, depth, threads):
    out = subprocess.run([tools, "bench", str(depth), str(threads)], capture_output=True, text=True,
                         check=True).stdout
    field = dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)
    return float(field["Time"].split()[0]), float(field["Nodes per second"])


def short(engine, go, threads, searches):
    # A scratch working folder: the engine looks there for its files.
    p = subprocess.Popen([os.path.abspath(engine)], cwd=tempfile.mkdtemp(prefix="vormask-scaling-"),
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(line):
        p.stdin.write(line + "\n")
        p.stdin.flush()

    def wait_for(prefix):
        for line in p.stdout:
            if line.startswith(prefix):
                return

    for line in ("setoption name OwnBook value false", f"setoption name Max Threads value {threads}",
                 f"position fen {FEN}", "isready"):
        send(line)
    wait_for("readyok")
    times = []
    for _ in range(searches):
        start = time.perf_counter()
        send(go)
        wait_for("bestmove")
        times.append(time.perf_counter() - start)
    send("quit")
    p.wait()
    return statistics.median(times)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("mode", choices=["bench", "short"])
    ap.add_argument("--tools", default="build/vormask-tools")
    ap.add_argument("--engine", default="build/vormask")
    ap.add_argument("--depth", type=int, default=12)
    ap.add_argument("--go", default="go depth 4")
    ap.add_argument("--threads", default=None)
    ap.add_argument("--searches", type=int, default=100)
    ap.add_argument("--rounds", type=int, default=3)
    a = ap.parse_args()
    counts = [int(t) for t in (a.threads or ("1,2,4,8" if a.mode == "bench" else "1,8")).split(",")]
    results = {n: [] for n in counts}
    for r in range(a.rounds):
        for n in counts:
            if a.mode == "bench":
                results[n].append(bench(a.tools, a.depth, n))
                print(f"round {r + 1} threads {n}: {results[n][-1][0]:.3f} s {results[n][-1][1]:,.0f} nps",
                      flush=True)
            else:
                results[n].append(short(a.engine, a.go, n, a.searches))
                print(f"round {r + 1} threads {n}: {results[n][-1] * 1000:.2f} ms", flush=True)
    print(f"load average {os.getloadavg()[0]:.1f}")
    if a.mode == "bench":
        t1 = statistics.median(t for t, _ in results[counts[0]])
        n1 = statistics.median(s for _, s in results[counts[0]])
        print("threads  time s  speed-up  nodes/s      share of linear")
        for n in counts:
            t = statistics.median(t for t, _ in results[n])
            s = statistics.median(s for _, s in results[n])
            print(f"{n:7d} {t:7.3f} {t1 / t:9.2f}  {s:12,.0f} {s / (n1 * n / counts[0]):8.2f}")
    else:
        for n in counts:
            print(f"threads {n}: median {statistics.median(results[n]) * 1000:.2f} ms per search")


if __name__ == "__main__":
    main()
