import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { afterEach, describe, expect, it } from "vitest";
import { Channel, instanceId, invoke, isDesktopShell, listen, type NookpaneBridge } from "./bridge";
import { command } from "./commands";

// The host's own bootstrap script, run against a fake fetch: the page side of the wire format under test is the
// one the program ships.
const bootstrapSource = readFileSync(
  fileURLToPath(new URL("../../host/shell/bridge_bootstrap.js", import.meta.url)),
  "utf8",
);

interface Sent {
  url: string;
  headers: Record<string, string>;
  body: unknown;
}

type Responder = (sent: Sent) => Response;

function installBridge(respond: Responder): { sent: Sent[]; bridge: NookpaneBridge } {
  const sent: Sent[] = [];
  const fakeWindow: Record<string, unknown> = {};
  const fakeFetch = async (url: string, init: { headers: Record<string, string>; body: unknown }) => {
    const entry = { url, headers: init.headers, body: init.body };
    sent.push(entry);
    return respond(entry);
  };
  new Function("window", "fetch", "console", `${bootstrapSource}("tok-123");`)(fakeWindow, fakeFetch, console);
  const bridge = fakeWindow.__nookpaneBridge as NookpaneBridge;
  (globalThis as Record<string, unknown>).__nookpaneBridge = bridge;
  return { sent, bridge };
}

const json = (value: unknown) =>
  new Response(JSON.stringify(value), { status: 200, headers: { "Content-Type": "application/json" } });

afterEach(() => {
  delete (globalThis as Record<string, unknown>).__nookpaneBridge;
});

describe("outside the shell", () => {
  it("says so and rejects calls and listeners", async () => {
    expect(isDesktopShell()).toBe(false);
    await expect(invoke("install_kind")).rejects.toBe("not running inside the desktop shell");
    await expect(listen("x", () => {})).rejects.toBe("not running inside the desktop shell");
    expect(JSON.stringify({ c: new Channel() })).toMatch(/^\{"c":"__CHANNEL__:\d+"\}$/);
  });
});

describe("invoke", () => {
  it("posts the named arguments with the token and gives back the parsed reply", async () => {
    const { sent } = installBridge(() => json({ png_path: "/t/a.png", width: 1, height: 2, kind: "psd" }));
    expect(isDesktopShell()).toBe(true);
    const reply = await command("design_thumbnail", { path: "/a b.psd", maxEdge: null });
    expect(reply?.png_path).toBe("/t/a.png");
    expect(sent).toHaveLength(1);
    expect(sent[0].url).toBe("nookpane://localhost/__ipc/design_thumbnail");
    expect(sent[0].headers["Nookpane-Token"]).toBe("tok-123");
    expect(JSON.parse(sent[0].body as string)).toEqual({ path: "/a b.psd", maxEdge: null });

    await invoke("plugin:fs|read_file", { path: "/x" });
    expect(sent[1].url).toBe("nookpane://localhost/__ipc/plugin%3Afs%7Cread_file");
  });

  it("sends a bytes payload with the arguments beside it and hands byte replies over as an ArrayBuffer", async () => {
    const bytes = new Uint8Array([0, 1, 254, 255]);
    const { sent } = installBridge(
      () => new Response(bytes, { status: 200, headers: { "Content-Type": "application/octet-stream" } }),
    );
    const reply = await invoke<ArrayBuffer>("plugin:fs|write_file", { path: "/p" }, { payload: bytes });
    expect(reply).toBeInstanceOf(ArrayBuffer);
    expect([...new Uint8Array(reply)]).toEqual([0, 1, 254, 255]);
    expect(sent[0].body).toBe(bytes);
    expect(JSON.parse(decodeURIComponent(sent[0].headers["Nookpane-Args"]))).toEqual({ path: "/p" });
  });

  it("rejects with the host's error text", async () => {
    installBridge(() => new Response("Command plugin:window|maximize not allowed by ACL", { status: 400 }));
    await expect(invoke("plugin:window|maximize")).rejects.toBe("Command plugin:window|maximize not allowed by ACL");
  });
});

describe("channels and events", () => {
  it("serialises channels by id and delivers host messages in order", async () => {
    const { sent, bridge } = installBridge(() => json({ text: "ab", model: "m" }));
    const received: string[] = [];
    const channel = new Channel<string>((m) => received.push(m));
    await command("ai_chat_completions_stream", {
      request: { url: "http://127.0.0.1:1/v1", apiKey: "", bodyJson: "{}" },
      onEvent: channel,
    });
    expect(JSON.parse(sent[0].body as string).onEvent).toBe(`__CHANNEL__:${channel.id}`);

    const host = bridge as unknown as { channel(id: number, message: unknown): void };
    for (let i = 0; i < 1000; i++) host.channel(channel.id, String(i));
    expect(received).toEqual(Array.from({ length: 1000 }, (_, i) => String(i)));

    channel.close();
    host.channel(channel.id, "late");
    expect(received).toHaveLength(1000);
  });

  it("hands events to every listener until it unlistens", async () => {
    const { bridge } = installBridge(() => json(null));
    const host = bridge as unknown as { event(name: string, payload: unknown): void };
    const seen: unknown[] = [];
    const stop = await listen<{ paths: string[] }>("nookpane-native-drop", (e) => seen.push(e.payload.paths));
    const other = await listen("nookpane-native-drop", () => seen.push("second"));
    host.event("nookpane-native-drop", { x: 1, y: 2, paths: ["/a"], imagePaths: [], urls: [] });
    stop();
    host.event("nookpane-native-drop", { x: 1, y: 2, paths: ["/b"], imagePaths: [], urls: [] });
    other();
    expect(seen).toEqual([["/a"], "second", "second"]);
  });
});

it("has one random instance id per page load", () => {
  expect(instanceId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
});
