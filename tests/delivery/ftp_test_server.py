"""FTP server for the delivery tests: one user with a password, files kept in a root folder.

Writes the port it listens on (chosen by the system) to --port-file once it accepts
connections. --drop-stores N makes the first N uploads lose their connection half-way; --read-limit
slows uploads down to that many bytes per second;
--tls offers TLS with a self-signed certificate; --silent accepts connections and never
says anything (for time-out tests). --refuse-rename refuses RNTO: "all" every rename, "existing"
onto a file that exists, "partial" of a file whose name ends in ".part". --stall-after-data
takes an upload's data, then never answers on that control connection again (a new connection
is served as usual), --stall-on-rename does the same from the first RNFR on; each time either
does so it appends a line to --stall-file.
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

    def stall(cmd):
        cmd.stalled = True
        if args.stall_file:
            with open(args.stall_file, "a") as f:
                f.write("stalled\n")

    class DroppingDTPHandler(DTPHandler):
        def handle_close(self):
            if args.stall_after_data and self.receive and not self._closed:
                stall(self.cmd_channel)
            super().handle_close()

        def handle_read(self):
            super().handle_read()
            if drops["left"] > 0 and self.tot_bytes_received >= args.drop_after:
                drops["left"] -= 1
                cmd = self.cmd_channel
                self.close()
                cmd.close()

        handle_read_event = handle_read  # the base class binds this name to its own method

    class RefusingHandler(FTPHandler):
        stalled = False

        def respond(self, resp, logfun=None):
            if self.stalled:
                return  # the server has stopped answering on this connection
            if logfun is None:
                super().respond(resp)
            else:
                super().respond(resp, logfun)

        def ftp_RNFR(self, path):
            if args.stall_on_rename:
                stall(self)
                return
            return super().ftp_RNFR(path)

        def ftp_RNTO(self, path):
            source = self._rnfr or ""
            refuse = (args.refuse_rename == "all" or
                      (args.refuse_rename == "existing" and os.path.exists(path)) or
                      (args.refuse_rename == "partial" and source.endswith(".part")))
            if self._rnfr and refuse:
                self._rnfr = None
                self.respond("550 Rename refused by this server.")
                return
            return super().ftp_RNTO(path)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    handler = RefusingHandler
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
    parser.add_argument("--refuse-rename", choices=["none", "all", "existing", "partial"],
                        default="none")
    parser.add_argument("--stall-after-data", action="store_true")
    parser.add_argument("--stall-on-rename", action="store_true")
    parser.add_argument("--stall-file", default="")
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
