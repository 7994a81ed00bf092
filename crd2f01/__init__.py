# This folder holds crd2f01's C++ sources, not the Python package (that is
# python/crd2f01, installed by `pip install .` or python3-crd2f01). Python
# started in the clone's root would take this folder for the package, as a
# namespace package without a module, and fail later with a puzzle. Here it
# hands over to the installed package, found further on sys.path, or says
# plainly that there is none.
import importlib.machinery
import importlib.util
import os
import sys


def _installed():
    # Every sys.path entry but a clone's root (a crd2f01/ with the C++ header).
    path = [entry for entry in sys.path
            if not os.path.isfile(os.path.join(entry or os.curdir, "crd2f01", "crd2f01.hpp"))]
    found = importlib.machinery.PathFinder.find_spec(__name__, path)
    return found if found is not None and found.loader is not None else None


_spec = _installed()
if _spec is None:
    raise ModuleNotFoundError(
        "the Python package crd2f01 is not installed for {} ({} holds the C++ sources of a clone of crd2f01, "
        "not the package): in the clone's root, install it into a virtual environment with "
        "`{} -m venv ENV && ENV/bin/python -m pip install .` (README, \"From Python\")".format(
            sys.executable, os.path.dirname(os.path.abspath(__file__)), sys.executable), name=__name__)
_module = importlib.util.module_from_spec(_spec)
sys.modules[__name__] = _module  # the import statement gives what sys.modules holds
_spec.loader.exec_module(_module)
