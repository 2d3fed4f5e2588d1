"""The local Dask cluster a batch starts when it is given no client, and the
client of a scheduler it is given by address.

Scheduler, nannies and workers listen on 127.0.0.1 only. Dask starts an HTTP
server in the scheduler and in every worker whatever it is told (on 0.0.0.0,
the scheduler's on port 8787 with a warning when that is taken); here none is
started unless a dashboard is asked for, and then the scheduler's alone, on
127.0.0.1.
"""
import logging
import math
import os
import socket

import dask
from distributed import Client, Nanny, Scheduler, SpecCluster, Worker
from distributed.comm.addressing import parse_address, parse_host_port
from distributed.http.routing import RoutingApplication
from distributed.system import MEMORY_LIMIT

HOST = "127.0.0.1"
DASHBOARD_PORT = 8787


def _no_http_server(node, routes):
    # The routes are kept so that what Dask hangs on them finds them; nothing listens.
    node.http_application = RoutingApplication(routes)
    node.http_server = None


class QuietScheduler(Scheduler):
    """A scheduler whose HTTP server runs only as the dashboard."""

    def __init__(self, *args, dashboard_address=None, **kwargs):
        self._ordwell_dashboard = dashboard_address
        super().__init__(*args, dashboard_address=dashboard_address, **kwargs)

    def start_http_server(self, routes, dashboard_address, default_port=0, ssl_options=None):
        if not self._ordwell_dashboard:
            return _no_http_server(self, routes)
        return super().start_http_server(routes, dashboard_address, default_port, ssl_options)


class QuietWorker(Worker):
    """A worker without an HTTP server (its only routes are metrics)."""

    def start_http_server(self, routes, dashboard_address, default_port=0, ssl_options=None):
        return _no_http_server(self, routes)


def _free_dashboard_address():
    # Dask's own port when it is free, else any: never the "already in use" warning.
    with socket.socket() as probe:
        try:
            probe.bind((HOST, DASHBOARD_PORT))
            return f"{HOST}:{DASHBOARD_PORT}"
        except OSError:
            return f"{HOST}:0"


def local_cluster(workers=None, threads=None, dashboard=False):
    """(cluster, client): ``workers`` processes (default a quarter of the cores,
    at least one) of ``threads`` threads each (default: the cores shared out)."""
    cores = os.cpu_count() or 1
    workers = workers or max(1, cores // 4)
    threads = threads or max(1, math.ceil(cores / workers))
    dashboard_address = _free_dashboard_address() if dashboard else None
    scheduler = {"cls": QuietScheduler,
                 "options": {"host": HOST, "port": 0, "dashboard": bool(dashboard),
                             "dashboard_address": dashboard_address}}
    worker = {"cls": Nanny,
              "options": {"host": HOST, "nthreads": threads, "worker_class": QuietWorker, "dashboard": False,
                          "dashboard_address": None, "silence_logs": logging.ERROR,
                          "memory_limit": max(1, MEMORY_LIMIT // workers)}}
    # Every task goes to a worker at once: a task is a group of files of about
    # a tenth of a second, and waiting for the scheduler's queue costs more.
    with dask.config.set({"distributed.scheduler.worker-saturation": float("inf")}):
        cluster = SpecCluster(scheduler=scheduler, workers={i: worker for i in range(workers)}, worker=worker,
                              silence_logs=logging.ERROR)
    return cluster, Client(cluster)


# How long reaching a scheduler may take: a batch told of one that is not there
# says so within this, not after Dask's own half a minute.
CONNECT_SECONDS = 5


def connect(address, timeout=None):
    """A Client of the scheduler at ``address``, or SchedulerUnreachable saying
    why not within ``timeout`` seconds (default CONNECT_SECONDS). A TCP address
    is tried first with a plain connection, so a closed port or an unknown host
    is told at once (Dask would keep trying until its time is up)."""
    from ordwell.batch import SchedulerUnreachable

    timeout = timeout or CONNECT_SECONDS

    def unreachable(reason):
        return SchedulerUnreachable(f"cannot reach the Dask scheduler at {address}: {reason}")

    try:
        scheme, location = parse_address(address)
        host, port = parse_host_port(location) if scheme in ("tcp", "tls", "ws", "wss") else (None, None)
    except ValueError as error:
        raise ValueError(f"bad scheduler address {address!r}: {error}") from None
    if host is not None:
        try:
            socket.create_connection((host, port), timeout=timeout).close()
        except socket.timeout:
            raise unreachable(f"no answer in {timeout} s") from None
        except socket.gaierror as error:
            raise unreachable(f"unknown host {host} ({error.strerror})") from None
        except OSError as error:
            raise unreachable(error.strerror or str(error)) from None
    try:
        return Client(address, timeout=timeout)
    except OSError as error:   # TimeoutError included
        raise unreachable(str(error) or f"no answer in {timeout} s") from None
