#!/usr/bin/python3
"""A test server that speaks enough TDS 7.4 for the FreeTDS ODBC driver, over the ERP stand-in.

Each TDS session gets a PostgreSQL session of its own on the stand-in and runs its SQL batches
there; rows come back with the column metadata SQL Server would send (erp_columns.py). It does
PRELOGIN (with TLS 1.2 for the login alone, or for the whole session when the client asks for
encryption), LOGIN7 and SQL batches; nothing else.

A login's name is the schema it sees ("dbo" is PostgreSQL's "public"), its password the one in
ZV_TDS_PASSWORD. A test makes the server close a session after some rows of a result with a
table tds_close_after(rows int) in that schema.

    tds_server.py --port PORT --pg-host SOCKET_DIR --pg-port PORT [--cert PEM --key PEM]
                  [--pid-file FILE]

Logs go to standard error; passwords never do.
"""

import argparse
import os
import re
import signal
import socket
import ssl
import struct
import sys
import threading

import psycopg2
from psycopg2 import sql

import tds_wire as wire
from erp_columns import describe
from server_error import ServerError

DEFAULT_DATABASE = "NEGOCIO"
# PRELOGIN encryption values (MS-TDS 2.2.6.5).
ENCRYPT_OFF, ENCRYPT_ON, ENCRYPT_NOT_SUP = 0x00, 0x01, 0x02
ENCRYPTION_STATES = {ENCRYPT_OFF: "login encrypted", ENCRYPT_ON: "encrypted",
                     ENCRYPT_NOT_SUP: "plain"}

_log_lock = threading.Lock()


def log(text):
    with _log_lock:
        print(text, file=sys.stderr, flush=True)


# PostgreSQL's errors as SQL Server numbers them; the text keeps what PostgreSQL names.
def _undefined(number, template, pattern):
    def convert(error):
        found = re.search(pattern, error.diag.message_primary or "")
        name = next(g for g in found.groups() if g).split(".")[-1] if found else "?"
        return ServerError(number, template.format(name))
    return convert


_ERRORS = {
    "42P01": _undefined(208, "Invalid object name '{}'.", r'relation "([^"]+)"'),
    "42703": _undefined(207, "Invalid column name '{}'.",
                        r'column (?:"([^"]+)"|(\S+)) does not exist'),
    "42702": _undefined(209, "Ambiguous column name '{}'.", r'column reference "([^"]+)"'),
    "22012": lambda error: ServerError(8134, "Divide by zero error encountered."),
    "22003": lambda error: ServerError(
        8115, "Arithmetic overflow error converting expression to data type "
              f"{'int' if 'integer' in (error.diag.message_primary or '') else 'numeric'}."),
}


def server_error_of(error):
    convert = _ERRORS.get(error.pgcode)
    if convert:
        return convert(error)
    return ServerError(50000, (error.diag.message_primary or str(error)).strip())


def connection_lost(error):
    return isinstance(error, (psycopg2.OperationalError, psycopg2.InterfaceError)) or (
        error.pgcode or "").startswith(("57P", "08"))


