// Prints `entry-kb <size>`: the scripts the first paint loads, in KB (plain, before embedding), read from the
// front end's build output: the page's module script and everything it imports statically. Dynamic imports load
// after the first paint and are not counted.
import { readFileSync } from "node:fs";
import path from "node:path";

const dist = process.argv[2];
const page = readFileSync(path.join(dist, "index.html"), "utf8");
const pending = [...page.matchAll(/<script\b[^>]*\btype="module"[^>]*\bsrc="([^"]+)"/g)].map((m) => m[1]);
pending.push(...[...page.matchAll(/<link\b[^>]*\brel="modulepreload"[^>]*\bhref="([^"]+)"/g)].map((m) => m[1]));
if (pending.length === 0) throw new Error(`${dist}/index.html loads no module script`);

const seen = new Set();
let bytes = 0;
while (pending.length > 0) {
  const address = pending.pop();
  if (seen.has(address)) continue;
  seen.add(address);
  const text = readFileSync(path.join(dist, address), "utf8");
  bytes += Buffer.byteLength(text);
  // Static imports only: `import "x"` and `import … from "x"`, never `import("x")`.
  for (const m of text.matchAll(/\bimport\s*(?:[\w$*{}\s,]*?\bfrom\s*)?["']([^"']+\.m?js)["']/g)) {
    pending.push(path.posix.join(path.posix.dirname(address), m[1]));
  }
}
console.log(`entry-kb ${(bytes / 1024).toFixed(1)}`);
