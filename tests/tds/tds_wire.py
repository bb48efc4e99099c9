"""TDS 7.4 on the wire: packets over a plain or a TLS link, and the tokens of a reply."""

import ssl
import struct

from sql_types import COLLATION

# Packet types (MS-TDS 2.2.3.1.1).
SQL_BATCH, RPC, REPLY, ATTENTION, TRANSACTION, LOGIN7, PRELOGIN = 1, 3, 4, 6, 14, 16, 18
END_OF_MESSAGE = 0x01
HEADER = 8

# Token types and DONE status bits (MS-TDS 2.2.7).
COLMETADATA, ROW, ERROR, INFO, LOGINACK, ENVCHANGE, DONE = 0x81, 0xD1, 0xAA, 0xAB, 0xAD, 0xE3, 0xFD
DONE_FINAL, DONE_ERROR, DONE_COUNT, DONE_ATTN = 0x00, 0x02, 0x10, 0x20
SELECT_COMMAND = 0xC1

SERVER_NAME = "zovudevoziz-tds"


class Closed(Exception):
    """The client closed the connection."""


class PlainLink:
    def __init__(self, sock):
        self.sock = sock

    def recv_exact(self, size):
        data = bytearray()
        while len(data) < size:
            chunk = self.sock.recv(size - len(data))
            if not chunk:
                raise Closed()
            data += chunk
        return bytes(data)

    def send(self, data):
        self.sock.sendall(data)


class TlsLink:
    """TLS records straight on the socket, as the driver sends them once the handshake ends."""

    def __init__(self, sock, tls, incoming, outgoing):
        self.sock, self.tls, self.incoming, self.outgoing = sock, tls, incoming, outgoing
        self.buffer = bytearray()

    def recv_exact(self, size):
        while len(self.buffer) < size:
            try:
                self.buffer += self.tls.read(65536)
            except ssl.SSLWantReadError:
                raw = self.sock.recv(65536)
                if not raw:
                    raise Closed() from None
                self.incoming.write(raw)
            except ssl.SSLZeroReturnError:
                raise Closed() from None
        data = bytes(self.buffer[:size])
        del self.buffer[:size]
        return data

    def send(self, data):
        self.tls.write(data)
        self.sock.sendall(self.outgoing.read())


class PacketStream:
    """Messages of the client, and replies cut into packets of the negotiated size."""

    def __init__(self, link):
        self.link = link
        self.packet_size = 4096

    def read_message(self):
        """(packet type, payload) of the next whole message."""
        payload = bytearray()
        while True:
            header = self.link.recv_exact(HEADER)
            kind, status, length = header[0], header[1], struct.unpack(">H", header[2:4])[0]
            if length < HEADER:
                raise Closed()
            payload += self.link.recv_exact(length - HEADER)
            if status & END_OF_MESSAGE:
                return kind, bytes(payload)

    def send_packet(self, kind, data, last):
        header = struct.pack(">BBHHBB", kind, END_OF_MESSAGE if last else 0, len(data) + HEADER,
                             0, 1, 0)
        self.link.send(header + data)

    def send_message(self, kind, data):
        Reply(self, kind).write(data).finish()


class Reply:
    """A reply written token by token; full packets leave as soon as they are full."""

    def __init__(self, stream, kind=REPLY):
        self.stream, self.kind = stream, kind
        self.buffer = bytearray()

    def write(self, data):
        self.buffer += data
        room = self.stream.packet_size - HEADER
        # At least one byte stays behind for the packet that ends the message.
        while len(self.buffer) > room:
            self.stream.send_packet(self.kind, bytes(self.buffer[:room]), False)
            del self.buffer[:room]
        return self

    def flush(self):
        """Sends what is written so far without ending the message (before a connection drop)."""
        if self.buffer:
            self.stream.send_packet(self.kind, bytes(self.buffer), False)
            self.buffer.clear()

    def finish(self):
        self.stream.send_packet(self.kind, bytes(self.buffer), True)
        self.buffer.clear()


def b_varchar(text):
    data = text.encode("utf-16-le")
    return bytes([len(data) // 2]) + data


def us_varchar(text):
    data = text.encode("utf-16-le")
    return struct.pack("<H", len(data) // 2) + data


def prelogin_reply(encryption):
    # VERSION (SQL Server 15.0.2000), ENCRYPTION, INSTOPT, THREADID, MARS.
    options = [(0, bytes([15, 0, 0x07, 0xD0, 0, 0])), (1, bytes([encryption])), (2, b"\x00"),
               (3, b""), (4, b"\x00")]
    offset = 5 * len(options) + 1
    table, data = bytearray(), bytearray()
    for token, value in options:
        table += struct.pack(">BHH", token, offset + len(data), len(value))
        data += value
    return bytes(table) + b"\xff" + bytes(data)


def loginack(tds_version):
    body = (bytes([1]) + struct.pack(">I", tds_version) + b_varchar("Microsoft SQL Server") +
            bytes([15, 0, 0x07, 0xD0]))
    return bytes([LOGINACK]) + struct.pack("<H", len(body)) + body


def envchange(kind, new, old):
    body = bytes([kind]) + b_varchar(new) + b_varchar(old)
    return bytes([ENVCHANGE]) + struct.pack("<H", len(body)) + body


def envchange_collation():
    body = bytes([7, len(COLLATION)]) + COLLATION + b"\x00"
    return bytes([ENVCHANGE]) + struct.pack("<H", len(body)) + body


def message(token, number, text, severity, state=1):
    body = (struct.pack("<iBB", number, state, severity) + us_varchar(text) +
            b_varchar(SERVER_NAME) + b_varchar("") + struct.pack("<i", 1))
    return bytes([token]) + struct.pack("<H", len(body)) + body


def error(server_error):
    return message(ERROR, server_error.number, server_error.message, server_error.severity,
                   server_error.state)


def info(number, text):
    return message(INFO, number, text, 0)


def done(status, command=0, count=0):
    return bytes([DONE]) + struct.pack("<HHQ", status, command, count)


def colmetadata(columns):
    out = bytearray([COLMETADATA]) + struct.pack("<H", len(columns))
    for column in columns:
        # fNullable, usUpdateable read/write, fIdentity.
        flags = (0x01 if column.nullable else 0) | (0x10 if column.type.identity else 0x08)
        out += struct.pack("<IH", 0, flags) + column.type.type_info() + b_varchar(column.name)
    return bytes(out)


def row(columns, values):
    out = bytearray([ROW])
    for column, value in zip(columns, values):
        out += column.type.encode(value, column.name)
    return bytes(out)
