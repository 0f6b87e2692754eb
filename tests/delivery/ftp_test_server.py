"""FTP server for the delivery tests: one user with a password, files kept in a root folder.

Writes the port it listens on (chosen by the system) to --port-file once it accepts
connections. --drop-stores N makes the first N uploads lose their connection half-way; --read-limit
slows uploads down to that many bytes per second;
--tls offers TLS with a self-signed certificate; --silent accepts connections and never
says anything (for time-out tests).
"""
import argparse
import os
import socket
import sys
import time


def write_port(path, port):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.replace(tmp, path)


def run_silent(args):
    sock = socket.socket()
    sock.bind(("127.0.0.1", 0))
    sock.listen(5)
    write_port(args.port_file, sock.getsockname()[1])
    held = []
    while True:
        conn, _ = sock.accept()
        held.append(conn)  # keep it open, never answer


def run_ftp(args):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
    from pyftpdlib.servers import FTPServer

    drops = {"left": args.drop_stores}

    class DroppingDTPHandler(DTPHandler):
        def handle_read(self):
            super().handle_read()
            if drops["left"] > 0 and self.tot_bytes_received >= args.drop_after:
                drops["left"] -= 1
                cmd = self.cmd_channel
                self.close()
                cmd.close()

        handle_read_event = handle_read  # the base class binds this name to its own method

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    handler = FTPHandler
    if args.tls:
        from pyftpdlib.handlers import TLS_FTPHandler
        handler = TLS_FTPHandler
        from test_certificate import make_certificate
        handler.certfile = make_certificate(os.path.dirname(os.path.abspath(args.root)))
    handler.authorizer = authorizer
    handler.banner = "Tarvelo test FTP server ready."
    handler.dtp_handler = DroppingDTPHandler
    if args.read_limit > 0:
        class SlowDTPHandler(ThrottledDTPHandler):
            read_limit = args.read_limit
        handler.dtp_handler = SlowDTPHandler
    handler.passive_ports = None
    handler.auth_failed_timeout = 0.1
    server = FTPServer(("127.0.0.1", 0), handler)
    write_port(args.port_file, server.address[1])
    server.serve_forever(timeout=0.2)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--root", default=".")
    parser.add_argument("--user", default="backup")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--drop-stores", type=int, default=0)
    parser.add_argument("--drop-after", type=int, default=65536)
    parser.add_argument("--read-limit", type=int, default=0, help="bytes per second")
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--tls", action="store_true", help="offer TLS, self-signed")
    args = parser.parse_args()
    if args.silent:
        run_silent(args)
    else:
        import logging
        logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
        run_ftp(args)


if __name__ == "__main__":
    main()
