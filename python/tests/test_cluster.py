"""scan() on a Dask cluster of worker processes: the answers of the thread pool and of qdrinfo,
in the same order, also when a worker dies in the middle of the scan."""
import os
import signal
import time

import pytest

distributed = pytest.importorskip("distributed")

import ptiolite  # noqa: E402
from conftest import qdrinfo_lines, run_module, run_qdrinfo  # noqa: E402


def lines(facts_dicts):
    return [ptiolite.json_line(facts) for facts in facts_dicts]


def local_cluster(folder):
    return distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                    dashboard_address=":0", local_directory=str(folder))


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
    assert done.returncode == 1 and done.stdout == b""
    assert done.stderr.decode().startswith(
        "ptiolite: cannot reach the scheduler at tcp://127.0.0.1:1: ")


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
