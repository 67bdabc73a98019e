#!/usr/bin/python3
"""A stand-in for the online data service's FTP server, for the tests.

Serves a folder on 127.0.0.1 at an ephemeral port (written to --port-file once it listens) and
plays the service: when a request file /input/serverK arrives, its lines are recorded and, after
--delay seconds (never when negative), /output/<user><time>/ is made with FOUND.LOG and
GETDATA.TSD copied from --fixtures. Every command the server receives is recorded by name
(never its argument) in --record, one a line, and every request as "REQUEST serverK" followed
by its lines. Stops by itself after --lifetime seconds.

Modes: --tls CERT KEY (explicit TLS offered; plain logins refused), plain without it, and
--silent, which accepts connections and never greets.

With --launcher alone the script starts no server: it imports what a server needs once and then
reads requests on standard input, one a line, each a JSON list of the arguments above; for each
it forks a server (a process of its own, reaped by the system when it ends) and answers with
its process id on a line. A test program that starts many servers pays the imports, most of a
server's start, once. The launcher ends at the end of its input.
"""
import argparse
import os
import shutil
import socket
import sys
import threading
import time


def parse_arguments(argv=None):
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--fixtures", default="")
    parser.add_argument("--delay", type=float, default=0.0)
    parser.add_argument("--user", default="ftp")
    parser.add_argument("--password", default="")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--silent", action="store_true")
    parser.add_argument("--lifetime", type=float, default=120.0)
    return parser.parse_args(argv)


def write_port(path, port):
    temporary = path + ".part"
    with open(temporary, "w") as out:
        out.write("%d\n" % port)
    os.rename(temporary, path)


def stop_later(seconds, stop):
    timer = threading.Timer(seconds, stop)
    timer.daemon = True
    timer.start()


def run_silent(arguments):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(5)
    stop_later(arguments.lifetime, lambda: os._exit(0))
    write_port(arguments.port_file, listener.getsockname()[1])
    held = []
    while True:
        connection, _ = listener.accept()
        held.append(connection)  # kept open, never greeted


def make_job(arguments, lines):
    if len(lines) < 2:
        return
    job = os.path.join(arguments.root, "output", lines[1] + lines[0])
    os.makedirs(job, exist_ok=True)
    for name in ("GETDATA.TSD", "FOUND.LOG"):
        source = os.path.join(arguments.fixtures, name)
        if os.path.exists(source):
            shutil.copyfile(source, os.path.join(job, name + ".part"))
    # Renamed into place last, so that a listing never shows a half-written job.
    for name in ("GETDATA.TSD", "FOUND.LOG"):
        part = os.path.join(job, name + ".part")
        if os.path.exists(part):
            os.rename(part, os.path.join(job, name))


def run_server(arguments):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.servers import FTPServer

    if arguments.tls:
        from pyftpdlib.handlers import TLS_DTPHandler
        from pyftpdlib.handlers import TLS_FTPHandler as BaseHandler

        class DataHandler(TLS_DTPHandler):
            # A client may begin the data connection's TLS handshake before the transfer command
            # arrives; pyftpdlib would take that early input for a hang-up.
            def readable(self):
                if getattr(self, "_ssl_accepting", False) and not self._initialized:
                    return True
                return super().readable()
    else:
        from pyftpdlib.handlers import FTPHandler as BaseHandler

    record_lock = threading.Lock()

    def record(text):
        with record_lock:
            with open(arguments.record, "a") as out:
                out.write(text + "\n")

    class ServiceHandler(BaseHandler):
        def pre_process_command(self, line, cmd, arg):
            record(cmd)
            return super().pre_process_command(line, cmd, arg)

        def on_file_received(self, path):
            folder, name = os.path.split(path)
            if os.path.basename(folder) != "input" or not name.startswith("server"):
                return
            with open(path, "rb") as request:
                lines = request.read().decode("latin-1").splitlines()
            record("\n".join(["REQUEST " + name] + lines + ["END"]))
            if arguments.delay < 0:
                return
            timer = threading.Timer(arguments.delay, make_job, (arguments, lines))
            timer.daemon = True
            timer.start()

    authorizer = DummyAuthorizer()
    authorizer.add_user(arguments.user, arguments.password, arguments.root, perm="elradfmwMT")
    ServiceHandler.authorizer = authorizer
    ServiceHandler.passive_ports = None
    if arguments.tls:
        ServiceHandler.certfile = arguments.tls[0]
        ServiceHandler.keyfile = arguments.tls[1]
        ServiceHandler.tls_control_required = True
        ServiceHandler.tls_data_required = True
        ServiceHandler.ssl_context = None
        ServiceHandler.dtp_handler = DataHandler
        # A client resumes the control connection's TLS session on the data connections, which
        # needs a session id context.
        context = ServiceHandler.get_ssl_context()
        context.set_session_id(b"data-service")
    server = FTPServer(("127.0.0.1", 0), ServiceHandler)
    stop_later(arguments.lifetime, lambda: os._exit(0))
    write_port(arguments.port_file, server.address[1])
    server.serve_forever(timeout=0.1, handle_exit=True)


def serve(arguments):
    if arguments.silent:
        run_silent(arguments)
    else:
        os.makedirs(os.path.join(arguments.root, "input"), exist_ok=True)
        os.makedirs(os.path.join(arguments.root, "output"), exist_ok=True)
        run_server(arguments)


def run_launcher():
    import json
    import signal

    # What run_server imports, loaded before the first fork (the TLS handlers bring in
    # pyOpenSSL, which takes the better part of a second to import).
    import pyftpdlib.authorizers
    import pyftpdlib.handlers
    import pyftpdlib.servers

    signal.signal(signal.SIGCHLD, signal.SIG_IGN)
    for line in sys.stdin:
        arguments = parse_arguments(json.loads(line))
        pid = os.fork()
        if pid == 0:
            signal.signal(signal.SIGCHLD, signal.SIG_DFL)
            quiet = os.open(os.devnull, os.O_RDWR)
            os.dup2(quiet, 0)
            os.dup2(quiet, 1)
            try:
                serve(arguments)
            finally:
                os._exit(0)
        sys.stdout.write("%d\n" % pid)
        sys.stdout.flush()


def main():
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    if sys.argv[1:] == ["--launcher"]:
        run_launcher()
    else:
        serve(parse_arguments())


if __name__ == "__main__":
    sys.exit(main())
