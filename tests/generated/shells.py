"""What each shell's completion offers for a command line, asked of the shell itself."""
import os
import subprocess
from pathlib import Path

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"


def bash_offers(generated, line, with_helpers=True, env=None):
    """Calls the registered completion function as bash does for `line`, returns COMPREPLY."""
    script = f"""
        {'source ' + BASH_COMPLETION if with_helpers else ''}
        source {generated / 'admin-cli.bash'}
        line=$1
        read -ra COMP_WORDS <<< "$line"
        [[ $line == *' ' ]] && COMP_WORDS+=('')
        COMP_CWORD=$(( ${{#COMP_WORDS[@]}} - 1 ))
        COMP_LINE=$line; COMP_POINT=${{#line}}
        func=$(complete -p admin-cli | sed -E 's/.*-F ([^ ]+).*/\\1/')
        "$func" admin-cli "${{COMP_WORDS[COMP_CWORD]}}" "${{COMP_WORDS[COMP_CWORD-1]}}"
        printf '%s\\n' "${{COMPREPLY[@]}}"
    """
    result = subprocess.run(["bash", "-c", script, "bash", line], capture_output=True, text=True,
                            cwd=generated, check=True, env=env)
    assert result.stderr == ""
    return sorted(filter(None, result.stdout.splitlines()))


def fish_offers(generated, line, env=None):
    result = subprocess.run(["fish", "--no-config", "-c",
                             f"source {generated / 'admin-cli.fish'}; complete -C $argv[1]", line],
                            capture_output=True, text=True, cwd=generated, check=True, env=env)
    assert result.stderr == ""
    # fish offers an option's value with the option: "--config=FILE"; keep the value.
    given = line.split(" ")[-1] if line.endswith("=") else ""
    return sorted(row.split("\t")[0].removeprefix(given) for row in result.stdout.splitlines())


def zsh_offers(generated, line, env=None):
    """Types `line` and a TAB into an interactive zsh on a pseudo-terminal (zsh_complete.zsh)."""
    script = Path(__file__).with_name("zsh_complete.zsh")
    result = subprocess.run(["zsh", "-f", str(script), str(generated), line], capture_output=True, text=True,
                            cwd=generated, check=True, timeout=60, env=env)
    return sorted(set(filter(None, result.stdout.splitlines())))


OFFERS = {"bash": bash_offers, "zsh": zsh_offers, "fish": fish_offers}


def environment(bin_dir=None):
    """The caller's environment, with `bin_dir` first on PATH when given."""
    env = dict(os.environ)
    if bin_dir is not None:
        env["PATH"] = f"{bin_dir}:{env.get('PATH', '/usr/bin:/bin')}"
    return env
