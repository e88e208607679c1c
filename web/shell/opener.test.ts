// @vitest-environment happy-dom
// @vitest-environment-options {"settings": {"navigation": {"disableMainFrameNavigation": true, "disableChildFrameNavigation": true, "disableChildPageNavigation": true, "disableFallbackToSetURL": true}}}
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installOpenerLinkHandling, openLocalPath, openUrl, revealLocalPath } from "./opener";

let opened: string[];
let calls: [string, unknown][];
let remove: () => void;

beforeEach(() => {
  opened = [];
  calls = [];
  (globalThis as Record<string, unknown>).__nookpaneBridge = {
    invoke: async (key: string, args: { url: string }) => {
      calls.push([key, args]);
      if (key === "plugin:opener|open_url") opened.push(args.url);
      return null;
    },
  };
  remove = installOpenerLinkHandling(document);
});

afterEach(() => {
  remove();
  delete (globalThis as Record<string, unknown>).__nookpaneBridge;
  document.body.innerHTML = "";
});

// Whether the click was cancelled once every handler ran (navigation is off in the DOM emulation above).
function click(html: string, init: MouseEventInit = {}): boolean {
  document.body.innerHTML = html;
  const target = document.querySelector("span") ?? document.querySelector("a")!;
  let cancelled = false;
  const last = (e: Event) => {
    cancelled = e.defaultPrevented;
  };
  window.addEventListener("click", last);
  target.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...init }));
  window.removeEventListener("click", last);
  return cancelled;
}

describe("links that would open a new tab", () => {
  it.each([
    ['<a href="https://example.test/" target="_blank"><span>x</span></a>', {}, true],
    ['<a href="HTTP://example.test/" target="_BLANK">x</a>', {}, true],
    ['<a href="mailto:a@b.test">x</a>', { ctrlKey: true }, true],
    ['<a href="tel:+100">x</a>', { shiftKey: true }, true],
    ['<a href="https://example.test/">x</a>', {}, false],
    ['<a href="https://example.test/" target="_blank">x</a>', { metaKey: true }, false],
    ['<a href="https://example.test/" target="_blank">x</a>', { altKey: true }, false],
    ['<a href="https://example.test/" target="_blank">x</a>', { button: 1 }, false],
    ['<a href="javascript:alert(1)" target="_blank">x</a>', {}, false],
    ['<a href="file:///etc/passwd" target="_blank">x</a>', {}, false],
  ] as const)("%s %j → system browser: %s", async (html, init, handed) => {
    expect(click(html, init)).toBe(handed);
    await Promise.resolve();
    expect(opened.length).toBe(handed ? 1 : 0);
  });

  it("leaves clicks the page already handled", async () => {
    document.body.innerHTML = '<a href="https://example.test/" target="_blank">x</a>';
    const link = document.querySelector("a")!;
    link.addEventListener("click", (e) => e.preventDefault());
    link.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 0 }));
    await Promise.resolve();
    expect(opened).toEqual([]);
  });
});

describe("openUrl", () => {
  it.each([
    ["https://example.org/a", true],
    ["  mailto:someone@example.org", true],
    ["tel:+4912345", true],
    ["file:///usr/bin/xterm", false],
    ["javascript:alert(1)", false],
    ["/home/u/run.sh", false],
    ["vscode://open?x", false],
  ])("%s reaches the host: %s", async (url, allowed) => {
    await openUrl(url).catch(() => {});
    expect(opened).toEqual(allowed ? [url.trim()] : []);
  });
});

describe("local paths", () => {
  it("go to the opener plug-in, a revealed path as a one-element list", async () => {
    await openLocalPath("/home/u/a b.pdf");
    await revealLocalPath("/home/u/Plan.nook");
    expect(calls).toEqual([
      ["plugin:opener|open_path", { path: "/home/u/a b.pdf" }],
      ["plugin:opener|reveal_item_in_dir", { paths: ["/home/u/Plan.nook"] }],
    ]);
  });

  it("need the desktop program", async () => {
    delete (globalThis as Record<string, unknown>).__nookpaneBridge;
    await expect(openLocalPath("/a")).rejects.toThrow("Open local path requires the desktop app");
    await expect(revealLocalPath("/a")).rejects.toThrow("Reveal local path requires the desktop app");
    expect(calls).toEqual([]);
  });
});
