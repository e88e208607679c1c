import { afterEach, describe, expect, it } from "vitest";
import type { NookpaneBridge, ShellEvent } from "./bridge";
import { readTextFile, stat, watch, writeFile } from "./fs";
import { getSecret, secretsRemembered, setSecret } from "./secrets";

interface Call {
  key: string;
  args: Record<string, unknown>;
  payload?: unknown;
}

// A bridge of our own: records calls, answers from a table, and delivers channel messages like the host does.
function fakeBridge(answer: (call: Call) => unknown) {
  const calls: Call[] = [];
  const channels = new Map<number, (message: unknown) => void>();
  let next = 1;
  const bridge: NookpaneBridge = {
    token: "t",
    invoke: async (key, args, opts) => {
      // Arguments cross the wire as JSON, channels as their "__CHANNEL__:<id>" text.
      const call: Call = { key, args: JSON.parse(JSON.stringify(args)), payload: opts?.payload };
      calls.push(call);
      const reply = answer(call);
      if (reply instanceof Error) throw reply.message;
      return reply;
    },
    createChannel: (onMessage) => {
      channels.set(next, onMessage);
      return next++;
    },
    removeChannel: (id) => void channels.delete(id),
    listen: (_name: string, _handler: (event: ShellEvent<unknown>) => void) => () => {},
  };
  (globalThis as Record<string, unknown>).__nookpaneBridge = bridge;
  return { calls, channels };
}

afterEach(() => {
  delete (globalThis as Record<string, unknown>).__nookpaneBridge;
});

describe("fs helpers", () => {
  it("decode text and dates, send bytes as the payload", async () => {
    const { calls } = fakeBridge((call) => {
      if (call.key === "plugin:fs|read_text_file") return new Uint8Array([0x68, 0xc3, 0xa9, 0xff]).buffer;
      if (call.key === "plugin:fs|stat") return { size: 3, mtime: 1_700_000_000_000, isDirectory: false, isFile: true };
      return null;
    });
    expect(await readTextFile("/h/a.txt")).toBe("hé\ufffd");
    const info = await stat("/h/a.txt");
    expect(info.mtime?.getTime()).toBe(1_700_000_000_000);
    const bytes = new Uint8Array([1, 2, 3]);
    await writeFile("/h/b.bin", bytes);
    expect(calls.at(-1)).toEqual({ key: "plugin:fs|write_file", args: { path: "/h/b.bin" }, payload: bytes });
  });

  it("watch delivers the host's batches and stops once", async () => {
    const { calls, channels } = fakeBridge((call) => (call.key === "plugin:fs|watch" ? 7 : null));
    const seen: string[][] = [];
    const stop = await watch("/h/boards", (event) => seen.push(event.paths), { delayMs: 250.4, recursive: true });
    expect(calls[0]).toEqual({
      key: "plugin:fs|watch",
      args: { paths: ["/h/boards"], delayMs: 250, recursive: true, onEvent: "__CHANNEL__:1" },
      payload: undefined,
    });
    channels.get(1)!({ paths: ["/h/boards/a.nook"] });
    expect(seen).toEqual([["/h/boards/a.nook"]]);
    await stop();
    await stop();
    expect(calls.filter((c) => c.key === "plugin:fs|unwatch")).toEqual([
      { key: "plugin:fs|unwatch", args: { rid: 7 }, payload: undefined },
    ]);
    expect(channels.size).toBe(0);
  });

  it("a refused watch leaves no channel behind", async () => {
    const { channels } = fakeBridge(() => new Error("forbidden path: /srv is outside the allowed folders"));
    await expect(watch("/srv", () => {})).rejects.toBe("forbidden path: /srv is outside the allowed folders");
    expect(channels.size).toBe(0);
  });
});

describe("secrets", () => {
  it("report whether the keyring keeps them", async () => {
    fakeBridge((call) =>
      call.key === "plugin:secrets|set" ? { persistent: false } : { value: "sk", persistent: false },
    );
    expect(secretsRemembered()).toBeNull();
    await setSecret("nookpane.ai.apiKey", "sk");
    expect(secretsRemembered()).toBe(false);
    expect(await getSecret("nookpane.ai.apiKey")).toBe("sk");
  });
});
