# Just enough of a Wayland client, spoken on the wire without bindings, for the test tools that drive kwin
# through its own protocols (kwin_input.py, kwin_outputs.py): the registry, binding globals, requests,
# events handed to a handler, and round trips.
import os
import socket
import struct
import sys


class Wayland:
    def __init__(self):
        path = os.path.join(os.environ['XDG_RUNTIME_DIR'], os.environ.get('WAYLAND_DISPLAY', 'wayland-0'))
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.buffer = b''
        self.globals = []  # (name, interface, version) as the registry announced them
        self.handler = None  # called with (object, opcode, payload) for every other event
        self.registry = self.new_id()
        self.send(1, 1, struct.pack('<I', self.registry))  # wl_display.get_registry
        self.roundtrip()

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, payload):
        self.sock.sendall(struct.pack('<II', obj, (8 + len(payload)) << 16 | opcode) + payload)

    def roundtrip(self):
        """Sends wl_display.sync and reads events until its callback is done: the compositor has then
        handled every request sent before."""
        callback = self.new_id()
        self.send(1, 0, struct.pack('<I', callback))
        while True:
            obj, opcode, payload = self.read_event()
            if obj == callback and opcode == 0:
                return
            if obj == 1 and opcode == 0:  # wl_display.error
                _, code = struct.unpack_from('<II', payload)
                sys.exit('Wayland error %d: %s' % (code, read_string(payload, 8)[0]))
            if obj == self.registry and opcode == 0:  # wl_registry.global
                name, = struct.unpack_from('<I', payload)
                interface, end = read_string(payload, 4)
                version, = struct.unpack_from('<I', payload, end)
                self.globals.append((name, interface, version))
            elif obj != 1 and self.handler is not None:
                self.handler(obj, opcode, payload)

    def read_event(self):
        while True:
            if len(self.buffer) >= 8:
                obj, word = struct.unpack_from('<II', self.buffer)
                size = word >> 16
                if len(self.buffer) >= size:
                    payload, self.buffer = self.buffer[8:size], self.buffer[size:]
                    return obj, word & 0xffff, payload
            data = self.sock.recv(65536)
            if not data:
                sys.exit('the compositor closed the connection')
            self.buffer += data

    def bind_all(self, interface, highest):
        """Binds every global of the interface, at most at version `highest`: [(object, version)]."""
        bound = []
        for name, offered, version in self.globals:
            if offered != interface:
                continue
            version = min(version, highest)
            obj = self.new_id()
            self.send(self.registry, 0,
                      struct.pack('<I', name) + string(interface) + struct.pack('<II', version, obj))
            bound.append((obj, version))
        if not bound:
            sys.exit('the compositor offers no ' + interface)
        return bound

    def bind(self, interface, highest):
        return self.bind_all(interface, highest)[0]


def string(text):
    data = text.encode() + b'\0'
    return struct.pack('<I', len(data)) + data + b'\0' * (-len(data) % 4)


def read_string(payload, offset):
    length, = struct.unpack_from('<I', payload, offset)
    text = payload[offset + 4:offset + 4 + length - 1].decode()
    return text, offset + 4 + length + (-length % 4)


def fixed(value):
    return struct.pack('<i', int(round(value * 256)))