class Session(threading.Thread):
    def __init__(self, server, sock, address):
        super().__init__(daemon=True)
        self.server, self.sock, self.address = server, sock, address
        self.stream = wire.PacketStream(wire.PlainLink(sock))
        self.pg = None
        self.user = "?"
        self.database = DEFAULT_DATABASE

    def run(self):
        try:
            encryption = self.prelogin()
            self.login(encryption)
            while self.serve_one():
                pass
        except wire.Closed:
            pass
        except (ssl.SSLError, OSError) as error:
            log(f"{self.address}: connection ended: {error}")
        except Exception as error:  # a session's fault must not end the server
            log(f"{self.address}: session failed: {error!r}")
        finally:
            if self.pg is not None:
                self.pg.close()
            self.sock.close()

    # PRELOGIN and TLS ---------------------------------------------------------------------

    def prelogin(self):
        kind, payload = self.stream.read_message()
        if kind != wire.PRELOGIN:
            raise wire.Closed()
        offered = ENCRYPT_NOT_SUP
        for i in range(0, len(payload), 5):
            if payload[i] == 0xFF:
                break
            token, offset, length = struct.unpack(">BHH", payload[i:i + 5])
            if token == 1 and length >= 1:
                offered = payload[offset]
        # As SQL Server, which always has a certificate: the login travels in TLS unless the
        # client has none; the whole session when the client asks for it.
        if self.server.tls is None or offered == ENCRYPT_NOT_SUP:
            reply = ENCRYPT_NOT_SUP
        else:
            reply = ENCRYPT_ON if offered in (ENCRYPT_ON, 0x03) else ENCRYPT_OFF
        self.stream.send_message(wire.REPLY, wire.prelogin_reply(reply))
        if reply != ENCRYPT_NOT_SUP:
            self.handshake()
        return reply

    def handshake(self):
        """TLS handshake records inside PRELOGIN packets, as the driver expects them."""
        incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        tls = self.server.tls.wrap_bio(incoming, outgoing, server_side=True)
        while True:
            try:
                tls.do_handshake()
                break
            except ssl.SSLWantReadError:
                pending = outgoing.read()
                if pending:
                    self.stream.send_message(wire.PRELOGIN, pending)
                _, data = self.stream.read_message()
                incoming.write(data)
        pending = outgoing.read()
        if pending:
            self.stream.send_message(wire.PRELOGIN, pending)
        self.stream.link = wire.TlsLink(self.sock, tls, incoming, outgoing)

    # LOGIN7 --------------------------------------------------------------------------------

    def login(self, encryption):
        kind, payload = self.stream.read_message()
        if encryption == ENCRYPT_OFF:
            # TLS carried the login alone; the session goes on in plain text.
            self.stream.link = wire.PlainLink(self.sock)
        if kind != wire.LOGIN7 or len(payload) < 94:
            raise wire.Closed()
        tds_version = struct.unpack("<I", payload[4:8])[0]
        self.stream.packet_size = max(512, min(32767, struct.unpack("<I", payload[8:12])[0]))

        def field(at, password=False):
            offset, length = struct.unpack("<HH", payload[at:at + 4])
            data = payload[offset:offset + 2 * length]
            if password:
                data = bytes((((b ^ 0xA5) << 4) & 0xF0) | ((b ^ 0xA5) >> 4) for b in data)
            return data.decode("utf-16-le", "replace")

        self.user = field(40)
        password = field(44, password=True)
        database = field(68) or DEFAULT_DATABASE
        schema = "public" if self.user.lower() == "dbo" else self.user.lower()
        failure = wire.error(ServerError(18456, f"Login failed for user '{self.user}'.", 14))
        if password != self.server.password:
            log(f"{self.address}: login of {self.user!r} refused: wrong password")
            self.stream.send_message(wire.REPLY, failure + wire.done(wire.DONE_ERROR))
            raise wire.Closed()
        try:
            # The session's encryption shows in pg_stat_activity, for tests to check.
            self.pg = self.server.connect_postgres(
                database, f"tds {self.user}: {ENCRYPTION_STATES[encryption]}")
        except psycopg2.OperationalError as error:
            if "does not exist" not in str(error):
                log(f"{self.address}: the ERP stand-in is unreachable: {error}".strip())
                raise wire.Closed() from None
            log(f"{self.address}: login of {self.user!r} refused: no database {database!r}")
            unknown = wire.error(ServerError(
                4060, f'Cannot open database "{database}" requested by the login. '
                      "The login failed.", 11))
            self.stream.send_message(wire.REPLY, unknown + failure + wire.done(wire.DONE_ERROR))
            raise wire.Closed() from None
        with self.pg.cursor() as cursor:
            cursor.execute("SELECT 1 FROM pg_namespace WHERE nspname = %s", (schema,))
            known = cursor.fetchone() is not None
            if known:
                cursor.execute(sql.SQL("SET search_path TO {}").format(sql.Identifier(schema)))
        if not known:
            log(f"{self.address}: login of {self.user!r} refused: no schema {schema!r}")
            self.stream.send_message(wire.REPLY, failure + wire.done(wire.DONE_ERROR))
            raise wire.Closed()
        self.database = database
        version = tds_version if tds_version in (0x72090002, 0x730B0003, 0x74000004) else 0x74000004
        log(f"{self.address}: {self.user!r} logged in to {database!r}, TDS {version:#x}, "
            f"{ENCRYPTION_STATES[encryption]}")
        self.stream.send_message(wire.REPLY, b"".join([
            wire.envchange(1, database, "master"),
            wire.info(5701, f"Changed database context to '{database}'."),
            wire.envchange_collation(),
            wire.envchange(2, "us_english", ""),
            wire.envchange(4, str(self.stream.packet_size), str(self.stream.packet_size)),
            wire.loginack(version),
            wire.done(wire.DONE_FINAL),
        ]))

    # SQL batches ---------------------------------------------------------------------------

    def serve_one(self):
        kind, payload = self.stream.read_message()
        if kind == wire.ATTENTION:
            self.stream.send_message(wire.REPLY, wire.done(wire.DONE_ATTN))
        elif kind == wire.SQL_BATCH:
            headers = struct.unpack("<I", payload[:4])[0] if len(payload) >= 4 else 0
            text = payload[headers if 4 <= headers <= len(payload) else 0:].decode("utf-16-le")
            return self.batch(text)
        else:
            self.fail(wire.Reply(self.stream), ServerError(
                50000, f"The ERP stand-in takes SQL batches only, not packets of type {kind}."))
        return True

    def fail(self, reply, server_error, status=0, count=0):
        reply.write(wire.error(server_error) + wire.done(wire.DONE_ERROR | status, 0, count))
        reply.finish()

    # USE [db] is SQL Server's alone: the session's own database is the only one it may name.
    _USE = re.compile(r'^\s*use\s+(?:\[([^\]]+)\]|"([^"]+)"|(\w+))\s*;?\s*$', re.IGNORECASE)

    def batch(self, text):
        reply = wire.Reply(self.stream)
        use = self._USE.match(text)
        if use:
            name = next(g for g in use.groups() if g)
            if name.lower() != self.database.lower():
                self.fail(reply, ServerError(
                    911, f"Database '{name}' does not exist. Make sure that the name is entered "
                         "correctly."))
            else:
                reply.write(wire.envchange(1, self.database, self.database) +
                            wire.info(5701, f"Changed database context to '{self.database}'.") +
                            wire.done(wire.DONE_FINAL))
                reply.finish()
            return True
        # Everything else goes to PostgreSQL as it is: the ERP's queries are plain SQL, and
        # PostgreSQL folds their unquoted names to the lower case of the stand-in's tables.
        try:
            with self.pg.cursor() as cursor:
                cursor.execute(text)
                if cursor.description is None:
                    count = max(cursor.rowcount, 0)
                    reply.write(wire.done(wire.DONE_COUNT, 0, count))
                    reply.finish()
                    return True
                rows = cursor.fetchall()
                columns = describe(cursor, cursor.description)
                close_after = self.close_after(cursor)
        except psycopg2.Error as error:
            if connection_lost(error) or self.pg.closed:
                log(f"{self.address}: the stand-in's session ended: {error}".strip())
                return False
            self.fail(reply, server_error_of(error))
            return True
        except ServerError as error:
            self.fail(reply, error)
            return True
        return self.send_rows(reply, columns, rows, close_after)

    def close_after(self, cursor):
        cursor.execute("SELECT to_regclass('tds_close_after') IS NOT NULL")
        if not cursor.fetchone()[0]:
            return None
        cursor.execute("SELECT min(rows) FROM tds_close_after")
        return cursor.fetchone()[0]

    def send_rows(self, reply, columns, rows, close_after):
        reply.write(wire.colmetadata(columns))
        for sent, values in enumerate(rows):
            if close_after is not None and sent >= close_after:
                reply.flush()
                log(f"{self.address}: closing the connection after {sent} rows, as "
                    "tds_close_after says")
                self.sock.shutdown(socket.SHUT_RDWR)
                return False
            try:
                reply.write(wire.row(columns, values))
            except ServerError as error:
                # As SQL Server: the rows sent so far stand, the error ends the result.
                self.fail(reply, error, wire.DONE_COUNT, sent)
                return True
        reply.write(wire.done(wire.DONE_COUNT, wire.SELECT_COMMAND, len(rows)))
        reply.finish()
        return True


