"""Facts of drawings that are no file of their own, and of files named by bytes that are no
UTF-8: facts_from_bytes(data), facts(fileobj), qdrinfo's standard input and a Latin-1 name give
the answers of the path that holds the same bytes."""
import io
import mmap
import os
import struct
import subprocess

import pytest

import ptiolite
from conftest import QDRINFO, SAMPLE_NAMES, make_drawings, qdrinfo_lines, sample
from line_schema import check_line

BLOCK_OFFSET_FIELD = 0x30  # the header's 32-bit little-endian offset of the block


def with_field(data, offset, value):
    changed = bytearray(data)
    changed[offset:offset + 4] = struct.pack("<I", value)
    return bytes(changed)


def hard_cases():
    """The samples, every first N bytes of the Forgemont and the Marlin sample (a cut in each
    part of the header and of the block), and headers that point elsewhere or name no version."""
    cases = {name: sample(name).read_bytes() for name in SAMPLE_NAMES}
    for name in ("forgemont", "marlin"):
        data = cases[name]
        for size in range(len(data)):
            cases[f"{name}[:{size}]"] = data[:size]
        cases[f"{name} beyond the end"] = with_field(data, BLOCK_OFFSET_FIELD, 1 << 20)
        cases[f"{name} inside the header"] = with_field(data, BLOCK_OFFSET_FIELD, 0x10)
        cases[f"{name} broken sentinel"] = data[:0x80] + bytes([data[0x80] ^ 0xFF]) + data[0x81:]
        cases[f"{name} no known tag"] = b"XX" + data[2:]
        cases[f"{name} with a tail"] = data + b"\0" * 5000
    return cases


class ReadOnly:
    """A binary file object with read and seek only (no readinto)."""

    def __init__(self, data):
        self._file = io.BytesIO(data)

    def read(self, size):
        return self._file.read(size)

    def seek(self, offset):
        return self._file.seek(offset)


def stdin_line(data, name):
    """qdrinfo's JSON line for data on its standard input, shown under name."""
    done = subprocess.run([QDRINFO, "--json", "--all", "--stdin-name", name, "-"], input=data,
                          capture_output=True)
    assert done.returncode in (0, 1), done.stderr
    return check_line(done.stdout.decode().rstrip("\n"))


def test_memory_streams_and_a_latin1_name_give_the_paths_answers(tmp_path):
    latin1 = os.fsencode(tmp_path) + b"/caf\xe9.qdr"
    shown = os.fsdecode(latin1)
    for index, (what, data) in enumerate(hard_cases().items()):
        with open(latin1, "wb") as file:
            file.write(data)
        expected = ptiolite.facts(latin1)
        utf8 = tmp_path / "utf8.qdr"
        utf8.write_bytes(data)
        assert {**ptiolite.facts(utf8), "path": expected["path"]} == expected, what
        line = ptiolite.json_line(expected)
        check_line(line)
        with open(latin1, "rb") as file:
            opened = ptiolite.facts(file)  # named by the file object's own name
        answers = {
            "bytes": ptiolite.facts_from_bytes(data, name=latin1),
            "str name": ptiolite.facts_from_bytes(data, name=shown),
            "bytearray": ptiolite.facts_from_bytes(bytearray(data), name=latin1),
            "memoryview": ptiolite.facts_from_bytes(memoryview(data), name=latin1),
            "readinto": ptiolite.facts(io.BytesIO(data), name=latin1),
            "read": ptiolite.facts(ReadOnly(data), name=latin1),
            "open file": opened,
        }
        for source, answer in answers.items():
            assert answer == expected, (what, source)
            assert ptiolite.json_line(answer) == line, (what, source)
        # qdrinfo's standard input, for a spread of the cases (each costs a process).
        if index % 16 == 0 or "[:" not in what:
            assert stdin_line(data, latin1) == line, what


def test_every_kind_of_buffer(tmp_path):
    path = sample("forgemont")
    data = path.read_bytes()
    expected = ptiolite.facts(path)
    with open(path, "rb") as file, mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
        assert ptiolite.facts_from_bytes(mapped, name=path) == expected
    # A view that starts inside a larger buffer.
    assert ptiolite.facts_from_bytes(memoryview(b"junk" + data)[4:], name=path) == expected
    # No name: no extension, and an empty path.
    nameless = ptiolite.facts_from_bytes(data)
    assert (nameless["path"], nameless["extension"], nameless["forgemont"]) == ("", False, False)
    assert nameless["version"] == expected["version"]
    with pytest.raises(TypeError):
        ptiolite.facts_from_bytes("a str is no buffer")
    with pytest.raises(BufferError):
        ptiolite.facts_from_bytes(memoryview(data)[::2])  # not in one piece
    with pytest.raises(ValueError, match="NUL"):
        ptiolite.facts_from_bytes(data, name="a\0.qdr")


