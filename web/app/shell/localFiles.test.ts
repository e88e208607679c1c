import { describe, expect, it } from "vitest";
import { openFirstLocalPath } from "./localFiles";

const t = (key: string, params?: Record<string, string | number>) => `${key} ${JSON.stringify(params ?? {})}`;

async function run(given: string | string[], files: string[], failing: string[] = []) {
  const opened: string[] = [];
  const status: string[] = [];
  const ok = await openFirstLocalPath(
    {
      exists: async (p) => files.includes(p),
      open: async (p) => {
        if (failing.includes(p)) throw new Error("no application");
        opened.push(p);
      },
      setStatus: (text) => status.push(text),
      t,
      boardFolder: () => "/home/u/boards",
    },
    given,
  );
  return { ok, opened, status };
}

describe("opening a file link's file", () => {
  it.each([
    ["the first path that exists", ["/gone/a.pdf", "a.pdf"], ["/home/u/boards/a.pdf"], [], "/home/u/boards/a.pdf"],
    ["past one that fails to open", ["/x/a.pdf", "/y/a.pdf"], ["/x/a.pdf", "/y/a.pdf"], ["/x/a.pdf"], "/y/a.pdf"],
    ["a single path given as text", "/x/report.txt", ["/x/report.txt"], [], "/x/report.txt"],
  ])("opens %s", async (_name, given, files, failing, expected) => {
    const { ok, opened, status } = await run(given, files, failing);
    expect(ok).toBe(true);
    expect(opened).toEqual([expected]);
    expect(status).toEqual([t("status.opened", { name: expected.split("/").pop()! })]);
  });

  it("names the first given path when none opens, and opens nothing it has not found", async () => {
    const { ok, opened, status } = await run(["sub/a.pdf", "/x/a.pdf", " "], ["/x/b.pdf"], []);
    expect(ok).toBe(false);
    expect(opened).toEqual([]);
    expect(status).toEqual([t("status.fileNotFound", { path: "sub/a.pdf" })]);
  });
});
