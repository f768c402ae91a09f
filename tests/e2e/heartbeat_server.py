#!/usr/bin/env python3
"""A game server's heartbeat, as the tests' own game server: it listens on HOST:PORT, sends every
connection "PING n" once a second and records when each answer "PONG n" came back.

Usage: heartbeat_server.py HOST PORT LOG [POLICY]
Each line of LOG: "connected T", "ping N SENT ANSWERED" (seconds since the epoch; the answer's latency is
their difference) or "closed T". POLICY, when given, is answered to a "<policy-file-request/>" on the
same port (the Flash player's socket policy) instead of the heartbeat. "ready" is written first."""
import socket
import sys
import threading
import time


def serve(conn, log, lock, policy):
    def write(line):
        with lock:
            log.write(line + "\n")
            log.flush()

    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    conn.settimeout(0.05)
    first = b""
    try:
        first = conn.recv(64)
    except socket.timeout:
        pass
    except OSError:
        return
    if first.startswith(b"<policy-file-request/>"):
        if policy is not None:
            conn.sendall(policy.encode() + b"\0")
        conn.close()
        return
    write("connected %.6f" % time.time())
    sent = {}
    buffer = first
    number = 0
    next_ping = time.time() + 1.0
    while True:
        now = time.time()
        if now >= next_ping:
            number += 1
            sent[number] = now
            try:
                conn.sendall(b"PING %d\n" % number)
            except OSError:
                break
            next_ping += 1.0
        try:
            data = conn.recv(4096)
            if not data:
                break
            buffer += data
        except socket.timeout:
            pass
        except OSError:
            break
        answered = time.time()
        while b"\n" in buffer:
            line, buffer = buffer.split(b"\n", 1)
            parts = line.split()
            if len(parts) == 2 and parts[0] == b"PONG" and parts[1].isdigit():
                n = int(parts[1])
                if n in sent:
                    write("ping %d %.6f %.6f" % (n, sent.pop(n), answered))
    write("closed %.6f" % time.time())
    conn.close()


def main():
    host, port, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    policy = sys.argv[4] if len(sys.argv) > 4 else None
    log = open(path, "a")
    lock = threading.Lock()
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((host, port))
    server.listen(8)
    with lock:
        log.write("ready\n")
        log.flush()
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn, log, lock, policy), daemon=True).start()


if __name__ == "__main__":
    main()
