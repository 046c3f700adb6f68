"""scan() on a Dask cluster of worker processes: the answers of the thread pool and of qdrinfo,
in the same order, also when a worker dies in the middle of the scan."""
import os
import shutil
import signal
import time

import pytest

distributed = pytest.importorskip("distributed")

import ptiolite  # noqa: E402
from conftest import qdrinfo_lines, run_module, run_qdrinfo, sample  # noqa: E402

dask = pytest.importorskip("dask")

# The exit status of a scan that could not be finished.
SCAN_FAILED = 3


def lines(facts_dicts):
    return [ptiolite.json_line(facts) for facts in facts_dicts]


def local_cluster(folder, workers=2):
    return distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                    host="127.0.0.1", dashboard_address=":0",
                                    local_directory=str(folder))


@pytest.fixture(scope="module")
def client(tmp_path_factory):
    with local_cluster(tmp_path_factory.mktemp("dask")) as cluster, \
            distributed.Client(cluster) as client:
        yield client


@pytest.fixture(scope="module")
def expected(vault):
    return qdrinfo_lines("-r", str(vault))


def test_the_cluster_answers_as_the_thread_pool_and_qdrinfo(client, vault, expected):
    assert len(expected) == 2000
    on_cluster = list(ptiolite.scan(vault, client=client))
    assert lines(on_cluster) == expected
    assert on_cluster == list(ptiolite.scan(vault))


def test_small_partitions_keep_the_order(client, vault, expected):
    assert lines(ptiolite.scan(vault, client=client, partition_size=7)) == expected


def test_the_command_line_on_a_running_scheduler(client, vault, expected):
    done = run_module("--scheduler", client.scheduler.address, "--json", str(vault))
    assert done.returncode == 1, done.stderr  # older and damaged copies are no drawings
    assert done.stdout.decode().splitlines() == expected


def test_relative_names_are_read_in_the_folder_of_the_scan(client, vault):
    # The workers run in the folder of this test; the command line in the vault.
    assert os.getcwd() != str(vault)
    done = run_module("--scheduler", client.scheduler.address, "south", "missing.qdr",
                      cwd=vault)
    assert done.stdout == run_qdrinfo("-r", "south", "missing.qdr", cwd=vault).stdout, done.stderr


def test_a_scheduler_out_of_reach_is_reported(vault):
    # Port 1 on this machine answers nobody; one second instead of Dask's 30 to give up.
    env = dict(os.environ, DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT="1s")
    done = run_module("--scheduler", "tcp://127.0.0.1:1", str(vault), env=env)
    assert done.returncode == SCAN_FAILED and done.stdout == b""
    assert done.stderr.decode().startswith(
        "ptiolite: cannot reach the scheduler at tcp://127.0.0.1:1: ")


def failed_scan(done):
    """The one line that a scan which could not be finished writes to standard error."""
    assert done.returncode == SCAN_FAILED, done.stderr
    error = done.stderr.decode()
    assert error.count("\n") == 1 and error.startswith("ptiolite: "), error
    return error


@pytest.mark.parametrize("address", ["foo", "inproc://x", "tcp://", "tls://127.0.0.1"])
def test_an_address_of_no_scheduler_is_one_line_and_its_own_status(address):
    done = run_module("--scheduler", address, str(sample("forgemont")))
    assert failed_scan(done).startswith(f"ptiolite: cannot reach the scheduler at {address}: ")
    assert done.stdout == b""


@pytest.mark.parametrize("address", ["", "  "])
def test_an_empty_scheduler_address_is_a_usage_error(address):
    done = run_module("--scheduler", address, str(sample("forgemont")))
    assert done.returncode == 2 and b"the address is empty" in done.stderr
    assert done.stdout == b""


@pytest.fixture
def no_workers(tmp_path):
    with local_cluster(tmp_path, workers=0) as cluster, distributed.Client(cluster) as client:
        yield client


def test_a_cluster_without_workers_gives_up_after_the_wait(no_workers, vault):
    start = time.monotonic()
    with pytest.raises(ptiolite.ScanError, match="no worker joined the cluster in 0.5 s"):
        list(ptiolite.scan(vault, client=no_workers, worker_wait=0.5))
    assert time.monotonic() - start < 20  # the wait, not Dask's own patience
    done = run_module("--scheduler", no_workers.scheduler.address, "--wait", "0.5", str(vault))
    assert failed_scan(done) == "ptiolite: no worker joined the cluster in 0.5 s\n"
    assert done.stdout == b""


def die():
    os._exit(1)


def dying_reader(chunk, folder):
    die()


def make_readers_die():
    # Run on each worker: the task functions are found there by name, in their modules.
    import ptiolite._index
    import ptiolite._scan

    ptiolite._scan._read_chunk = ptiolite._scan._lines_chunk = dying_reader
    ptiolite._index._index_chunk = dying_reader


@pytest.fixture
def deadly_cluster(tmp_path):
    """A cluster whose workers die on the first file they read, and whose scheduler tries a task
    on no second worker."""
    with dask.config.set({"distributed.scheduler.allowed-failures": 0}), \
            local_cluster(tmp_path) as cluster, distributed.Client(cluster) as client:
        client.run(make_readers_die)
        yield client


def test_workers_that_keep_dying_fail_the_scan_in_one_line(deadly_cluster, vault):
    with pytest.raises(ptiolite.ScanError, match="failed after 0 of 2000 files: the workers "
                                                 "reading one part of the files died"):
        list(ptiolite.scan(vault, client=deadly_cluster))


