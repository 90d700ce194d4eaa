"""A stand-in for the rate-list web service over HTTPS on loopback.

Usage: rate_stub.py CERT KEY PORTFILE
Answers every GET by the path's last query value "mode" kept in the file
MODE next to PORTFILE: ok, empty, malformed, error-status, service-error.
Writes the chosen port into PORTFILE once it listens.
"""
import json
import os
import sys

from https_stub import QuietHandler, reply, serve

cert, key, port_file = sys.argv[1:4]
mode_file = os.path.join(os.path.dirname(port_file), "MODE")

RATES = [
    {"CurrencyCodeNumChar": "978", "CurrencyCodeAlfaChar": "EUR", "Unit": "1",
     "BuyingRate": "116.8000", "SellingRate": "117.5000", "MiddleRate": "117.1500",
     "CountryNameEng": "EMU", "CountryNameSerLat": "EMU"},
    {"CurrencyCodeNumChar": "840", "CurrencyCodeAlfaChar": "USD", "Unit": "1",
     "BuyingRate": "107.1000", "SellingRate": "107.7500", "MiddleRate": "107.4200",
     "CountryNameEng": "United States", "CountryNameSerLat": "SAD"},
    {"CurrencyCodeNumChar": "392", "CurrencyCodeAlfaChar": "JPY", "Unit": "100",
     "BuyingRate": "70.1000", "SellingRate": "70.9000", "MiddleRate": "70.5000",
     "CountryNameEng": "Japan", "CountryNameSerLat": "Japan"},
]


class Handler(QuietHandler):
    def do_GET(self):
        with open(mode_file) as f:
            mode = f.read().strip()
        status = 200
        if mode == "ok":
            # The service writes the list compactly inside a longer text.
            inner = "Tekuca lista: " + json.dumps({"ExchangeRate": RATES}, separators=(",", ":")) + " kraj"
            body = json.dumps({"Error": "0", "Result": inner})
        elif mode == "empty":
            body = json.dumps({"Error": "0", "Result": json.dumps({"ExchangeRate": []})})
        elif mode == "malformed":
            body = '{"Error": "0", "Result": "{\\"ExchangeRate\\":[{\\"CurrencyCode'
        elif mode == "service-error":
            body = json.dumps({"Error": "1", "Result": "Servis NBS nije dostupan"})
        else:
            status = 500
            body = "greska"
        data = body.encode("utf-8")
        reply(self, status, data)


serve(Handler, cert, key, port_file)
