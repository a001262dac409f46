#!/usr/bin/env python3
"""Sends one IPC-CFX request to a station's request endpoint and prints the response as JSON.

    cfx_request.py URL HANDLE CREDENTIALS --request FILE|- [--gzip] [--login plain|anonymous|none]
                   [--ca FILE] [--timeout SECONDS] [--count N]

URL is the station's listen address (amqp://127.0.0.1:5688), HANDLE the station's CFX handle (the
address requests go to), CREDENTIALS a credentials file (user=..., password=...). The request is
a CFX envelope in JSON, read from FILE (or standard input); --gzip sends it gzip-encoded (content
encoding "gzip"). The request goes out on a sender to HANDLE with a reply-to address of its own,
and the response is read from a receiver whose target is that address, as CFX endpoints ask one
another. An amqps:// URL goes over TLS, checking the station's certificate against --ca. The output is one JSON line: the response envelope ("body", decoded from gzip when it
came so), its "content_encoding", "correlation_id", "subject" and whether it was gzip. --count
sends the same request N times over the one connection (a line for each). Exit code 0, or 1 with
a line on standard error when the login is refused, the connection fails or no response came.
"""
import argparse
import gzip
import json
import sys
import uuid

from proton import Message, SSLDomain
from proton.reactor import LinkOption
from proton.utils import BlockingConnection

from cfx_credentials import read_credentials


class ReplyTarget(LinkOption):
    """The receiver's target is the caller's reply-to address: the endpoint answers on it."""

    def __init__(self, address):
        self.address = address

    def apply(self, link):
        link.target.address = self.address


def connect(arguments):
    options = {"timeout": arguments.timeout}
    if arguments.url.startswith("amqps://"):
        domain = SSLDomain(SSLDomain.MODE_CLIENT)
        domain.set_trusted_ca_db(arguments.ca)
        domain.set_peer_authentication(SSLDomain.VERIFY_PEER, arguments.ca)
        options["ssl_domain"] = domain
    if arguments.login == "plain":
        user, password = read_credentials(arguments.credentials)
        options.update(user=user, password=password, allowed_mechs="PLAIN", allow_insecure_mechs=True,
                       sasl_enabled=True)
    elif arguments.login == "anonymous":
        options.update(allowed_mechs="ANONYMOUS", sasl_enabled=True)
    else:
        options.update(sasl_enabled=False)
    return BlockingConnection(arguments.url, **options)


def decoded(message):
    body = message.body
    if isinstance(body, memoryview):
        body = bytes(body)
    if isinstance(body, str):
        body = body.encode("utf-8")
    compressed = message.content_encoding == "gzip" or body[:2] == b"\x1f\x8b"
    if compressed:
        body = gzip.decompress(body)
    return json.loads(body.decode("utf-8")), compressed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("url")
    parser.add_argument("handle")
    parser.add_argument("credentials")
    parser.add_argument("--request", required=True)
    parser.add_argument("--gzip", action="store_true")
    parser.add_argument("--login", choices=["plain", "anonymous", "none"], default="plain")
    parser.add_argument("--ca")
    parser.add_argument("--timeout", type=float, default=10.0)
    parser.add_argument("--count", type=int, default=1)
    arguments = parser.parse_args()
    text = sys.stdin.read() if arguments.request == "-" else open(arguments.request, encoding="utf-8").read()
    payload = text.encode("utf-8")
    if arguments.gzip:
        payload = gzip.compress(payload)
    reply_to = "cfx-request-%s" % uuid.uuid4()
    try:
        connection = connect(arguments)
        receiver = connection.create_receiver(arguments.handle, credit=10, options=ReplyTarget(reply_to))
        sender = connection.create_sender(arguments.handle)
        for number in range(arguments.count):
            request = Message(body=payload, inferred=True, reply_to=reply_to, id="request-%d" % number,
                              subject=json.loads(text).get("MessageName"), content_type="application/json")
            if arguments.gzip:
                request.content_encoding = "gzip"
            sender.send(request)
            # The station sends its responses settled: there is nothing to accept.
            response = receiver.receive(timeout=arguments.timeout)
            body, compressed = decoded(response)
            encoding = response.content_encoding
            print(json.dumps({"body": body, "gzip": compressed,
                              "content_encoding": "" if encoding in (None, "None") else str(encoding),
                              "correlation_id": str(response.correlation_id), "subject": response.subject},
                             sort_keys=True), flush=True)
        connection.close()
    except Exception as error:  # the login refused, the connection lost, no response in time
        print("cfx_request: %s: %s" % (type(error).__name__, error), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