@pytest.mark.parametrize("command", [[], ["index", "vault.db"]], ids=["scan", "index"])
def test_the_command_line_on_workers_that_keep_dying(deadly_cluster, vault, command, tmp_path):
    done = run_module(*command, "--scheduler", deadly_cluster.scheduler.address, str(vault),
                      cwd=tmp_path)
    assert "the workers reading one part of the files died" in failed_scan(done)
    assert b"Traceback" not in done.stderr and done.stdout == b""


def test_a_scan_folder_whose_name_is_not_utf8(client, tmp_path, monkeypatch):
    folder = os.path.join(os.fsencode(tmp_path), b"caf\xe9")
    os.mkdir(folder)
    shutil.copy(sample("forgemont"), os.path.join(folder, b"x.qdr"))
    monkeypatch.chdir(folder)
    names = [b"x.qdr", "x.qdr", b"missing.qdr"]
    assert lines(ptiolite.scan(names, client=client)) == lines(ptiolite.scan(names)) == \
        qdrinfo_lines("x.qdr", "x.qdr", "missing.qdr", cwd=folder)


def test_an_empty_scan(client, tmp_path):
    assert list(ptiolite.scan(tmp_path, client=client)) == []


def test_a_worker_killed_in_the_middle_loses_nothing(tmp_path, vault, expected):
    with local_cluster(tmp_path) as cluster, distributed.Client(cluster) as client:
        pids = client.run(os.getpid)
        scan = ptiolite.scan(vault, client=client, partition_size=100)
        answers = [next(scan)]
        # The worker that holds or runs most of the scan's partitions: besides the first one,
        # which is taken already, at least one that its death loses.
        holding = {worker: len(keys) for worker, keys in client.has_what().items()}
        for worker, keys in client.processing().items():
            holding[worker] = holding.get(worker, 0) + len(keys)
        victim = max(holding, key=holding.get)
        assert holding[victim] >= 2
        os.kill(pids[victim], signal.SIGKILL)
        answers.extend(scan)
        assert lines(answers) == expected
        # The kill took: the scheduler has let that worker go (its nanny starts another).
        deadline = time.monotonic() + 30
        while victim in client.scheduler_info()["workers"] and time.monotonic() < deadline:
            time.sleep(0.05)
        assert victim not in client.scheduler_info()["workers"]


def index_dump(db):
    """The index's rows, but when each file was read and the row ids."""
    import sqlite3

    with sqlite3.connect(db) as connection:
        return ([row[2:8] + row[9:] for row in connection.execute(
                    "SELECT * FROM files ORDER BY name")],
                connection.execute("SELECT f.name, p.* FROM properties p JOIN files f "
                                   "ON f.id = p.file ORDER BY f.name, p.position").fetchall(),
                connection.execute("SELECT f.name, s.position, s.guid FROM sets s JOIN files f "
                                   "ON f.id = s.file ORDER BY f.name, s.position").fetchall())


def strip_ids(dump):
    files, properties, sets = dump
    return files, [row[:1] + row[2:] for row in properties], sets


def test_the_index_on_the_cluster_is_the_local_index(client, vault, tmp_path):
    local, remote = str(tmp_path / "local.db"), str(tmp_path / "cluster.db")
    assert ptiolite.index(local, vault) == ptiolite.index(remote, vault, client=client)
    assert strip_ids(index_dump(remote)) == strip_ids(index_dump(local))
    assert tuple(ptiolite.index(remote, vault, client=client)) == (2000, 0, 0, 0, 0)


def test_the_index_command_on_a_running_scheduler(client, vault, tmp_path):
    local, remote = str(tmp_path / "local.db"), str(tmp_path / "cluster.db")
    ptiolite.index(local, vault)
    done = run_module("index", remote, "--scheduler", client.scheduler.address, str(vault))
    assert done.returncode == 0, done.stderr
    assert done.stderr == b"ptiolite: 0 unchanged, 0 changed, 2000 new, 0 removed, " \
                          b"0 unreadable\n"
    assert strip_ids(index_dump(remote)) == strip_ids(index_dump(local))


def test_an_index_worker_killed_in_the_middle_loses_and_doubles_nothing(tmp_path, vault,
                                                                        monkeypatch):
    import ptiolite._index

    monkeypatch.setattr(ptiolite._index, "BATCH", 100)
    monkeypatch.setattr(ptiolite._index, "LOCAL_CHUNK", 50)
    local = str(tmp_path / "local.db")
    ptiolite.index(local, vault)
    with local_cluster(tmp_path) as cluster, distributed.Client(cluster) as client:
        pids = client.run(os.getpid)
        killed = []

        def kill_one(done, total):
            # After the first batch is written, the worker that holds or runs the most of the
            # rest dies.
            if killed:
                return
            holding = {worker: len(keys) for worker, keys in client.has_what().items()}
            for worker, keys in client.processing().items():
                holding[worker] = holding.get(worker, 0) + len(keys)
            victim = max(holding, key=holding.get)
            os.kill(pids[victim], signal.SIGKILL)
            killed.append(victim)

        remote = str(tmp_path / "cluster.db")
        summary = ptiolite.index(remote, vault, client=client, partition_size=100,
                                 progress=kill_one)
        assert killed and tuple(summary) == (0, 0, 2000, 0, 0)
        assert strip_ids(index_dump(remote)) == strip_ids(index_dump(local))
