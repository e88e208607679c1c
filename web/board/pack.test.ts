import { describe, expect, it } from "vitest";
import { packFileName, packFolder } from "./pack";

describe("where a pack is written", () => {
  it.each([
    ["/home/u/Plan.nook", "/home/u/Plan.boards"],
    ["/home/u/Old.NOOKPANE", "/home/u/Old.boards"],
    ["/home/u/.nook", "/home/u/board.boards"],
    ["/home/u/Folder board/", "/home/u/Folder board.boards"],
    ["", "/tmp/nook-packs"],
  ])("%s → %s", (boardPath, folder) => {
    expect(packFolder(boardPath || null, "/tmp")).toBe(folder);
  });

  it.each([
    ["Pack 3", "Pack 3_20260102_030405.nook"],
    ['a<b>c:d"e/f\\g|h?i*j\u0001k', "a_b_c_d_e_f_g_h_i_j_k_20260102_030405.nook"],
    ["x".repeat(60), "x".repeat(48) + "_20260102_030405.nook"],
    ["", "Pack_20260102_030405.nook"],
  ])("the title %j makes a file name without separators", (title, name) => {
    expect(packFileName(title, "20260102_030405")).toBe(name);
  });
});
