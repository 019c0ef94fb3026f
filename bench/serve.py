#!/usr/bin/env python3
"""Serves a generated customer list over HTTP/1.1 on 127.0.0.1 for the whole-process benchmark.

GET /v1/Customers                         the whole list as one JSON array
GET /v1/Customers?PageIndex=i&PageSize=n  one page, with the service's paging headers

Prints the port on its first line, then serves until killed.
"""
import argparse
import http.server
import json
import random
import urllib.parse


def generate(count, seed=17):
    rng = random.Random(seed)
    cities = ["Zürich", "Köln", "Malmö", "Lyon", "Porto", "Gdańsk", "Ljubljana", "Tartu"]
    streets = ["Hauptstraße", "Rue de l'Église", "Main Street", "Ulica Długa", "Calle Mayor"]
    records = []
    for i in range(1, count + 1):
        company = rng.random() < 0.6
        records.append({
            "id": i,
            "number": f"C{i:06d}",
            "type": "Business" if company else "Private",
            "companyName": f"Company {i} & Sons <GmbH>" if company else None,
            "firstName": None if company else f"Anna-{i}",
            "lastName": None if company else f"Müller {i}",
            "email": f"contact{i}@example{i % 97}.test",
            "phone": f"+49 30 {rng.randrange(1000000, 9999999)}",
            "internalId": f"ext-{rng.randrange(1 << 30):x}",
            "active": rng.random() < 0.9,
            "balance": round(rng.uniform(-5000, 50000), 2),
            "createdAt": f"2025-{rng.randrange(1, 13):02d}-{rng.randrange(1, 29):02d}T08:15:00Z",
            "address": {
                "street": f"{rng.choice(streets)} {rng.randrange(1, 300)}",
                "zip": f"{rng.randrange(10000, 99999)}",
                "city": rng.choice(cities),
                "country": "DE",
            },
            "tags": ["wholesale", "eu"] if company else [],
            "notes": "Pays by \"bank transfer\"; prefers e-mail.\nCall before 10:00." if i % 7 == 0 else "",
        })
    return records


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--records", type=int, default=115530)
    args = parser.parse_args()

    records = generate(args.records)
    whole = json.dumps(records, ensure_ascii=False, separators=(",", ":")).encode()
    pages = {}

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        # Headers and body leave in separate writes; without this, delayed ACKs stall each page.
        disable_nagle_algorithm = True

        def log_message(self, *_):
            pass

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            query = dict(urllib.parse.parse_qsl(url.query))
            headers = []
            if "PageIndex" in query:
                index, size = int(query["PageIndex"]), int(query.get("PageSize", "100"))
                key = (index, size)
                if key not in pages:
                    chunk = records[(index - 1) * size:index * size]
                    pages[key] = json.dumps(chunk, ensure_ascii=False, separators=(",", ":")).encode()
                body = pages[key]
                count = (len(records) + size - 1) // size
                headers = [("x-page-index", index), ("x-page-size", size), ("x-page-count", count),
                           ("x-record-count", len(records))]
                if index < count:
                    headers.append(("x-page-next", f"{url.path}?PageIndex={index + 1}&PageSize={size}"))
            else:
                body = whole
            self.send_response(200)
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            for name, value in headers:
                self.send_header(name, str(value))
            self.end_headers()
            self.wfile.write(body)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
