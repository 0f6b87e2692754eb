"""SMTP server for the delivery tests: stores every message it accepts in a folder.

Each message becomes <n>.eml (the data as received) and <n>.env (MAIL FROM on the first line,
then one recipient per line). Writes its port to --port-file once it accepts connections.
--user/--password require a login; --tls offers STARTTLS with a self-signed certificate;
--drop-in-data closes the connection in the middle of the
message data; --max-size refuses messages above that many bytes (announced with SIZE);
--read-limit reads message data at that many bytes per second and never accepts it;
--stall-after-data takes a whole message, then never answers on that connection again (appending
a line to --stall-file each time); the next connection is served the same way.
"""
import argparse
import asyncio
import logging
import os
import socket
import time
import warnings

warnings.filterwarnings("ignore")  # AUTH without TLS is what the tests want


def write_port(path, port):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.replace(tmp, path)


class StoringHandler:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "%03d" % self.count)
        with open(base + ".env.tmp", "w") as f:
            f.write(envelope.mail_from + "\n")
            for rcpt in envelope.rcpt_tos:
                f.write(rcpt + "\n")
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        os.replace(base + ".env.tmp", base + ".env")
        return "250 Message accepted for delivery"


def run_dropping(args):
    """Speaks just enough SMTP to reach DATA, then hangs up after the first data bytes (or,
    with --read-limit, reads the data slowly and never answers it)."""
    sock = socket.socket()
    sock.bind(("127.0.0.1", 0))
    sock.listen(5)
    write_port(args.port_file, sock.getsockname()[1])
    held = []
    while True:
        conn, _ = sock.accept()
        f = conn.makefile("rb")
        conn.sendall(b"220 dropping test server\r\n")
        for line in f:
            cmd = line.strip().upper()
            if cmd.startswith(b"EHLO") or cmd.startswith(b"HELO"):
                conn.sendall(b"250 hello\r\n")
            elif cmd.startswith(b"DATA"):
                conn.sendall(b"354 go ahead\r\n")
                if args.stall_after_data:
                    for data_line in f:
                        if data_line in (b".\r\n", b".\n"):
                            break
                    held.append((conn, f))  # keep it open, never answer
                    if args.stall_file:
                        with open(args.stall_file, "a") as marker:
                            marker.write("stalled\n")
                    conn = None
                elif args.read_limit > 0:
                    # A slow line: take the data in small bites until the client gives up.
                    while conn.recv(max(1, args.read_limit // 10)):
                        time.sleep(0.1)
                else:
                    f.readline()
                break
            elif cmd.startswith(b"QUIT"):
                break
            else:
                conn.sendall(b"250 OK\r\n")
        if conn is not None:
            f.close()
            conn.close()


async def run_smtp(args):
    from aiosmtpd.smtp import SMTP, AuthResult

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (auth_data.login.decode() == args.user and
              auth_data.password.decode() == args.password)
        return AuthResult(success=ok, handled=False)

    handler = StoringHandler(args.folder)
    kwargs = {}
    if args.user:
        kwargs = dict(authenticator=authenticator, auth_required=True,
                      auth_require_tls=False)
    if args.tls:
        import ssl
        from test_certificate import make_certificate
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(make_certificate(os.path.dirname(os.path.abspath(args.folder))))
        kwargs["tls_context"] = context
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(handler, data_size_limit=args.max_size or None, **kwargs), "127.0.0.1", 0)
    write_port(args.port_file, server.sockets[0].getsockname()[1])
    async with server:
        await server.serve_forever()


def main():
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)  # no chatter on the test output
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--folder", default=".")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--drop-in-data", action="store_true")
    parser.add_argument("--tls", action="store_true", help="offer STARTTLS, self-signed")
    parser.add_argument("--max-size", type=int, default=0, help="largest message in bytes")
    parser.add_argument("--read-limit", type=int, default=0, help="bytes per second in DATA")
    parser.add_argument("--stall-after-data", action="store_true")
    parser.add_argument("--stall-file", default="")
    args = parser.parse_args()
    if args.drop_in_data or args.read_limit > 0 or args.stall_after_data:
        run_dropping(args)
    else:
        asyncio.run(run_smtp(args))


if __name__ == "__main__":
    main()
