// Runs inside bench/ipc/run: drives the real program through the end-to-end harness and prints the figures.
import { randomBytes } from "node:crypto";
import { mkdtempSync, writeFileSync } from "node:fs";
import path from "node:path";
import { zipSync } from "fflate";
import { launch } from "../../e2e/harness.mjs";

const ROUND_TRIPS = Number(process.env.ROUND_TRIPS ?? 300);
const TRANSFERS = Number(process.env.TRANSFERS ?? 5);
const SIZE = 64 * 1024 * 1024;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

const app = await launch();
try {
  // Large transfers through WebKit's custom-scheme streams take seconds each.
  await app.browser.setTimeout({ script: 5 * 60 * 1000 });
  const dir = mkdtempSync(path.join(app.dirs.home, "ipc-"));
  const bytes = randomBytes(SIZE);
  const raw = path.join(dir, "payload.bin");
  const board = path.join(dir, "payload.nookpane");
  writeFileSync(raw, bytes);
  // Stored, not deflated: the board command then only copies, like the plain fetch.
  writeFileSync(board, zipSync({ "assets/payload.bin": [bytes, { level: 0 }] }));

  // One script call per measurement: a single long call would outlast the WebDriver client's request timeout.
  const small = await app.browser.executeAsync(async (roundTrips, done) => {
    const times = [];
    for (let i = 0; i < roundTrips; i++) {
      const t = performance.now();
      await window.__nookpaneBridge.invoke("plugin:app|version", {});
      times.push(performance.now() - t);
    }
    done(times);
  }, ROUND_TRIPS);

  const transfer = async (how) => {
    const r = await app.browser.executeAsync(
      async (how, board, raw, size, done) => {
        try {
          const t = performance.now();
          let bytes;
          if (how === "bridge") {
            bytes = await window.__nookpaneBridge.invoke("board_zip_asset", { path: board, name: "assets/payload.bin" });
          } else {
            // The file route serves only addresses carrying the launch token, as the page's own helper builds them.
            const response = await fetch(`nookpane://localhost/__file/${encodeURIComponent(raw)}?t=${window.__nookpaneBridge.token}`);
            if (!response.ok) throw new Error(`fetch ${response.status}: ${await response.text()}`);
            bytes = await response.arrayBuffer();
          }
          const ms = performance.now() - t;
          if (bytes.byteLength !== size) throw new Error(`${how} gave ${bytes.byteLength} bytes`);
          done({ ms });
        } catch (error) {
          done({ failed: String(error) });
        }
      },
      how,
      board,
      raw,
      SIZE,
    );
    if (r.failed) throw new Error(r.failed);
    return r.ms;
  };
  const result = { small, viaBridge: [], viaFetch: [] };
  for (let i = 0; i < TRANSFERS; i++) {
    result.viaBridge.push(await transfer("bridge"));
    result.viaFetch.push(await transfer("fetch"));
  }

  const smallMs = median(result.small);
  const bridgeMs = median(result.viaBridge);
  const fetchMs = median(result.viaFetch);
  const mbps = (ms) => (SIZE / (1024 * 1024) / (ms / 1000)).toFixed(0);
  console.log(`small JSON round trip (plugin:app|version): median ${smallMs.toFixed(2)} ms over ${ROUND_TRIPS}`);
  console.log(`64 MB byte reply through the bridge:      median ${bridgeMs.toFixed(0)} ms (${mbps(bridgeMs)} MB/s)`);
  console.log(`64 MB plain fetch from the app scheme:    median ${fetchMs.toFixed(0)} ms (${mbps(fetchMs)} MB/s)`);
  console.log(`ratio ${(bridgeMs / fetchMs).toFixed(2)}`);
} finally {
  await app.close();
}