class Server:
    def __init__(self, args):
        self.args = args
        self.password = os.environ.get("ZV_TDS_PASSWORD", "")
        self.tls = None
        if args.cert:
            self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            # FreeTDS 1.3 waits for ever in a TLS 1.3 handshake carried in TDS packets.
            self.tls.maximum_version = ssl.TLSVersion.TLSv1_2
            self.tls.load_cert_chain(args.cert, args.key)

    def connect_postgres(self, database, application_name):
        connection = psycopg2.connect(host=self.args.pg_host, port=self.args.pg_port,
                                      user="postgres", dbname=database, connect_timeout=5,
                                      application_name=application_name[:63])
        connection.autocommit = True
        return connection

    def serve(self):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            listener.bind(("127.0.0.1", self.args.port))
        except OSError as error:
            log(f"cannot listen on 127.0.0.1:{self.args.port}: {error}")
            return 98
        listener.listen(64)
        if self.args.pid_file:
            with open(self.args.pid_file + ".tmp", "w") as pid_file:
                pid_file.write(f"{os.getpid()}\n")
            os.replace(self.args.pid_file + ".tmp", self.args.pid_file)
        log(f"listening on 127.0.0.1:{self.args.port}"
            f"{' with TLS' if self.tls else ''}")
        while True:
            sock, address = listener.accept()
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            Session(self, sock, f"{address[0]}:{address[1]}").start()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--pg-host", required=True)
    parser.add_argument("--pg-port", type=int, required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--pid-file")
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    return Server(args).serve()


if __name__ == "__main__":
    sys.exit(main())
