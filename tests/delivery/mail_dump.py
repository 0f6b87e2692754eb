"""Unpacks a stored test message into a folder so the C++ tests can check its parts.

Writes subject, from, to, date (decoded header texts), body (the plain-text part, decoded),
attachments (one file name per line) and attach-<n> (the bytes of attachment n, from 1).
"""
import email
import email.policy
import os
import sys


def main():
    source, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    with open(source, "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.default)

    def put(name, data):
        mode = "wb" if isinstance(data, bytes) else "w"
        with open(os.path.join(folder, name), mode) as out:
            out.write(data)

    for header in ("subject", "from", "to", "date"):
        put(header, str(msg.get(header, "")))
    body = msg.get_body(preferencelist=("plain",))
    put("body", body.get_content() if body is not None else "<none>")
    names = []
    for n, part in enumerate(msg.iter_attachments(), start=1):
        names.append(part.get_filename() or "")
        put("attach-%d" % n, part.get_payload(decode=True))
    put("attachments", "".join(name + "\n" for name in names))


if __name__ == "__main__":
    main()
