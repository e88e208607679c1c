import { describe, expect, it, vi } from "vitest";
import { t } from "../settings/messages";
import { toggleAlwaysOnTopWith } from "./alwaysOnTop";

const deps = (request: (v: boolean) => Promise<void>, inShell = true) => {
  const status: string[] = [];
  return { status, deps: { inShell: () => inShell, request, setStatus: (s: string) => status.push(s), t: (k: string) => t("en", k) } };
};

describe("always on top", () => {
  it("asks the window, then shows the new state", async () => {
    const request = vi.fn(async () => {});
    const { status, deps: d } = deps(request);
    expect(await toggleAlwaysOnTopWith(false, d)).toBe(true);
    expect(await toggleAlwaysOnTopWith(true, d)).toBe(false);
    expect(request.mock.calls).toEqual([[true], [false]]);
    expect(status).toEqual(["Window pinned on top", "Window unpinned"]);
  });

  it("keeps the state and shows the error when the window refuses", async () => {
    const { status, deps: d } = deps(async () => {
      throw "keep-above is not available on this display";
    });
    expect(await toggleAlwaysOnTopWith(false, d)).toBe(false);
    expect(status).toEqual(["keep-above is not available on this display"]);
  });

  it("makes no request outside the desktop program", async () => {
    const request = vi.fn(async () => {});
    const { deps: d } = deps(request, false);
    expect(await toggleAlwaysOnTopWith(false, d)).toBe(true);
    expect(request).not.toHaveBeenCalled();
  });
});
