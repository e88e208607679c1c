import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { BoardEditor } from "../../board/editor/BoardEditor";
import type { NookpaneBridge } from "../../shell/bridge";
import { assetBytes, hydrateAssetsFromDoc } from "./assetStore";
import { isDesignFile, isPsdFile } from "./designFiles";
import { addFileLinkWithIcon, largeFileLinkSize } from "./fileLinks";

const poster = vi.hoisted(() => ({ bytes: null as Uint8Array | null }));
vi.mock("./videoProbe", () => ({ capturePosterFromUrl: async () => poster.bytes }));

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);

// The host as the page sees it: a bridge of our own answering from a table; an Error answer is a refusal.
function fakeHost(answers: Record<string, unknown>) {
  const calls: string[] = [];
  const bridge: NookpaneBridge = {
    token: "t",
    invoke: async (key, args) => {
      calls.push(key);
      const reply = key === "plugin:fs|read_file" ? answers[`read ${(args as { path: string }).path}`] : answers[key];
      if (reply instanceof Error) throw reply.message;
      return reply ?? null;
    },
    createChannel: () => 1,
    removeChannel: () => {},
    listen: () => () => {},
  };
  (globalThis as Record<string, unknown>).__nookpaneBridge = bridge;
  return calls;
}

let warnings: string[];
beforeEach(() => {
  warnings = [];
  vi.spyOn(console, "warn").mockImplementation((first: unknown) => void warnings.push(String(first)));
  poster.bytes = null;
});
afterEach(() => {
  delete (globalThis as Record<string, unknown>).__nookpaneBridge;
  hydrateAssetsFromDoc({ assets: new Map(), assetExt: new Map() });
  vi.restoreAllMocks();
});

test.each([
  ["/art/scene.blend", true, false],
  ["C:\\work\\Cover.PSD", true, true],
  ["part.3dm", true, false],
  ["model.gltf", true, false],
  ["notes.psd.txt", false, false],
  ["psd", false, false],
  ["/folder.blend/readme", false, false],
  ["setup.exe", false, false],
])("%s: design file %s, PSD %s", (path, design, psd) => {
  expect([isDesignFile(path), isPsdFile(path)]).toEqual([design, psd]);
});

test.each([
  [2, 180],
  [0.5, 360],
  [undefined, 215],
  [10, 140],
  [0, 215],
])("a preview of aspect %s gives a large card 280 × %i", (aspect, height) => {
  expect(largeFileLinkSize(aspect)).toEqual({ width: 280, height });
});

async function card(path: string, given?: { iconAssetId?: string }) {
  const editor = new BoardEditor();
  const id = await addFileLinkWithIcon(editor, path, 10, 20, given);
  const n = editor.getNode(id)!;
  const icon = n.props.iconAssetId as string | undefined;
  return { x: n.x, y: n.y, w: n.width, h: n.height, display: n.props.display ?? "compact", icon, iconBytes: icon ? assetBytes(icon) : undefined, name: n.props.name };
}

describe("a file link's icon", () => {
  test("a design file's preview makes a large card of its aspect; the top-left is the given point", async () => {
    const calls = fakeHost({ design_thumbnail: { png_path: "/tmp/t.png", width: 1024, height: 512, kind: "shell" }, "read /tmp/t.png": PNG });
    const c = await card("/art/scene.blend");
    expect(c).toMatchObject({ x: 10, y: 20, w: 280, h: 180, display: "large", name: "scene.blend" });
    expect(c.icon).toMatch(/^icon_[0-9a-f]{8}$/);
    expect(c.iconBytes).toEqual(PNG);
    expect(calls).not.toContain("get_file_icon");
  });

  test("without a preview, or for any other file, the system icon on a 280 × 56 card", async () => {
    fakeHost({ design_thumbnail: null, get_file_icon: [...PNG] });
    for (const path of ["/art/scene.blend", "/bin/setup.exe"]) {
      const c = await card(path);
      expect(c).toMatchObject({ w: 280, h: 56, display: "compact" });
      expect(c.iconBytes).toEqual(PNG);
    }
  });

  test("a video gets its first frame; when none can be taken, the system icon and a warning", async () => {
    fakeHost({ get_file_icon: [...PNG] });
    poster.bytes = new Uint8Array([9, 9, 9]);
    const withFrame = await card("/v/clip.mp4");
    expect(withFrame.icon).toMatch(/^img_/);
    expect(withFrame.iconBytes).toEqual(poster.bytes);
    poster.bytes = null;
    const without = await card("/v/clip.mp4");
    expect(without.icon).toMatch(/^icon_/);
    expect(warnings).toContain("video poster capture failed:");
  });

  test("failures are logged and leave the card without icon", async () => {
    fakeHost({ design_thumbnail: new Error("thumbnail task failed: boom"), get_file_icon: new Error("icon: no theme") });
    const c = await card("/art/scene.blend");
    expect(c).toMatchObject({ w: 280, h: 56, icon: undefined });
    expect(warnings).toEqual(["design_thumbnail failed:", "get_file_icon failed:"]);
  });

  test("a given icon is used as it is: no host call, a design file's card large at the default aspect", async () => {
    const calls = fakeHost({});
    expect(await card("/art/cover.psd", { iconAssetId: "icon_00000001" })).toMatchObject({ w: 280, h: 215, display: "large", icon: "icon_00000001" });
    expect(await card("/bin/setup.exe", { iconAssetId: "img_00000002" })).toMatchObject({ w: 280, h: 56, display: "compact" });
    expect(calls).toEqual([]);
  });

  test("outside the desktop program the card has no icon", async () => {
    expect(await card("/art/scene.blend")).toMatchObject({ w: 280, h: 56, icon: undefined });
  });
});
