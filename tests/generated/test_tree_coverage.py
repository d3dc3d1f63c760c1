"""Every command and option the parser knows appears in the man page and in each completion;
the README's usage block is the program's own help."""
import re
import subprocess

from conftest import BINARY, ROOT


def man_text(generated):
    """The rendered man page as plain text."""
    result = subprocess.run(["groff", "-man", "-Tutf8", "-P-cbou", str(generated / "admin-cli.1")],
                            capture_output=True, text=True, check=True)
    return result.stdout.replace("\u2010", "-").replace("\u2212", "-")


def test_the_tree_is_not_empty(command_tree):
    # Guards the walk itself: a parse change that hid the tree would make the checks below vacuous.
    assert ("user", "issue-app-token") in command_tree and "--exp" in command_tree[("user", "issue-app-token")]
    assert ("config", "check") in command_tree


def test_man_page_lists_every_command_and_option(command_tree, generated):
    text = man_text(generated)
    missing = []
    for path, options in command_tree.items():
        if path and not re.search(rf"^\s*{re.escape(' '.join(path))}\b", text, re.M):
            missing.append(" ".join(path))
        missing += [f"{' '.join(path)} {o}" for o in options if not re.search(rf"{re.escape(o)}\b", text)]
    assert missing == []


def test_completions_name_every_command_and_option(command_tree, generated):
    for name in ["admin-cli.bash", "_admin-cli", "admin-cli.fish"]:
        text = (generated / name).read_text()
        missing = []
        for path, options in command_tree.items():
            if path and not re.search(rf"(?<![\w-]){re.escape(path[-1])}(?![\w-])", text):
                missing.append(" ".join(path))
            for option in options:
                word = option.lstrip("-")
                form = rf"(-s {word}|-l {word})" if name.endswith(".fish") else re.escape(option)
                if not re.search(rf"{form}(?![\w-])", text):
                    missing.append(f"{' '.join(path)} {option}")
        assert missing == [], name


def test_readme_usage_block_is_the_programs_help(generated):
    readme = (ROOT / "README.md").read_text()
    block = re.search(r"<!-- usage: .*? -->\n```\n(.*?)```\n", readme, re.S)
    assert block, "README.md lost its generated usage block"
    expected = subprocess.run([BINARY, "--help"], capture_output=True, text=True, check=True).stdout
    assert (generated / "usage.txt").read_text() == expected
    assert block.group(1) == expected, "update README.md's usage block from build/generated/usage.txt"
