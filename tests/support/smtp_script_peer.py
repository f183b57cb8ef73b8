#!/usr/bin/python3
"""A mail server that follows a script, for the framing and authentication cases of the tests.

Serves one connection on loopback. Script lines (escapes such as \\r\\n are decoded):
  send TEXT     writes TEXT at once
  pause SECONDS waits, so the client reads what came before on its own
  recv          reads one line from the client
  close         closes the connection
  silent        answers nothing until the client goes
  tls CERT KEY  speaks TLS from here on, showing that certificate
  data          reads the lines of a message up to its final "." (or the end of the connection)
After the script every line gets "502 unexpected", QUIT gets "221 bye" and ends the connection.
Every line received is written to the log file, one per line, as it arrives.
"""
import argparse
import codecs
import os
import socket
import ssl
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    steps = [line.rstrip("\n") for line in open(args.script, encoding="utf-8") if line.strip()]

    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    server.settimeout(60)
    with open(args.port_file + ".tmp", "w") as port:
        port.write(str(server.getsockname()[1]))
    os.rename(args.port_file + ".tmp", args.port_file)

    connection, _ = server.accept()
    connection.settimeout(60)
    reader = connection.makefile("rb")
    log = open(args.log, "w", encoding="latin-1")

    def receive():
        line = reader.readline()
        if line:
            log.write(line.decode("latin-1").rstrip("\r\n") + "\n")
            log.flush()
        return line

    for step in steps:
        action, _, argument = step.partition(" ")
        if action == "send":
            connection.sendall(codecs.decode(argument, "unicode_escape").encode("latin-1"))
        elif action == "pause":
            time.sleep(float(argument))
        elif action == "recv":
            if not receive():
                return
        elif action == "close":
            connection.close()
            return
        elif action == "tls":
            certificate, key = argument.split(" ")
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(certificate, key)
            connection = context.wrap_socket(connection, server_side=True)
            reader = connection.makefile("rb")
        elif action == "data":
            while True:
                line = receive()
                if not line:
                    return
                if line == b".\r\n":
                    break
        elif action == "silent":
            while receive():
                pass
            return
    while True:
        line = receive()
        if not line:
            return
        if line.strip().upper() == b"QUIT":
            connection.sendall(b"221 bye\r\n")
            return
        connection.sendall(b"502 unexpected\r\n")


if __name__ == "__main__":
    main()
