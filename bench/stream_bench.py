#!/usr/bin/env python3
"""Stream benchmark: the same kvsim stream received by our receiver and by the
peer receiver (arv-camera-test-0.8), one after the other, at rising frame
rates with 1500- and 9000-byte packets. Reports throughput, frames lost and
CPU seconds per gigabyte received for both. Runs only inside scripts/netns.
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import time


def process_cpu(pid):
    """User and system CPU seconds a running process has used so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def run_child(argv, env=None):
    """Runs argv to its end; returns (output, cpu seconds of the child)."""
    child = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                             env=env)
    output = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    return output, usage.ru_utime + usage.ru_stime, child.returncode


def ours(build, receiver, address, fps, packet, seconds, width, height, socket_path):
    env = dict(os.environ)
    if socket_path:
        env["KV_STREAM_RECEIVER"] = "socket"
    out, cpu, code = run_child([f"{build}/bin/{receiver}", "--address", address,
                                "--seconds", str(seconds), "--fps", str(fps),
                                "--packet-size", str(packet), "--width", str(width),
                                "--height", str(height)], env)
    values = dict(re.findall(r"(\w+)=([\d.]+)", out))
    path = re.search(r"path=(\w+)", out)
    if code != 0 or "frames" not in values:
        return None, out
    frames = int(values["frames"])
    # The grab receiver counts what it missed as "lost", the stream receiver as "missing".
    if int(values["bad"]) or int(values.get("missing", values.get("lost", 0))):
        print(f"ours at {fps} fps, {packet} bytes: {out.strip()}", file=sys.stderr)
    elapsed = float(values["seconds"])
    # Intervals between the first and the last image: frames - 1 of them.
    received = int(values["bytes"]) * (frames - 1) / frames if frames else 0
    # A receiver that sees only good images reports what it lost as a whole.
    lost = int(values["lost"]) if "lost" in values else int(values["bad"]) + int(values["missing"])
    return {"frames": frames, "lost": lost, "path": path.group(1) if path else "-",
            "switches": int(values.get("switches", 0)),
            "bytes": received, "seconds": elapsed, "cpu": cpu}, out


