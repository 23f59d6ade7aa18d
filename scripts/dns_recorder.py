#!/usr/bin/env python3
"""A resolver that answers nobody: it writes the name and type of every DNS
query it receives to a log, one line each, and answers "refused" at once, so
that the asker fails fast instead of waiting out its time-out.

scripts/loopback_only.sh names it as the only resolver inside a network
that holds nothing but loopback: a line in its log is a lookup that, on a
real network, would have gone to the machine's resolver.

    python3 scripts/dns_recorder.py ADDRESS LOG READY

READY is written once the socket is bound (port 53 of ADDRESS).
"""
import socket
import sys

QTYPES = {1: "A", 2: "NS", 5: "CNAME", 6: "SOA", 12: "PTR", 15: "MX", 16: "TXT", 28: "AAAA", 33: "SRV", 65: "HTTPS"}


def question(packet):
    """The first question's name and type, or None for a packet that holds none."""
    if len(packet) < 12 or int.from_bytes(packet[4:6], "big") == 0:
        return None
    labels, pos = [], 12
    while pos < len(packet):
        n = packet[pos]
        pos += 1
        if n == 0:
            break
        if n & 0xC0 or pos + n > len(packet):
            return None  # a query's question is never compressed
        labels.append(packet[pos:pos + n].decode("ascii", "backslashreplace"))
        pos += n
    else:
        return None
    if pos + 4 > len(packet):
        return None
    qtype = int.from_bytes(packet[pos:pos + 2], "big")
    return ".".join(labels) + ".", QTYPES.get(qtype, str(qtype)), pos + 4


def refusal(packet, end):
    """The header turned into a response with RCODE 5 (refused), the question kept."""
    flags = int.from_bytes(packet[2:4], "big")
    flags = 0x8000 | (flags & 0x7900) | 0x0080 | 5  # QR, opcode and RD kept, RA, REFUSED
    return packet[0:2] + flags.to_bytes(2, "big") + b"\x00\x01" + b"\x00" * 6 + packet[12:end]


def main():
    address, log_path, ready = sys.argv[1:4]
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((address, 53))
    with open(ready, "w") as f:
        f.write("bound\n")
    with open(log_path, "a", buffering=1) as log:
        while True:
            packet, peer = sock.recvfrom(4096)
            q = question(packet)
            if q is None:
                log.write("(a datagram that is no query, %d bytes)\n" % len(packet))
                continue
            name, qtype, end = q
            log.write("%s %s\n" % (name, qtype))
            sock.sendto(refusal(packet, end), peer)


if __name__ == "__main__":
    main()
