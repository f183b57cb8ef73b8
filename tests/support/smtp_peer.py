#!/usr/bin/python3
"""The mail server of the network tests, on loopback: one listener offering STARTTLS, one speaking
TLS from the connection on, and one of TLS whose certificate names another host. AUTH is offered
under TLS only and accepts one account (LOGIN and PLAIN after STARTTLS, PLAIN alone on the TLS
listeners, so a client that prefers LOGIN shows both); every attempt is written to the AUTH log
and every message stored as a file of the spool folder. Addresses of a domain that cannot exist
(".invalid") are refused as sender and as recipient, as real servers refuse them.
  smtp_peer.py --state DIR   (reads DIR/smtp-cert.pem, smtp-key.pem, smtp-other-cert.pem,
                              smtp-other-key.pem; writes DIR/smtp.ports when listening)
"""
import argparse
import asyncio
import os
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

LOGIN = b"trv"
PASSWORD = b"trv-secret"


def refused_domain(address):
    return address.lower().rstrip(">").endswith(".invalid")


class Spool:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if refused_domain(address):
            return "550 5.1.8 Sender address domain does not exist"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if refused_domain(address):
            return "550 5.1.2 Recipient address domain does not exist"
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        path = os.path.join(self.folder, "%d.eml" % self.count)
        with open(path + ".tmp", "wb") as message:
            message.write(envelope.original_content or b"")
        os.rename(path + ".tmp", path)
        return "250 OK stored"


def authenticator(log_path):
    def check(server, session, envelope, mechanism, auth_data):
        # "trv+<name>" is the same account: tests that log in beside the peer's own test use a
        # name of their own, so its reading of the shared log sees only its own attempts.
        accepted = (isinstance(auth_data, LoginPassword)
                    and (auth_data.login == LOGIN or auth_data.login.startswith(LOGIN + b"+"))
                    and auth_data.password == PASSWORD)
        login = auth_data.login.decode("latin-1") if isinstance(auth_data, LoginPassword) else "?"
        with open(log_path, "a") as log:
            log.write("%s %s %s %s\n" % (mechanism, login, "tls" if server.transport.get_extra_info("ssl_object") else "clear",
                                         "accepted" if accepted else "refused"))
        # Not handled here: the server answers a refused login with its 535.
        return AuthResult(success=accepted, handled=False)
    return check


def server_context(state, name):
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(os.path.join(state, name + "-cert.pem"),
                            os.path.join(state, name + "-key.pem"))
    return context


async def serve(state):
    spool = os.path.join(state, "smtp-spool")
    os.makedirs(spool, exist_ok=True)
    handler = Spool(spool)
    check = authenticator(os.path.join(state, "smtp-auth.log"))
    own = server_context(state, "smtp")
    other = server_context(state, "smtp-other")

    # The TLS listeners' connections are protected from the start, which the server cannot tell.
    def factory(**options):
        return lambda: SMTP(handler, authenticator=check, **options)

    tls_only = factory(auth_require_tls=False, auth_exclude_mechanism=["LOGIN"])
    loop = asyncio.get_running_loop()
    servers = [
        await loop.create_server(factory(tls_context=own, auth_require_tls=True), "127.0.0.1", 0),
        await loop.create_server(tls_only, "127.0.0.1", 0, ssl=own),
        await loop.create_server(tls_only, "127.0.0.1", 0, ssl=other),
    ]
    ports = " ".join(str(server.sockets[0].getsockname()[1]) for server in servers)
    with open(os.path.join(state, "smtp.ports.tmp"), "w") as file:
        file.write(ports + "\n")
    os.rename(os.path.join(state, "smtp.ports.tmp"), os.path.join(state, "smtp.ports"))
    await asyncio.Event().wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--state", required=True)
    asyncio.run(serve(parser.parse_args().state))


if __name__ == "__main__":
    main()
