#!/usr/bin/env python3
"""Drains an AMQP 1.0 queue and prints each message as one JSON line on standard output.

    cfx_receive.py URL ADDRESS CREDENTIALS [--idle SECONDS] [--count N]

URL is the broker (amqp://127.0.0.1:5672), ADDRESS the queue's address (as the tool sends to it),
CREDENTIALS the tool's credentials file (user=..., password=...). It takes every message there is
and stops once none has come for --idle seconds (2 by default), or after --count messages. Each
line holds the message's subject, content type, durability and body (parsed as JSON when it is
JSON, else as text), with the time it waited before being received left out, so that the lines of
two receives compare equal. Exit code 0, or 1 with a line on standard error when the broker
cannot be reached or refuses the login.
"""
import argparse
import json
import sys

from proton import Terminus
from proton.handlers import MessagingHandler
from proton.reactor import Container, LinkOption

from cfx_credentials import read_credentials


class DurableQueue(LinkOption):
    """Attaches as the tool's sender does: RabbitMQ declares the queue of a /queue/ address
    durable for a durable terminus, and refuses a link whose durability differs from the queue's."""

    def apply(self, link):
        link.source.durability = Terminus.DELIVERIES
        link.source.expiry_policy = Terminus.EXPIRE_NEVER


class Drain(MessagingHandler):
    def __init__(self, url, address, user, password, idle, count):
        super().__init__(auto_accept=True)
        self.url, self.address = url, address
        self.user, self.password = user, password
        self.idle, self.count = idle, count
        self.received = 0
        self.timer = None
        self.error = None
        self.connection = None

    def on_start(self, event):
        self.container = event.container
        self.connection = event.container.connect(
            self.url, user=self.user, password=self.password, allow_insecure_mechs=True,
            sasl_enabled=True, allowed_mechs="PLAIN", reconnect=False)
        event.container.create_receiver(self.connection, self.address, options=DurableQueue())
        self.arm()

    def arm(self):
        if self.timer:
            self.timer.cancel()
        self.timer = self.container.schedule(self.idle, self)

    def on_timer_task(self, _event):
        self.finish()

    def finish(self):
        if self.timer:
            self.timer.cancel()
            self.timer = None
        if self.connection:
            self.connection.close()
            self.connection = None

    def on_message(self, event):
        message = event.message
        body = message.body
        if isinstance(body, (bytes, bytearray, memoryview)):
            body = bytes(body).decode("utf-8", "replace")
        try:
            parsed = json.loads(body) if isinstance(body, str) else body
        except ValueError:
            parsed = body
        print(json.dumps({"subject": message.subject, "content_type": message.content_type,
                          "durable": bool(message.durable), "body": parsed}, sort_keys=True),
              flush=True)
        self.received += 1
        if self.count and self.received >= self.count:
            self.finish()
        else:
            self.arm()

    def on_transport_error(self, event):
        condition = event.transport.condition
        self.error = "%s: %s" % (condition.name, condition.description) if condition else "transport error"
        self.finish()

    def on_connection_error(self, event):
        condition = event.connection.remote_condition
        self.error = "%s: %s" % (condition.name, condition.description) if condition else "connection error"
        self.finish()

    def on_session_error(self, event):
        condition = event.session.remote_condition
        self.error = "%s: %s" % (condition.name, condition.description) if condition else "session error"
        self.finish()

    def on_link_error(self, event):
        condition = event.link.remote_condition
        self.error = "%s: %s" % (condition.name, condition.description) if condition else "link error"
        self.finish()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("url")
    parser.add_argument("address")
    parser.add_argument("credentials")
    parser.add_argument("--idle", type=float, default=2.0)
    parser.add_argument("--count", type=int, default=0)
    arguments = parser.parse_args()
    user, password = read_credentials(arguments.credentials)
    drain = Drain(arguments.url, arguments.address, user, password, arguments.idle, arguments.count)
    Container(drain).run()
    if drain.error:
        print("cfx_receive: %s" % drain.error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