class Counting(io.BytesIO):
    """A file object that records each readinto as (offset, size)."""

    def __init__(self, data):
        super().__init__(data)
        self.asked = []

    def readinto(self, buffer):
        self.asked.append((self.tell(), len(buffer)))
        return super().readinto(buffer)


def test_a_reader_is_asked_for_the_first_window_and_the_blocks_bytes_only(tmp_path):
    # A block far larger than the first window, and bytes after it that are never the block's.
    make_drawings(tmp_path, {"large": {"sets": [{"set": "forgemont", "properties": [
        {"id": 258, "string": "Forgemont"}, {"id": 300, "string": "x" * 30000},
        {"id": 301, "int": "7"}]}]}})
    drawing = (tmp_path / "large.qdr").read_bytes()
    block = struct.unpack_from("<I", drawing, BLOCK_OFFSET_FIELD)[0]
    stream = Counting(drawing + b"\xAA" * 100000)
    facts = ptiolite.facts(stream, name="large.qdr")
    assert facts == {**ptiolite.facts(tmp_path / "large.qdr"), "path": "large.qdr"}
    assert facts["props"][2] == {"id": 301, "kind": "int", "value": 7}
    assert stream.asked[0] == (0, 4096)
    for offset, size in stream.asked[1:]:
        assert block <= offset and offset + size <= len(drawing), stream.asked
    assert sum(size for _, size in stream.asked) <= len(drawing) + 4096


class Failing(io.BytesIO):
    def __init__(self, data, fail_at, error):
        super().__init__(data)
        self.fail_at = fail_at
        self.error = error

    def readinto(self, buffer):
        if self.tell() >= self.fail_at:
            raise self.error
        return super().readinto(buffer)


class Oversized(io.BytesIO):
    def readinto(self, buffer):
        return len(buffer) + 1


class NonBlocking(io.BytesIO):
    def readinto(self, buffer):
        return None


def test_errors_of_the_file_object_pass_out():
    data = sample("forgemont").read_bytes()
    # In the first window and in the block (a block beyond the window, so that it is read anew).
    late = data + b"\0" * 8192
    late = with_field(late, BLOCK_OFFSET_FIELD, len(data))
    for stream in (Failing(data, 0, OSError(5, "the disk is gone")),
                   Failing(late, 4096, OSError(5, "the disk is gone"))):
        with pytest.raises(OSError, match="the disk is gone"):
            ptiolite.facts(stream, name="a.qdr")
    with pytest.raises(KeyError):
        ptiolite.facts(Failing(data, 0, KeyError("any exception")), name="a.qdr")
    with pytest.raises(ValueError, match="bytes where 4096 were asked for"):
        ptiolite.facts(Oversized(data), name="a.qdr")
    # A stream with no bytes now is an answer, as a failed read of a file is.
    answer = ptiolite.facts(NonBlocking(data), name="a.qdr")
    assert (answer["readable"], answer["reason"]) == (False, "read-failed")
    assert "does not wait" in answer["error"]
    check_line(ptiolite.json_line(answer))


def test_a_name_goes_with_a_file_object_only():
    with pytest.raises(TypeError, match="only with a file object"):
        ptiolite.facts(sample("forgemont"), name="other.qdr")
    # An object's own name that is no text is no name.
    stream = io.BytesIO(sample("forgemont").read_bytes())
    stream.name = 3
    assert ptiolite.facts(stream)["path"] == ""


def test_a_scan_reads_names_in_latin1(tmp_path):
    root = os.fsencode(tmp_path)
    os.mkdir(root + b"/r\xe9seau")
    for name in (b"/caf\xe9.qdr", b"/r\xe9seau/\xff.qdr"):
        with open(root + name, "wb") as file:
            file.write(sample("forgemont").read_bytes())
    scanned = [ptiolite.json_line(facts) for facts in ptiolite.scan(tmp_path, jobs=2)]
    assert scanned == qdrinfo_lines("-r", tmp_path)
    assert [facts["path"][len(str(tmp_path)):] for facts in ptiolite.scan(root)] == [
        "/caf\\xE9.qdr", "/r\\xE9seau/\\xFF.qdr"]
    assert all(facts["forgemont"] for facts in ptiolite.scan(root))
