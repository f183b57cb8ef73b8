#!/usr/bin/python3
"""Reads a stored mail back with Python's email package, for the tests to compare.
  mail_readback.py MESSAGE OUT_DIR
writes OUT_DIR/headers (the raw header names, in order), OUT_DIR/subject (decoded),
OUT_DIR/body (the text part, decoded) and OUT_DIR/attachment-N (each attachment's bytes) with
OUT_DIR/attachment-N.name (its file name).
"""
import email
import email.policy
import os
import sys


def main():
    message_path, out = sys.argv[1], sys.argv[2]
    with open(message_path, "rb") as file:
        message = email.message_from_binary_file(file, policy=email.policy.default)
    with open(os.path.join(out, "headers"), "w", encoding="utf-8") as file:
        file.write("\n".join(message.keys()) + "\n")
    with open(os.path.join(out, "subject"), "w", encoding="utf-8") as file:
        file.write(str(message["Subject"]))
    count = 0
    for part in message.walk():
        if part.is_multipart():
            continue
        if part.get_filename() is None:
            with open(os.path.join(out, "body"), "wb") as file:
                file.write(part.get_payload(decode=True))
            continue
        with open(os.path.join(out, "attachment-%d" % count), "wb") as file:
            file.write(part.get_payload(decode=True))
        with open(os.path.join(out, "attachment-%d.name" % count), "w", encoding="utf-8") as file:
            file.write(part.get_filename())
        count += 1


if __name__ == "__main__":
    main()
