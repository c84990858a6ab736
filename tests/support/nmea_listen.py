"""Listens for NMEA sentences on a UDP port of 127.0.0.1 and reads each with pynmea2, checksum checked.

Prints the port first, then one JSON object a datagram: the sentence type and the fields the trainer
fills, as pynmea2 reads them. Ends after COUNT datagrams, at a datagram "END" (which a test sends once
the trainer's output is off, so that a machine slow enough to leave a gap in the output cannot end the
reading early), or after TIMEOUT seconds without one.
"""
import json
import socket
import sys

import pynmea2

count, timeout = int(sys.argv[1]), float(sys.argv[2])
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.bind(("127.0.0.1", 0))
sock.settimeout(timeout)
print(sock.getsockname()[1], flush=True)
for _ in range(count):
    try:
        data, _ = sock.recvfrom(4096)
    except socket.timeout:
        break
    if data == b"END":
        break
    text = data.decode("ascii")
    row = {"raw": text, "crlf": text.endswith("\r\n")}
    try:
        msg = pynmea2.parse(text.strip(), check=True)
    except pynmea2.ParseError as error:
        row["error"] = str(error)
        print(json.dumps(row), flush=True)
        continue
    row["type"] = msg.sentence_type
    if msg.sentence_type in ("RMC", "GGA"):
        row["lat"], row["lon"] = msg.latitude, msg.longitude
    if msg.sentence_type == "RMC":
        row["status"], row["knots"], row["course"] = msg.status, float(msg.spd_over_grnd), float(msg.true_course)
    if msg.sentence_type == "GGA":
        row["quality"] = msg.gps_qual
    if msg.sentence_type == "VTG":
        row["course"], row["knots"] = float(msg.true_track), float(msg.spd_over_grnd_kts)
    if msg.sentence_type == "HDT":
        row["heading"] = float(msg.heading)
    if msg.sentence_type == "DPT":
        row["depth"] = float(msg.depth)
    print(json.dumps(row), flush=True)
