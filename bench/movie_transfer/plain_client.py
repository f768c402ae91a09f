#!/usr/bin/env python3
"""The plain client of the transfer benchmark: one connection to the file service, every file of a set
asked for at once, each answer's file bytes copied out, as the benchmark's movie does. Prints the same
lines as the movie ("transfer <set> round <n> files <count> bytes <total> ms <elapsed>").

Usage: plain_client.py PORT ROUNDS BIG_COUNT BIG_SIZE SMALL_COUNT SMALL_SIZE"""
import socket
import struct
import sys
import time

MAGIC = 0xCCEECCFF


def request(serial, name):
    tag = b"bench"
    raw = name.encode()
    body = (struct.pack("<BIII", 2, serial, 0, 0) + struct.pack("<H", len(tag)) + tag + b"\0" +
            struct.pack("<H", len(raw)) + raw + b"\0")
    return struct.pack("<II", MAGIC, len(body)) + body


class Connection:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = bytearray()
        self.serial = 0
        self.sock.sendall(b"KQFC")
        while len(self.buffer) < 4:
            self.receive()
        if bytes(self.buffer[:4]) != b"KQFS":
            sys.exit("plain client: no greeting")
        del self.buffer[:4]

    def receive(self):
        chunk = self.sock.recv(1 << 20)
        if not chunk:
            sys.exit("plain client: the file service closed the connection")
        self.buffer += chunk

    def batch(self, names, size):
        """Asks for every name at once and answers the file bytes received when all have come."""
        out = bytearray()
        for name in names:
            self.serial += 1
            out += request(self.serial, name)
        self.sock.sendall(out)
        awaited = len(names)
        received = 0
        parsed = 0
        while awaited:
            self.receive()
            while len(self.buffer) - parsed >= 8:
                magic, length = struct.unpack_from("<II", self.buffer, parsed)
                if magic != MAGIC:
                    sys.exit("plain client: a frame without the magic")
                if len(self.buffer) - parsed - 8 < length:
                    break
                at = parsed + 8 + 13
                tag_length = struct.unpack_from("<H", self.buffer, at)[0]
                at += 2 + tag_length + 1
                status, got = struct.unpack_from("<BI", self.buffer, at)
                at += 5
                if status != 0 or got != size:
                    sys.exit("plain client: a file came back with status %d and %d bytes" % (status, got))
                bytes(self.buffer[at:at + got])  # the file, as a game keeps it
                received += got
                awaited -= 1
                parsed += 8 + length
            if parsed:
                del self.buffer[:parsed]
                parsed = 0
        return received


def main():
    port, rounds, big_count, big_size, small_count, small_size = map(int, sys.argv[1:7])
    connection = Connection(port)
    sets = [("big", big_count, big_size), ("small", small_count, small_size)]
    for name, count, size in sets:  # the first pass: the files are cache hits by now, as for the movie
        connection.batch(["bench/%s%03d.bin" % (name, i) for i in range(count)], size)
    for round_ in range(rounds):
        for name, count, size in sets:
            started = time.monotonic()
            received = connection.batch(["bench/%s%03d.bin" % (name, i) for i in range(count)], size)
            elapsed = (time.monotonic() - started) * 1000
            print("transfer %s round %d files %d bytes %d ms %.1f" % (name, round_, count, received, elapsed),
                  flush=True)


if __name__ == "__main__":
    main()
