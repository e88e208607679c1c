// The page comes from the table compiled into the executable, under the content security policy, with
// content types that let module scripts, workers and wasm load.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { launch } from "./harness.mjs";

describe("embedded page", () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.close();
  });

  test("the page is served from the app scheme and mounts into #root", async () => {
    // The served page carries lang "zh-CN"; once mounted, the application root replaces it with the user's locale,
    // so the language is read from the page as served.
    const page = await app.browser.executeAsync((done) => {
      fetch("/index.html")
        .then((response) => response.text())
        .then((html) =>
          done({
            url: location.href,
            lang: /<html lang="([^"]*)"/.exec(html)?.[1] ?? null,
            title: document.title,
            mounted: document.getElementById("root").textContent.length > 0,
            bridge: typeof window.__nookpaneBridge?.invoke,
          }),
        )
        .catch((e) => done({ error: String(e) }));
    });
    assert.deepEqual(page, {
      url: "nookpane://localhost/index.html",
      lang: "zh-CN",
      title: "Nookpane",
      mounted: true,
      bridge: "function",
    });
  });

  test("request addresses map to files with their content types", async () => {
    const cases = [
      // [address, status, content type, body is the page]
      ["/", 200, "text/html", true],
      ["/index.html", 200, "text/html", true],
      ["/assets/", 200, "text/html", true],
      ["/assets/no-such-chunk.js", 200, "text/html", true],
      ["/no/such/page", 200, "text/html", true],
      ["/probe.mjs?v=1#top", 200, "text/javascript", false],
      ["/%70robe.mjs", 200, "text/javascript", false],
      ["/probe.wasm", 200, "application/wasm", false],
    ];
    const seen = await app.browser.executeAsync((list, done) => {
      Promise.all(
        list.map(async ([address]) => {
          const response = await fetch(address);
          const text = await response.text();
          return [address, response.status, response.headers.get("content-type"), text.includes('<div id="root">')];
        }),
      ).then(done, (e) => done(String(e)));
    }, cases);
    assert.deepEqual(seen, cases);
  });

  test("the content security policy is served and still lets modules and wasm run", async () => {
    const result = await app.browser.executeAsync((done) => {
      (async () => {
        const csp = (await fetch("/index.html")).headers.get("content-security-policy");
        const mod = await import("/probe.mjs");
        const wasm = await WebAssembly.instantiateStreaming(fetch("/probe.wasm"));
        let inlineRan = false;
        const script = document.createElement("script");
        script.textContent = "window.__inlineRan = true";
        document.head.append(script);
        inlineRan = window.__inlineRan === true;
        return { csp, probe: mod.probe, wasm: wasm.instance instanceof WebAssembly.Instance, inlineRan };
      })().then(done, (e) => done({ error: String(e) }));
    });
    assert.match(result.csp ?? "", /script-src 'self' 'wasm-unsafe-eval' blob:/);
    assert.deepEqual(
      { probe: result.probe, wasm: result.wasm, inlineRan: result.inlineRan },
      { probe: "nookpane", wasm: true, inlineRan: false },
    );
  });
});