def peer(address, fps, packet, seconds, width, height):
    out, cpu, code = run_child(["arv-camera-test-0.8", "-n", address, f"--duration={seconds}",
                                "-f", str(fps), "-i", str(packet), "-w", str(width),
                                "-h", str(height)])
    def stat(name):
        m = re.search(rf"^{name}\s*=\s*(\d+)", out, re.M)
        return int(m.group(1)) if m else 0
    if "n_completed_buffers" not in out:
        return None, out
    if stat("n_failures") or stat("n_missing_frames") or stat("n_underruns"):
        print(f"peer at {fps} fps, {packet} bytes: failures {stat('n_failures')}, missing "
              f"{stat('n_missing_frames')}, underruns {stat('n_underruns')}", file=sys.stderr)
    return {"frames": stat("n_completed_buffers"),
            "lost": stat("n_failures") + stat("n_missing_frames") + stat("n_underruns"),
            "bytes": stat("n_transferred_bytes"), "seconds": float(seconds), "cpu": cpu}, out


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="release build folder")
    parser.add_argument("--address", default="127.0.0.150")
    parser.add_argument("--seconds", type=int, default=3)
    parser.add_argument("--rates", default="50,100,200,400,800")
    parser.add_argument("--packets", default="1500,9000")
    parser.add_argument("--width", type=int, default=1024)
    parser.add_argument("--height", type=int, default=768)
    parser.add_argument("--link-rate", default="10000", help="kvsim line rate in Mbit/s")
    parser.add_argument("--receiver", default="kv_bench_stream_receiver",
                        help="our receiving program: kv_bench_stream_receiver (the toolkit "
                        "device alone) or kv_bench_gev_grab (the GigE Vision device object "
                        "grabbing into a KvImageBuffer)")
    parser.add_argument("--socket-path", action="store_true",
                        help="our receiver reads its socket even where it could use a packet "
                        "ring (KV_STREAM_RECEIVER=socket)")
    args = parser.parse_args()
    if os.environ.get("KV_IN_PRIVATE_NETNS") != "1":
        sys.exit("stream_bench.py runs only inside scripts/netns")

    kvsim = subprocess.Popen([f"{args.build}/bin/kvsim", "--address", args.address, "--gige",
                              "--link-rate", args.link_rate],
                             stdout=subprocess.PIPE, text=True)
    if "serving" not in kvsim.stdout.readline():
        sys.exit("kvsim did not start")
    frame = args.width * args.height
    print(f"Ours: {args.receiver}. Peer: arv-camera-test-0.8.")
    print(f"Same kvsim stream ({args.width}x{args.height} Mono8, {frame} bytes a frame, line "
          f"rate {args.link_rate} Mbit/s), {args.seconds} s per run; CPU is the receiving "
          "process's user+system time.")
    print("On loopback the kernel delivers a packet in the sender's context: work a receiver "
          "leaves to the kernel (a packet socket's ring) shows up as kvsim CPU, so both are "
          "given per GB.")
    print(f"Load average at the start: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    # waits/s: times a second our process's threads gave up the CPU to wait.
    header = (f"{'packet':>6} {'fps':>5} {'wanted MB/s':>11} | {'path':>6} {'ours MB/s':>9} "
              f"{'lost':>5} {'CPU s/GB':>8} {'kvsim':>6} {'waits/s':>7} | {'peer MB/s':>9} "
              f"{'lost':>5} {'CPU s/GB':>8} {'kvsim':>6} | ratio")
    print(header)
    print("-" * len(header))
    try:
        for packet in [int(p) for p in args.packets.split(",")]:
            for fps in [int(r) for r in args.rates.split(",")]:
                row = []
                for name, receive in (("ours", lambda: ours(args.build, args.receiver,
                                                            args.address, fps, packet,
                                                            args.seconds, args.width, args.height,
                                                            args.socket_path)),
                                      ("peer", lambda: peer(args.address, fps, packet,
                                                            args.seconds, args.width,
                                                            args.height))):
                    before = process_cpu(kvsim.pid)
                    result, out = receive()
                    if result is not None:
                        result["sender"] = process_cpu(kvsim.pid) - before
                    if result is None:
                        print(f"{name} receiver failed at {fps} fps, {packet} bytes:\n{out}",
                              file=sys.stderr)
                    row.append(result)
                    time.sleep(0.3)
                cells = []
                for r in row:
                    if r is None or r["seconds"] <= 0 or r["bytes"] <= 0:
                        cells.append(f"{'-':>9} {'-':>5} {'-':>8} {'-':>6}")
                        continue
                    if "path" in r:
                        cells.append(f"{r['path']:>6}")
                    mbs = r["bytes"] / r["seconds"] / 1e6
                    gb = r["bytes"] / 1e9
                    cells.append(f"{mbs:9.1f} {r['lost']:5d} {r['cpu'] / gb:8.2f} "
                                 f"{r['sender'] / gb:6.2f}")
                ratio = "-"
                if all(r and r["bytes"] > 0 for r in row):
                    # Receiver CPU per byte of the peer over ours: above 1 means we spend less.
                    peer_cost = row[1]["cpu"] / row[1]["bytes"]
                    ours_cost = row[0]["cpu"] / row[0]["bytes"]
                    ratio = f"{peer_cost / ours_cost:.2f}"
                wanted = fps * frame / 1e6
                if len(cells) == 2:  # ours gave no row: no path either
                    cells.insert(0, f"{'-':>6}")
                switches = "-"
                if row[0] and row[0]["seconds"] > 0 and "switches" in row[0]:
                    switches = f"{row[0]['switches'] / row[0]['seconds']:.0f}"
                cells[1] += f" {switches:>7}"
                print(f"{packet:6d} {fps:5d} {wanted:11.1f} | {cells[0]} {cells[1]} | {cells[2]} "
                      f"| {ratio}", flush=True)
        print(f"Load average at the end: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    finally:
        kvsim.send_signal(signal.SIGINT)
        kvsim.wait()


if __name__ == "__main__":
    main()
