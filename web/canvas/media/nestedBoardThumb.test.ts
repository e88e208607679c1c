// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeFileHost } from "../../board/fakeFileHost";
import { configureBoardFiles } from "../../board/fileHost";
import { buildPackageZip, createBoardDoc } from "../../board/package";
import { nestedBoardThumbnail } from "./nestedBoardThumb";

afterEach(() => {
  configureBoardFiles({ host: null, hooks: {} });
  vi.restoreAllMocks();
});

describe("nested-board thumbnails", () => {
  it("gives none for an empty board, a file that is no board and a missing file, and says why", async () => {
    const host = new FakeFileHost();
    configureBoardFiles({ host, hooks: {} });
    host.put("/b/empty.nook", buildPackageZip(createBoardDoc("Empty")));
    host.put("/b/text.nook", "not a zip");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(await nestedBoardThumbnail("/b/empty.nook")).toBeNull();
    expect(warn).not.toHaveBeenCalled();
    expect(await nestedBoardThumbnail("/b/text.nook")).toBeNull();
    expect(await nestedBoardThumbnail("/b/gone.nook")).toBeNull();
    expect(warn.mock.calls.map((c) => c[0])).toEqual(["nested board thumb failed:", "nested board thumb failed:"]);
  });
});
