#!/usr/bin/env python3
"""A test MES: sends one IPC-CFX WorkOrdersScheduled or WorkOrdersUnscheduled envelope to an AMQP 1.0 address.

    cfx_schedule.py URL ADDRESS CREDENTIALS --target HANDLE [--order NUMBER:PART:QUANTITY[:BATCH] ...]
                    [--unschedule] [--start TIME] [--end TIME] [--gzip] [--body-file FILE]

URL is the broker (amqp://127.0.0.1:5672), ADDRESS the queue the station takes its work orders
from, CREDENTIALS a credentials file (user=..., password=...). Each --order is one work order: its
number, the part number its reserved material has, the units (split over two packages of that
part, as a reel and a bag would be), and its sub-batch. --unschedule sends WorkOrdersUnscheduled
for the orders' numbers and batches instead. --gzip sends the body gzip-compressed (content
encoding gzip); --body-file sends that file's bytes as the body, as they are (for malformed
messages). Ends once the broker has settled the message: exit code 0, or 1 with a line on
standard error when it cannot be reached, refuses the login or refuses the message.
"""
import argparse
import gzip
import json
import sys
import uuid
from datetime import datetime, timezone

from proton import Message, Terminus
from proton.handlers import MessagingHandler
from proton.reactor import Container, LinkOption

from cfx_credentials import read_credentials

SCHEDULED = "CFX.InformationSystem.ProductionScheduling.WorkOrdersScheduled"
UNSCHEDULED = "CFX.InformationSystem.ProductionScheduling.WorkOrdersUnscheduled"


class DurableQueue(LinkOption):
    """Attaches as the station's receiver does: RabbitMQ declares the queue of a /queue/ address
    durable for a durable terminus, and refuses a link whose durability differs from the queue's."""

    def apply(self, link):
        link.target.durability = Terminus.DELIVERIES
        link.target.expiry_policy = Terminus.EXPIRE_NEVER


def identifier(order):
    return {"WorkOrderNumber": order["number"], "Batch": order["batch"] or None}


def scheduled_body(orders, start, end):
    entries = []
    for order in orders:
        first = order["quantity"] // 2
        entries.append({
            "WorkOrderIdentifier": identifier(order),
            "WorkArea": "Driver programming",
            "StartTime": start,
            "EndTime": end,
            "ReservedResources": [],
            "ReservedTools": [],
            "ReservedOperators": [],
            "ReservedMaterials": [
                {"UniqueIdentifier": "PKG-%s-1" % order["number"], "InternalPartNumber": order["part"],
                 "Quantity": float(first)},
                {"UniqueIdentifier": "PKG-%s-2" % order["number"], "InternalPartNumber": order["part"],
                 "Quantity": float(order["quantity"] - first)},
            ],
        })
    return {"$type": SCHEDULED + ", CFX", "ScheduledWorkOrders": entries}


def unscheduled_body(orders):
    return {"$type": UNSCHEDULED + ", CFX",
            "ScheduledWorkOrderIdentifiers": [{"WorkOrderIdentifier": identifier(order), "WorkArea": "Driver programming"}
                                              for order in orders]}


def envelope(name, body, target):
    return {"MessageName": name, "Version": "1.7",
            "TimeStamp": datetime.now(timezone.utc).isoformat(timespec="milliseconds"),
            "UniqueID": str(uuid.uuid4()), "Source": "Factory.MES.Test", "Target": target,
            "RequestID": None, "MessageBody": body}


def parse_order(text):
    parts = text.split(":")
    if len(parts) not in (3, 4):
        raise argparse.ArgumentTypeError("an order is NUMBER:PART:QUANTITY[:BATCH]")
    return {"number": parts[0], "part": parts[1], "quantity": int(parts[2]),
            "batch": parts[3] if len(parts) == 4 else ""}


class Send(MessagingHandler):
    def __init__(self, url, address, user, password, message):
        super().__init__()
        self.url, self.address = url, address
        self.user, self.password = user, password
        self.message = message
        self.sent = False
        self.error = None
        self.connection = None

    def on_start(self, event):
        self.connection = event.container.connect(
            self.url, user=self.user, password=self.password, allow_insecure_mechs=True,
            sasl_enabled=True, allowed_mechs="PLAIN", reconnect=False)
        event.container.create_sender(self.connection, self.address, options=DurableQueue())

    def on_sendable(self, event):
        if not self.sent:
            event.sender.send(self.message)
            self.sent = True

    def on_accepted(self, _event):
        self.finish()

    def on_rejected(self, _event):
        self.error = "the broker refused the message"
        self.finish()

    def on_released(self, _event):
        self.error = "the broker released the message"
        self.finish()

    def finish(self):
        if self.connection:
            self.connection.close()
            self.connection = None

    def fail(self, condition, what):
        self.error = "%s: %s" % (condition.name, condition.description) if condition else what
        self.finish()

    def on_transport_error(self, event):
        self.fail(event.transport.condition, "transport error")

    def on_connection_error(self, event):
        self.fail(event.connection.remote_condition, "connection error")

    def on_link_error(self, event):
        self.fail(event.link.remote_condition, "link error")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("url")
    parser.add_argument("address")
    parser.add_argument("credentials")
    parser.add_argument("--target", default=None)
    parser.add_argument("--order", type=parse_order, action="append", default=[])
    parser.add_argument("--unschedule", action="store_true")
    parser.add_argument("--start", default="2026-12-14T06:00:00")
    parser.add_argument("--end", default="2026-12-14T14:00:00")
    parser.add_argument("--gzip", action="store_true")
    parser.add_argument("--body-file")
    arguments = parser.parse_args()
    if arguments.body_file:
        with open(arguments.body_file, "rb") as stream:
            data = stream.read()
        name = SCHEDULED
    else:
        name = UNSCHEDULED if arguments.unschedule else SCHEDULED
        body = (unscheduled_body(arguments.order) if arguments.unschedule
                else scheduled_body(arguments.order, arguments.start, arguments.end))
        data = json.dumps(envelope(name, body, arguments.target)).encode("utf-8")
    message = Message(body=data, subject=name, content_type="application/json", durable=True)
    # Bytes as a data section, as CFX endpoints send their JSON.
    message.inferred = True
    if arguments.gzip:
        message.body = gzip.compress(data)
        message.content_encoding = "gzip"
    user, password = read_credentials(arguments.credentials)
    send = Send(arguments.url, arguments.address, user, password, message)
    Container(send).run()
    if send.error:
        print("cfx_schedule: %s" % send.error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
