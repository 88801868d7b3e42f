#!/usr/bin/python3
"""Reads a sealed account list from docs/sealed-list.md alone, with PyNaCl: prints nothing and
writes the table's bytes to OUT, or says what is wrong and exits 1.

usage: read_sealed_list.py SEALED PASSWORD OUT   (PASSWORD as Windows-1252 text)
"""
import hashlib
import struct
import sys

import nacl.bindings
import nacl.exceptions
import nacl.pwhash

MAGIC = b"KFSEAL\x1a\n"
HEADER = 72


def main(sealed_path, password, out_path):
    data = open(sealed_path, "rb").read()
    if data[:8] != MAGIC:
        sys.exit("not a sealed list")
    version, kdf, memory_kib, passes, lanes = struct.unpack_from("<HHIII", data, 8)
    salt, nonce = data[24:40], data[40:64]
    (length,) = struct.unpack_from("<Q", data, 64)
    if version != 1 or kdf != 1 or lanes != 1:
        sys.exit("unknown format")
    if len(data) != HEADER + length + 16 + 32:
        sys.exit("damaged: length")
    if hashlib.blake2b(data[:-32], digest_size=32).digest() != data[-32:]:
        sys.exit("damaged: checksum")
    if not (8 <= memory_kib <= 1024 * 1024 and 1 <= passes <= 64):
        sys.exit("derivation out of range")
    key = nacl.pwhash.argon2id.kdf(32, password.encode("cp1252"), salt,
                                   opslimit=passes, memlimit=memory_kib * 1024)
    try:
        table = nacl.bindings.crypto_aead_xchacha20poly1305_ietf_decrypt(
            data[HEADER:HEADER + length + 16], data[:HEADER], nonce, key)
    except nacl.exceptions.CryptoError:
        sys.exit("wrong password")
    open(out_path, "wb").write(table)


if __name__ == "__main__":
    main(*sys.argv[1:4])
