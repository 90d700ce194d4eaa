"""A stand-in for the support company's web service over HTTPS on loopback.

Usage: company_stub.py CERT KEY PORTFILE
Answers every GET with the bytes of the file ANSWER next to PORTFILE (as
they are when the request comes) and records the request's path in the
file REQUEST. Writes the chosen port into PORTFILE once it listens.
"""
import http.server
import os
import ssl
import sys

cert, key, port_file = sys.argv[1:4]
folder = os.path.dirname(port_file)


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(os.path.join(folder, "REQUEST"), "w") as f:
            f.write(self.path)
        with open(os.path.join(folder, "ANSWER"), "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
server.socket = ctx.wrap_socket(server.socket, server_side=True)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
