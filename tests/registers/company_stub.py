"""A stand-in for the support company's web service over HTTPS on loopback.

Usage: company_stub.py CERT KEY PORTFILE
Answers every GET with the bytes of the file ANSWER next to PORTFILE (as
they are when the request comes) and records the request's path in the
file REQUEST. Writes the chosen port into PORTFILE once it listens.
"""
import os
import sys

from https_stub import QuietHandler, reply, serve

cert, key, port_file = sys.argv[1:4]
folder = os.path.dirname(port_file)


class Handler(QuietHandler):
    def do_GET(self):
        with open(os.path.join(folder, "REQUEST"), "w") as f:
            f.write(self.path)
        with open(os.path.join(folder, "ANSWER"), "rb") as f:
            data = f.read()
        reply(self, 200, data)


serve(Handler, cert, key, port_file)
