// The reference reading: WHATWG URL as Node implements it. Same input and output lines as
// url_probe, plus the parts the comparison needs to tell a documented refusal from a fault.
'use strict';
const lines = require('fs').readFileSync(0, 'utf8').split('\n');
const out = [];
for (const line of lines) {
    if (line === '') continue;
    const c = JSON.parse(line);
    try {
        const url = c.base === undefined ? new URL(c.input) : new URL(c.input, c.base);
        out.push(JSON.stringify({
            href: url.href, protocol: url.protocol, credentials: url.username !== '' || url.password !== '',
        }));
    } catch (e) {
        out.push(JSON.stringify({error: String(e.code || e)}));
    }
}
process.stdout.write(out.join('\n') + (out.length ? '\n' : ''));
