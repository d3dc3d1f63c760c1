"""Each context is its own trust: a context's `ca_file` is what it trusts, instead of the
authorities SSL_CERT_FILE names, while a context without one keeps the environment's."""
import gateway_double as gd
from conftest import report_line, run
from support_config import toml_string, write


def test_a_context_trusts_its_own_ca_and_only_that(tmp_path, admin_key_file):
    production_tls = gd.make_tls_files(write(tmp_path / "production" / ".keep", "").parent)
    staging_tls = gd.make_tls_files(write(tmp_path / "staging" / ".keep", "").parent)
    with gd.GatewayDouble(admin_key_file, tls=production_tls) as production, \
            gd.GatewayDouble(admin_key_file, tls=staging_tls) as staging:
        key = toml_string(str(admin_key_file))
        settings = write(tmp_path / "settings.toml", f"""
[context.production]
url = {toml_string(production.url)}
key_file = {key}
ca_file = {toml_string(str(production_tls.ca_file))}

[context.staging]
url = {toml_string(staging.url)}
key_file = {key}

[context.crossed]
url = {toml_string(production.url)}
key_file = {key}
ca_file = {toml_string(str(staging_tls.ca_file))}
""")
        # The environment trusts staging's CA alone.
        env = {"HOLVANE_SETTINGS": str(settings), "SSL_CERT_FILE": str(staging_tls.ca_file)}
        both = run(["--context", "production,staging", "test"], env=env)
        assert (both.status, both.stdout, both.stderr) == (
            0, "== production ==\nOK\n\n== staging ==\nOK\n", "2 contexts: 2 succeeded, 0 failed\n")

        crossed = run(["--context", "crossed", "test"], env={**env, "HOLVANE_LOG": "error"})
        assert crossed.status == 1
        cause, report = crossed.stderr.splitlines(keepends=True)
        # Both test CAs bear one name: the other CA is found as the issuer, and its key does not fit.
        assert f"negotiating TLS with 127.0.0.1:{production.port}: certificate verify failed: certificate signature " \
               "failure" in cause
        assert report == report_line("Failed", f"error sending request for url ({production.url}/.holvane/rpc.admin)")
        assert [len(g.requests) for g in (production, staging)] == [1, 1]
