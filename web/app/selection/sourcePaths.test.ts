import { afterEach, describe, expect, it } from "vitest";
import { setMediaProvider } from "../../canvas/media/hooks";
import { addPath, cleanPaths, promotePath, removePath, writePaths } from "./sourcePaths";
import { editorWith, node } from "./testBoard";

describe("source paths", () => {
  it("promote, remove, add", () => {
    expect(promotePath(["a", "b", "c"], 1)).toEqual(["b", "a", "c"]);
    expect(removePath(["a", "b"], 0)).toEqual(["b"]);
    expect(removePath(["a"], 0)).toEqual(["a"]);
    expect(addPath(["a", "b", "c"], "c")).toEqual(["c", "a", "b"]);
    expect(addPath(["a"], "d")).toEqual(["a", "d"]);
    expect(cleanPaths(["a", " ", "b", "a"])).toEqual(["a", "b"]);
  });

  it("writes the list and the preferred path under the kind's keys; an empty list writes nothing", () => {
    const e = editorWith([node("v", "video", { srcPath: "/old.mp4" }), node("f", "fileLink", { path: "/x" })]);
    writePaths(e, e.getNode("v")!, ["clip.mp4", "/media/clip.mp4"]);
    expect(e.getNode("v")!.props).toMatchObject({ srcPaths: ["clip.mp4", "/media/clip.mp4"], srcPath: "/media/clip.mp4" });
    writePaths(e, e.getNode("f")!, ["", " "]);
    expect(e.getNode("f")!.props).toEqual({ path: "/x" });
  });

  afterEach(() => setMediaProvider(null));

  it("a video whose paths change lets go of what it loaded from the old ones", () => {
    const dropped: string[] = [];
    setMediaProvider({ dropVideo: (id) => void dropped.push(id) });
    const e = editorWith([node("v", "video", { assetId: "vid_0000000a", srcPath: "/old.mp4" })]);
    writePaths(e, e.getNode("v")!, ["/new.mp4"]);
    expect(dropped).toEqual(["vid_0000000a"]);
  });
});
