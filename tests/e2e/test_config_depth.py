"""The nesting bound counts depth as a TOML reader does: Python's tomllib reads each file here,
and the program refuses it for nesting exactly when that tree is deeper than 1,000 levels."""
import tomllib

import pytest

from conftest import run
from support_config import write

BOUND = 1000
REFUSED = f'Error: InvalidData("TOML document refused: tables, arrays or keys nested more than {BOUND} levels deep")\n'


def depth(value, level=0):
    """The deepest level in the tree, the root table being 0 and every value one below its holder."""
    deepest, pending = level, [(value, level)]
    while pending:
        node, at = pending.pop()
        deepest = max(deepest, at)
        children = node.values() if isinstance(node, dict) else node if isinstance(node, list) else ()
        pending.extend((child, at + 1) for child in children)
    return deepest


def key(parts):
    return ".".join(f"k{i}" for i in range(parts))


CASES = [
    key(BOUND) + " = 1\n",
    key(BOUND) + " = []\n",
    key(BOUND) + " = {}\n",
    key(BOUND) + " = [ # open\n\n]\n",
    key(BOUND) + " = [1]\n",
    key(BOUND) + " = { a = 1 }\n",
    key(BOUND) + " = [[]]\n",
    key(BOUND - 1) + " = [[], [ ]]\n",
    key(BOUND - 1) + " = [{}]\n",
    key(BOUND - 2) + " = { a = { b = [] } }\n",
    key(BOUND + 1) + " = []\n",
    f"[{key(BOUND - 1)}]\nx = []\n",
    f"[{key(BOUND - 1)}]\nx = {{}}\n",
    f"[{key(BOUND - 1)}]\nx = [0]\n",
    f"[{key(BOUND)}]\n",
    f"[{key(BOUND)}]\nx = 1\n",
]


@pytest.mark.parametrize("text", CASES, ids=range(len(CASES)))
def test_refused_exactly_when_deeper_than_the_bound(tmp_path, text):
    too_deep = depth(tomllib.loads(text)) > BOUND
    result = run(["-c", str(write(tmp_path / "client.toml", text)), "config", "check"])
    assert (result.stderr == REFUSED) == too_deep
    if too_deep:
        assert result.status == 1
