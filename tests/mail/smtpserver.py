#!/usr/bin/python3
"""A loopback SMTP server for the mail tests.

smtpserver.py MODE PORT CERT KEY OUTDIR
MODE: starttls (offers STARTTLS), implicit (TLS from the first byte), plain
(no TLS at all). Every server offers AUTH (user "korisnik", password
"lozinka"); each AUTH attempt is logged to OUTDIR/auth.log with whether the
connection was encrypted. Every message goes to OUTDIR/msg-N.eml with its
envelope in OUTDIR/msg-N.env. Recipients starting with "nobody@" are
refused. Prints READY when listening; stops on SIGTERM.
"""
import os
import signal
import ssl
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult

mode, port, cert, key, outdir = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
os.makedirs(outdir, exist_ok=True)

original_auth = SMTP.smtp_AUTH


async def logged_auth(self, arg):
    encrypted = self._tls_protocol is not None or self.transport.get_extra_info("sslcontext") is not None
    with open(os.path.join(outdir, "auth.log"), "a") as f:
        f.write("AUTH encrypted=%s\n" % encrypted)
    return await original_auth(self, arg)


SMTP.smtp_AUTH = logged_auth


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = auth_data.login == b"korisnik" and auth_data.password == b"lozinka"
    return AuthResult(success=ok)


class Handler:
    count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("nobody@"):
            return "550 5.1.1 No such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        Handler.count += 1
        base = os.path.join(outdir, "msg-%d" % Handler.count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".env", "w") as f:
            f.write("from=%s\n" % envelope.mail_from)
            for r in envelope.rcpt_tos:
                f.write("to=%s\n" % r)
        return "250 Message accepted for delivery"


context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(cert, key)
kwargs = dict(hostname="127.0.0.1", port=port, authenticator=authenticator, auth_require_tls=False,
              server_hostname="mail.test")
if mode == "starttls":
    kwargs.update(tls_context=context)
elif mode == "implicit":
    kwargs.update(ssl_context=context)
controller = Controller(Handler(), **kwargs)
controller.start()
signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
print("READY", flush=True)
try:
    while True:
        time.sleep(1)
finally:
    controller.stop()
